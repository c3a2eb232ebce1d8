#include "chrome/popupdialog.h"
#include "ui_popupdialog.h"

#include "chrome/accessnames.h"
#include "chrome/dialogpaint.h"

#include <QLineEdit>

#include <algorithm>

namespace {

constexpr int dialogwidth = 350;
constexpr int dialogheight = 160;
// The message's place beside the icon, as the form has it.
constexpr int messagex = 130;
constexpr int messagey = 40;
constexpr int messagewidth = 191;
constexpr int lineheight = 16;
// The body's height in the form, and the middle of the icon in it.
constexpr int bodyheight = 96;
constexpr int iconmiddle = 52;
constexpr int iconbottom = 75;
constexpr int margin = 10;
constexpr int detailheight = 22;

} // namespace

popupdialog::popupdialog(const QString &text, int style, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::popupdialog)
{
    ui->setupUi(this);
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);
    ui->content->setWordWrap(true);
    setmessage(text);
    if (style == 1)
        ui->no->hide();
    connect(ui->yes, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->no, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->close, &QPushButton::clicked, this, &QDialog::reject);
    setAccessibleName(QStringLiteral("提示"));
    accessnames::titleclose(ui->close);
}

popupdialog::~popupdialog()
{
    delete ui;
}

void popupdialog::setmessage(const QString &text)
{
    ui->content->setText(text);
    // A screen reader says the message when the dialog comes.
    setAccessibleDescription(text);
    arrange();
}

void popupdialog::setdetail(const QString &text)
{
    if (text.isEmpty()) {
        delete detailline;
        detailline = nullptr;
    } else {
        if (!detailline) {
            detailline = new QLineEdit(ui->widget_2);
            detailline->setObjectName(QStringLiteral("detail"));
            detailline->setReadOnly(true);
            detailline->show();
        }
        detailline->setText(text);
        detailline->setCursorPosition(0);
    }
    arrange();
}

void popupdialog::arrange()
{
    // A message of one line keeps the form's look; a longer one is centred
    // on the icon as far as it can, and the body grows below it.
    const QString text = ui->content->text();
    const bool oneline = !text.contains(QLatin1Char('\n'))
                         && ui->content->fontMetrics().horizontalAdvance(text) <= messagewidth;
    const int height = oneline ? lineheight : ui->content->heightForWidth(messagewidth);
    const int top = oneline ? messagey : std::max(margin, iconmiddle - height / 2);
    ui->content->setGeometry(messagex, top, messagewidth, height);
    int bottom = std::max(top + height, iconbottom);
    if (detailline) {
        // As wide as the body: a path or an address is long.
        detailline->setGeometry(2 * margin, bottom + margin, dialogwidth - 4 * margin, detailheight);
        bottom += margin + detailheight;
    }
    const int body = std::max(bodyheight, bottom + margin);
    setFixedSize(dialogwidth, dialogheight + body - bodyheight);
}

void popupdialog::paintEvent(QPaintEvent *)
{
    paintdialogframe(this);
}

void popupdialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Drawn inside another window, the dialog is not given the keys by the
    // window system: its answer takes them, so Enter and Space answer it.
    if (!isWindow() && !isAncestorOf(window()->focusWidget())) {
        focusbefore = window()->focusWidget();
        ui->yes->setFocus(Qt::OtherFocusReason);
    }
}

void popupdialog::hideEvent(QHideEvent *event)
{
    // The keys go back where they were, not to whatever comes next in the chain.
    if (focusbefore && isAncestorOf(window()->focusWidget()))
        focusbefore->setFocus(Qt::OtherFocusReason);
    focusbefore = nullptr;
    QDialog::hideEvent(event);
}

popupdialog *shownotice(QPointer<popupdialog> &box, const QString &text, const QString &detail, QWidget *over)
{
    if (!box) {
        // A dialog window of the window it speaks for: kept above it and
        // gone with it. Not modal: nothing waits for the answer, and the
        // window stays usable.
        box = new popupdialog(text, 1, over ? over->window() : nullptr);
        box->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        box->setAttribute(Qt::WA_DeleteOnClose);
    } else {
        box->setmessage(text);
    }
    box->setdetail(detail);
    if (over && over->isVisible())
        box->move(over->window()->geometry().center() - box->rect().center());
    box->show();
    box->raise();
    box->activateWindow();
    return box;
}
