#include "playback/uivideo.h"
#include "ui_uivideo.h"

#include "web/browserview.h"
#include "web/flashcontrol.h"

#include <QEasingCurve>
#include <QLabel>
#include <QPropertyAnimation>

namespace {
constexpr int playlistwidth = 150;
}

uivideo::uivideo(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::uivideo)
{
    ui->setupUi(this);

    flash = new flashcontrol;
    flash->setObjectName(QStringLiteral("flash"));
    loadingview = new browserview;
    loadingview->setObjectName(QStringLiteral("loadingview"));
    ui->stackedWidget->addWidget(flash);
    ui->stackedWidget->addWidget(loadingview);
    ui->add->hide();

    // The playlist frame's width is what the panel toggle reads.
    ui->playlist->setFixedWidth(playlistwidth);
    // The list narrows with the panel when it closes.
    ui->listWidget->setMinimumWidth(0);

    countdownlabel = new QLabel(this);
    countdownlabel->setObjectName(QStringLiteral("countdownlabel"));
    countdownlabel->hide();
    nowplaying = new QLabel(tr("当前播放:"), this);
    nowplaying->setObjectName(QStringLiteral("nowplaying"));
    nowplaying->setAlignment(Qt::AlignCenter);
    nowplaying->setStyleSheet(QStringLiteral("background:url(:res/panelbutton/panelbg.png);"));
    nowplaying->hide();
    ui->playlistbutton->hide();
}

uivideo::~uivideo()
{
    delete ui;
}

QListWidget *uivideo::playlistwidget() const
{
    return ui->listWidget;
}

QFrame *uivideo::playlistframe() const
{
    return ui->playlist;
}

QFrame *uivideo::controlpanel() const
{
    return ui->panel;
}

void uivideo::on_playlistbutton_clicked()
{
    const int width = ui->playlist->width();
    QSize from;
    QSize to;
    if (width == playlistwidth) {
        from = QSize(playlistwidth, 0);
        to = QSize(0, 0);
    } else if (width == 0) {
        from = QSize(0, 0);
        to = QSize(playlistwidth, 0);
    } else {
        return;
    }
    auto *animation = new QPropertyAnimation(ui->playlist, "minimumSize", this);
    animation->setDuration(500);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setEasingCurve(QEasingCurve::OutBounce);
    // The frame follows its minimum width both ways.
    connect(animation, &QPropertyAnimation::valueChanged, ui->playlist,
            [this](const QVariant &value) { ui->playlist->setMaximumWidth(value.toSize().width()); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void uivideo::on_close_clicked()
{
    on_playlistbutton_clicked();
}
