/*
 * Covers the window while a rest lock lasts and draws its picture, but decides nothing itself.
 * showlock records the lock kind and whether a PIN can end it, fills the texts, fits the page
 * below the title bar, raises it and moves focus; after that setleft only rewrites the countdown.
 * A PIN leaves through give, which checks its form, clears the field and emits pinentered; the
 * receiver answers a wrong one through wrongpin, which may disable the PIN controls for a while.
 * The filter on the window and the title bar keeps the geometry in step with them, and paintEvent
 * picks a day or night scene from the recorded kind.
 */
#include "app/restpage.h"
#include "ui_restpage.h"

#include "library/restpin.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QtMath>

restpage::restpage(QWidget *window, QWidget *titlebar)
    : QWidget(window)
    , ui(new Ui::restpage)
    , window(window)
    , titlebar(titlebar)
{
    // The widgets from the form must exist before the validator, the connections and focus calls
    // below refer to them.
    ui->setupUi(this);
    setAttribute(Qt::WA_StyledBackground);
    // The pattern also accepts an empty field and fewer than four digits, so the field can be
    // typed into and cleared freely; give checks for a complete PIN.
    ui->restpin->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), this));
    connect(ui->restend, &QPushButton::clicked, this, [this] { give(false); });
    connect(ui->restmore, &QPushButton::clicked, this, [this] { give(true); });
    // Enter in the PIN field ends the lock rather than adding time.
    connect(ui->restpin, &QLineEdit::returnPressed, this, [this] { give(false); });
    // Any typing removes a wrong-PIN or missing-PIN message.
    connect(ui->restpin, &QLineEdit::textEdited, ui->resthint, &QLabel::clear);
    // Both are watched so the page follows the window's size and the title bar being shown or
    // hidden.
    window->installEventFilter(this);
    if (titlebar)
        titlebar->installEventFilter(this);
    // Only showlock makes it visible.
    hide();
}

restpage::~restpage()
{
    delete ui;
}

QString restpage::resttext()
{
    return QStringLiteral("休息一下，保护眼睛");
}

QString restpage::daytext()
{
    return QStringLiteral("今天的时间用完啦，明天再来玩吧");
}

QString restpage::countdowntext(restcounter::lock kind, qint64 secondsleft)
{
    // A negative count shows as zero. Example: a day lock with 3725 seconds gives 01:02:05; a
    // break with 125 gives 02:05, and its minutes are not wrapped, so 3725 seconds of break gives
    // 62:05.
    const qint64 s = std::max<qint64>(0, secondsleft);
    const auto two = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    if (kind == restcounter::lock::day)
        return QStringLiteral("离明天还有 ") + two(s / 3600) + QLatin1Char(':') + two(s / 60 % 60) + QLatin1Char(':')
               + two(s % 60);
    return QStringLiteral("还要休息 ") + two(s / 60) + QLatin1Char(':') + two(s % 60);
}

void restpage::showlock(restcounter::lock kind, qint64 secondsleft, bool pinset)
{
    // Stored first: setleft formats by the kind, and the wrong-PIN timer checks withpin when it
    // fires.
    shown = kind;
    withpin = pinset;
    ui->restmessage->setText(kind == restcounter::lock::day ? daytext() : resttext());
    setleft(secondsleft);
    ui->restpin->clear();
    setpinenabled(pinset);
    ui->resthint->setText(pinset ? QString() : QStringLiteral("没有设置家长密码，不能提前结束"));
    // Fitted before showing so the first frame already covers the right area; raise puts it above
    // the window's other children.
    fit();
    show();
    raise();
    if (pinset)
        ui->restpin->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
    // The picture depends on the kind, so a repaint is asked for even when the page was already
    // visible.
    update();
}

void restpage::setleft(qint64 secondsleft)
{
    ui->restcountdown->setText(countdowntext(shown, secondsleft));
}

void restpage::setpinenabled(bool enabled)
{
    ui->restpin->setEnabled(enabled);
    ui->restend->setEnabled(enabled);
    ui->restmore->setEnabled(enabled);
}

void restpage::wrongpin(int waitseconds)
{
    ui->restpin->clear();
    // Zero or less: just a message, and the controls stay usable.
    if (waitseconds <= 0) {
        ui->resthint->setText(QStringLiteral("密码不对，请再试一次"));
        ui->restpin->setFocus(Qt::OtherFocusReason);
        return;
    }
    ui->resthint->setText(QStringLiteral("密码不对，请%1秒后再试").arg(waitseconds));
    setpinenabled(false);
    // The timer is tied to this page; when it fires, the controls come back only if the page still
    // shows a PIN, so a page reshown without one stays disabled.
    QTimer::singleShot(waitseconds * 1000, this, [this] {
        if (!withpin)
            return;
        setpinenabled(true);
        ui->resthint->clear();
    });
}

void restpage::give(bool more)
{
    const QString pin = ui->restpin->text();
    // Fewer than four digits get past the validator, so the form is checked here and nothing is
    // emitted for it.
    if (!restpin::wellformed(pin)) {
        ui->resthint->setText(QStringLiteral("请输入4位数字的家长密码"));
        return;
    }
    // Cleared before the signal, so the typed PIN does not stay in the field whatever the answer.
    ui->restpin->clear();
    emit pinentered(pin, more);
}

void restpage::fit()
{
    // Example: a title bar whose bottom row is 39 puts the page at 40 with the window's height
    // less 40; a hidden title bar, as in full screen, gives 0, and a window shorter than the
    // offset gives height 0.
    const int top = titlebar && titlebar->isVisible() ? titlebar->geometry().bottom() + 1 : 0;
    setGeometry(0, top, window->width(), std::max(0, window->height() - top));
}

bool restpage::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::LayoutRequest:
        // Events from the window refit even a hidden page; title bar events matter only while the
        // page shows, since showlock fits again anyway.
        if (isVisible() || watched == window)
            fit();
        // Keeps the page above children that were shown or laid out after it.
        if (isVisible())
            raise();
        break;
    default:
        break;
    }
    // The events are only observed, never consumed.
    return QWidget::eventFilter(watched, event);
}

void restpage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool night = shown == restcounter::lock::day;
    QLinearGradient sky(0, 0, 0, height());
    sky.setColorAt(0, night ? QColor(0x2c, 0x3e, 0x73) : QColor(0xbf, 0xe4, 0xfb));
    sky.setColorAt(1, night ? QColor(0xd9, 0xe4, 0xf5) : QColor(0xf5, 0xfb, 0xfb));
    painter.fillRect(rect(), sky);

    // The picture: a sleepy sun over a hill for a break, a moon among stars
    // for the day's end.
    const QRect area = ui->restpicture->geometry();
    // The picture sits a little above the middle of the placeholder area, sized at 28% of its
    // shorter side.
    const QPointF centre(area.center().x(), area.top() + area.height() * 0.45);
    const qreal r = std::min(area.width(), area.height()) * 0.28;
    painter.setPen(Qt::NoPen);
    // A low hill along the bottom, under the buttons.
    painter.setBrush(night ? QColor(0x6f, 0xa0, 0x55) : QColor(0x8c, 0xc8, 0x5e));
    // The ellipse is centred below the bottom edge, so only its upper curve shows as a hill.
    painter.drawEllipse(QPointF(width() * 0.5, height() * 1.18), width() * 0.75, height() * 0.36);
    if (night) {
        painter.setBrush(QColor(0xff, 0xf4, 0xb0));
        for (int i = 0; i < 7; ++i) {
            const qreal a = i * 0.9;
            // Seven stars at angles 0.9 radians apart, at three distances by i % 3; the absolute
            // sine keeps every star above the moon's centre.
            const QPointF star(centre.x() + std::cos(a) * r * (2.2 + i % 3 * 0.4), centre.y() - std::abs(std::sin(a)) * r * 1.6);
            painter.drawEllipse(star, 3 + i % 2, 3 + i % 2);
        }
        QPainterPath moon;
        moon.addEllipse(centre, r, r);
        QPainterPath bite;
        // The smaller disc is shifted right and up, and subtracting it leaves a crescent.
        bite.addEllipse(centre + QPointF(r * 0.45, -r * 0.25), r * 0.85, r * 0.85);
        painter.setBrush(QColor(0xff, 0xe0, 0x6b));
        painter.drawPath(moon.subtracted(bite));
    } else {
        painter.setPen(QPen(QColor(0xff, 0xc1, 0x2e), 5, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 12; ++i) {
            // Twelve rays 30 degrees apart, each from 1.25 to 1.55 times the radius, so they stand
            // clear of the disc.
            const qreal a = i * M_PI / 6;
            painter.drawLine(centre + QPointF(std::cos(a), std::sin(a)) * r * 1.25,
                             centre + QPointF(std::cos(a), std::sin(a)) * r * 1.55);
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xff, 0xd5, 0x4f));
        painter.drawEllipse(centre, r, r);
        // Closed eyes and a smile: resting.
        painter.setPen(QPen(QColor(0x8a, 0x5a, 0x1e), 3, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree: each arc runs from 200 to 340 degrees, the lower
        // part of its ellipse, for closed eyes and then the smile.
        for (const qreal side : {-1.0, 1.0})
            painter.drawArc(QRectF(centre.x() + side * r * 0.38 - r * 0.18, centre.y() - r * 0.25, r * 0.36, r * 0.3),
                            200 * 16, 140 * 16);
        painter.drawArc(QRectF(centre.x() - r * 0.35, centre.y() + r * 0.05, r * 0.7, r * 0.45), 200 * 16, 140 * 16);
    }
}
