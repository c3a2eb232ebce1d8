#include "playback/uivideo.h"
#include "ui_uivideo.h"

#include "chrome/accessnames.h"
#include "chrome/keymap.h"
#include "chrome/panelframe.h"
#include "chrome/popupdialog.h"
#include "catalogue/catalogue.h"
#include "library/userlibrary.h"
#include "platform/endpoints.h"
#include "platform/medianetwork.h"
#include "platform/processwide.h"
#include "platform/teardown.h"
#include "playback/adcountdown.h"
#include "playback/audioslider.h"
#include "playback/audiotime.h"
#include "playback/playerbackends.h"
#include "playback/playlistmodel.h"
#include "playback/slideritem.h"
#include "playback/threadslider.h"
#include "web/browserview.h"
#include "web/flashcontrol.h"

#include <QAudioOutput>
#include <QCursor>
#include <QDir>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMediaPlayer>
#include <QMenu>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QUrl>

#include <algorithm>
#include <functional>

namespace {

constexpr int playlistwidth = 150;
// Rows the list lays out per pass of the event loop: about a millisecond.
constexpr int layoutslice = 20000;

// Both progress sliders share one look.
const QString sliderstyle = QStringLiteral(
    "QSlider::groove:horizontal{border:1px solid #999999;height:5px;"
    "background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 #b1b1b1,stop:1 #c4c4c4);margin:2px 0;}"
    "QSlider::handle:horizontal{background:qlineargradient(x1:0,y1:0,x2:1,y2:1,stop:0 #b4b4b4,stop:1 #8f8f8f);"
    "border:1px solid #5c5c5c;width:10px;margin:-4px 0;border-radius:3px;}");

// A two-state sprite under :res/panelbutton/: the left half normally, the
// right half under the pointer (or the same half both ways for a pressed
// look).
QString sprite(const QString &image, const char *normal, const char *hover)
{
    const QString url = QStringLiteral("background-image: url(:res/panelbutton/") + image + QStringLiteral(");\n");
    return QStringLiteral("QPushButton{\n") + url + QStringLiteral("background-position: ") + QLatin1String(normal) +
           QStringLiteral(";\nborder:none;\n}\nQPushButton:hover{\n") + url + QStringLiteral("background-position: ") +
           QLatin1String(hover) + QStringLiteral(";\nborder:none;\n}");
}

} // namespace

uivideo::uivideo(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::uivideo)
{
    ui->setupUi(this);

    // Tracks are fetched by the media framework, not the network policy:
    // it must not follow a host elsewhere.
    confinemedianetwork();
    media = new QMediaPlayer(this);
    output = new QAudioOutput(this);
    media->setAudioOutput(output);
    audioport = std::make_unique<mediaaudio>(media);

    control = new flashcontrol;
    control->setObjectName(QStringLiteral("flash"));
    if (!control->iscreated()) {
        // Told once, in a window of its own (the page is not shown yet); the
        // rest of the program works without the player.
        popupdialog missing(QStringLiteral("未安装flash插件，请安装后重试！"), 1);
        missing.exec();
    }
    movieport = std::make_unique<flashmovie>(control);
    connect(control, &flashcontrol::moviefailed, this, &uivideo::moviefailed);
    connect(control, &flashcontrol::OnReadyStateChange, this, &uivideo::moviestatechanged);
    loadingpage = new browserview;
    loadingpage->setObjectName(QStringLiteral("loadingview"));
    // Seen only while an advertisement counts down.
    loadingpage->setdiscardwhenhidden(true);
    ui->stackedWidget->addWidget(control);
    ui->stackedWidget->addWidget(loadingpage);
    ui->add->hide();

    // The playlist frame's width is what the panel toggle reads.
    ui->playlist->setFixedWidth(playlistwidth);
    // The list narrows with the panel when it closes.
    ui->listWidget->setMinimumWidth(0);
    // A whole category can be queued: rows of one height, laid out a slice
    // per pass of the event loop, so a million rows never hold the window
    // up for longer than a slice. The current row comes into view once its
    // slice is laid out.
    ui->listWidget->setUniformItemSizes(true);
    ui->listWidget->setLayoutMode(QListView::Batched);
    ui->listWidget->setBatchSize(layoutslice);
    rowsmodel = new playlistmodel(this);
    ui->listWidget->setModel(rowsmodel);
    connect(ui->listWidget->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        const QModelIndex current = ui->listWidget->currentIndex();
        if (scrollpending && current.isValid() && ui->listWidget->visualRect(current).isValid()) {
            scrollpending = false;
            ui->listWidget->scrollTo(current);
        }
    });

    ui->slider->setStyleSheet(sliderstyle);
    connect(ui->slider, &slideritem::sliderdrag, this, [this](int permille) { seekflash(control, permille); });

    // The audio seek slider sits right after the movie's slider and follows
    // the track in milliseconds.
    trackslider = new audioslider;
    trackslider->setObjectName(QStringLiteral("seekslider"));
    trackslider->setFocusPolicy(Qt::NoFocus);
    trackslider->setStyleSheet(sliderstyle);
    trackslider->setRange(0, 0);
    ui->horizontalLayout_2->insertWidget(8, trackslider, 1);
    trackslider->hide();
    connect(media, &QMediaPlayer::durationChanged, trackslider,
            [this](qint64 duration) { trackslider->setRange(0, static_cast<int>(duration)); });
    connect(media, &QMediaPlayer::positionChanged, trackslider, [this](qint64 position) {
        if (!trackslider->isSliderDown()) {
            const QSignalBlocker blocker(trackslider);
            trackslider->setValue(static_cast<int>(position));
        }
    });
    connect(media, &QMediaPlayer::seekableChanged, trackslider, &QSlider::setEnabled);
    // A click on the groove or a drag seeks once, when the button is let go.
    connect(trackslider, &QSlider::sliderReleased, media,
            [this] { media->setPosition(trackslider->value()); });
    connect(media, &QMediaPlayer::durationChanged, this, &uivideo::updateTime);
    connect(media, &QMediaPlayer::positionChanged, this, &uivideo::updateTime);
    connect(media, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia)
            playfinish();
    });
    connect(media, &QMediaPlayer::playbackStateChanged, this,
            [this](QMediaPlayer::PlaybackState state) { audiostate = state == QMediaPlayer::PlayingState; });
    connect(media, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error) {
        if (error != QMediaPlayer::NoError)
            emit trackfailed();
    });

    countdownline = new QLabel(this);
    countdownline->setObjectName(QStringLiteral("countdownlabel"));
    countdownline->setGeometry(0, 0, 90, 20);
    countdownline->setTextFormat(Qt::RichText);
    countdownline->setStyleSheet(
        QStringLiteral("border:1px solid #000000;background:#000000;color:#ffffff;border-radius:5px;"));
    countdownline->setText(adcountdown::labeltext(adcountdown::seconds));
    countdownline->hide();

    nowplayingline = new QLabel(QStringLiteral("当前播放:"), this);
    nowplayingline->setObjectName(QStringLiteral("nowplaying"));
    nowplayingline->setAlignment(Qt::AlignCenter);
    nowplayingline->setStyleSheet(QStringLiteral("background:url(:res/panelbutton/panelbg.png);"));
    QFont font(QStringLiteral("微软雅黑"), 12);
    nowplayingline->setFont(font);
    nowplayingline->hide();
    // The stage narrows and widens with the playlist panel beside it.
    ui->stackedWidget->installEventFilter(this);
    ui->listWidget->installEventFilter(this);
    placenowplaying();
    ui->playlistbutton->hide();

    on_volslider_valueChanged(ui->volslider->value());
    nameforaccess();
}

void uivideo::nameforaccess()
{
    using keymap::tooltip;
    accessnames::apply(this, {
        {"close", QStringLiteral("关闭播放列表")},
        {"add", QStringLiteral("添加")},
        {"minus", QStringLiteral("删除选中项")},
        {"clean", QStringLiteral("清空列表")},
        {"play", QStringLiteral("播放"), tooltip(QStringLiteral("播放"), keyaction::playpause)},
        {"pause", QStringLiteral("暂停"), tooltip(QStringLiteral("暂停"), keyaction::playpause)},
        {"previous", QStringLiteral("上一个"), tooltip(QStringLiteral("上一个"), keyaction::previous)},
        {"next", QStringLiteral("下一个"), tooltip(QStringLiteral("下一个"), keyaction::next)},
        {"slider", QStringLiteral("播放进度"), QStringLiteral("播放进度（← / →）")},
        {"pushButton_5", QStringLiteral("静音")},
        {"volslider", QStringLiteral("音量"), QStringLiteral("音量（↑ / ↓）")},
        {"collect", QStringLiteral("收藏")},
        {"statemenu", QStringLiteral("播放模式"), QStringLiteral("播放模式：循环播放")},
        {"fullscreen", QStringLiteral("全屏"), tooltip(QStringLiteral("全屏"), keyaction::fullscreen)},
        {"playlistbutton", QStringLiteral("播放列表")},
        {"listWidget", QStringLiteral("播放列表")},
        {"time", QStringLiteral("播放时间")},
    });
    accessnames::name(trackslider, QStringLiteral("播放进度"), QStringLiteral("播放进度（← / →）"));
    accessnames::name(control, QStringLiteral("动画"), QStringLiteral("动画（游戏中按 Esc 把键盘交回播放控制）"));
    accessnames::name(loadingpage, QStringLiteral("广告"));
    // The volume is reached by Tab and moved by its own arrows there.
    ui->volslider->setFocusPolicy(Qt::TabFocus);
    showtime(ui->time->text());
    // Nothing plays yet; the buttons keep the form's look.
    ui->play->setAccessibleDescription(QStringLiteral("已暂停"));
    ui->pause->setAccessibleDescription(QStringLiteral("已暂停"));
}

uivideo::~uivideo()
{
    // The player and the views go after this body, and may signal on the way.
    disconnectchildren(this);
    delete modemenu;
    delete listmenu;
    delete ui;
}

QListView *uivideo::playlistwidget() const
{
    return ui->listWidget;
}

playlistmodel *uivideo::listmodel() const
{
    return rowsmodel;
}

QFrame *uivideo::playlistframe() const
{
    return ui->playlist;
}

panelframe *uivideo::controlpanel() const
{
    return ui->panel;
}

QLabel *uivideo::timelabel() const
{
    return ui->time;
}

QStackedWidget *uivideo::pagestack() const
{
    return ui->stackedWidget;
}

flashcontrol *uivideo::flash() const
{
    return control;
}

browserview *uivideo::loadingview() const
{
    return loadingpage;
}

QLabel *uivideo::countdownlabel() const
{
    return countdownline;
}

QLabel *uivideo::nowplaying() const
{
    return nowplayingline;
}

QSlider *uivideo::seekslider() const
{
    return trackslider;
}

QMediaPlayer *uivideo::mediaobject() const
{
    return media;
}

QAudioOutput *uivideo::audiooutput() const
{
    return output;
}

void uivideo::filterflashevents(QObject *filter)
{
    control->installEventFilter(filter);
}

void uivideo::followprogress(threadslider *thread)
{
    // The thread reads the control's and the page's thread-safe state; what
    // it reports arrives queued on the GUI thread.
    thread->setflash(control);
    thread->setaudioprobe([this] { return audioplaying(); });
    connect(thread, &threadslider::changetime, this, &uivideo::showtime);
    connect(thread, &threadslider::changeslider, this, &uivideo::sliderchange);
}

void uivideo::showcountdown(const QString &label)
{
    ui->stackedWidget->setCurrentWidget(loadingpage);
    loadingpage->navigate(endpoints::portalhost() + adcountdown::loadingpath);
    countdownline->setText(label);
    countdownline->show();
    countdownline->raise();
}

void uivideo::setcountdowntext(const QString &label)
{
    countdownline->setText(label);
}

void uivideo::hidecountdown()
{
    ui->stackedWidget->setCurrentWidget(control);
    countdownline->hide();
}

void uivideo::stopaudio()
{
    media->stop();
    media->setSource(QUrl());
}

void uivideo::preloadplayer()
{
    control->preload();
}

void uivideo::setrows(playlisttable rows, int current)
{
    rowsmodel->replace(std::move(rows));
    setcurrent(current);
}

bool uivideo::fillaround(playlisttable rows, const QString &key)
{
    const qsizetype at = rows.lastindexof(key);
    return fillaround(std::move(rows), key, at);
}

bool uivideo::fillaround(playlisttable rows, const QString &key, qsizetype at)
{
    const int row = rowsmodel->around(std::move(rows), key, at);
    if (row < 0)
        return false;
    setcurrent(row);
    return true;
}

QString uivideo::currentkey() const
{
    return key(current());
}

bool uivideo::audioplaying() const
{
    return audiostate;
}

QString uivideo::placeholdermovie()
{
    return QDir::currentPath() + QStringLiteral("/waitlogo.swf");
}

void uivideo::setcontrolsenabled(bool enabled)
{
    for (QWidget *control : {static_cast<QWidget *>(ui->play), static_cast<QWidget *>(ui->pause),
                             static_cast<QWidget *>(ui->previous), static_cast<QWidget *>(ui->next),
                             static_cast<QWidget *>(ui->time), static_cast<QWidget *>(ui->slider),
                             static_cast<QWidget *>(ui->statemenu)}) {
        control->setEnabled(enabled);
        // The sprites have no disabled half: an off control is drawn faded,
        // so it does not look as if it would act.
        if (enabled) {
            control->setGraphicsEffect(nullptr);
        } else if (!control->graphicsEffect()) {
            auto *faded = new QGraphicsOpacityEffect(control);
            faded->setOpacity(0.35);
            control->setGraphicsEffect(faded);
        }
    }
}

void uivideo::showcollectlook(bool collected)
{
    ui->collect->setStyleSheet(collected ? sprite(QStringLiteral("collected.png"), "left", "left")
                                         : sprite(QStringLiteral("collect.png"), "left", "right"));
    ui->collect->setAccessibleDescription(collected ? QStringLiteral("已收藏") : QString());
}

void uivideo::showplaylook()
{
    ui->play->setStyleSheet(sprite(QStringLiteral("play.png"), "right", "right"));
    ui->pause->setStyleSheet(sprite(QStringLiteral("pause.png"), "left", "right"));
    playinglook = true;
    // The pressed look, told to a screen reader.
    ui->play->setAccessibleDescription(QStringLiteral("正在播放"));
    ui->pause->setAccessibleDescription(QStringLiteral("正在播放"));
}

void uivideo::showpauselook()
{
    ui->play->setStyleSheet(sprite(QStringLiteral("play.png"), "left", "right"));
    ui->pause->setStyleSheet(sprite(QStringLiteral("pause.png"), "right", "right"));
    playinglook = false;
    ui->play->setAccessibleDescription(QStringLiteral("已暂停"));
    ui->pause->setAccessibleDescription(QStringLiteral("已暂停"));
}

void uivideo::showtime(const QString &text)
{
    ui->time->setText(text);
    ui->slider->setAccessibleDescription(text);
    trackslider->setAccessibleDescription(text);
}

QSlider *uivideo::volumeslider() const
{
    return ui->volslider;
}

void uivideo::togglepause()
{
    if (playinglook)
        on_pause_clicked();
    else
        on_play_clicked();
}

void uivideo::seekby(int seconds)
{
    if (!trackslider->isHidden()) {
        if (media->isSeekable())
            media->setPosition(std::clamp<qint64>(media->position() + seconds * 1000LL, 0, media->duration()));
        return;
    }
    // A game's controls are off, and so is its seeking.
    if (ui->slider->isEnabled())
        seekflashby(control, seconds);
}

void uivideo::stepvolume(int step)
{
    // Muted, up brings the sound back first.
    if (!ui->volslider->isEnabled()) {
        if (step > 0)
            on_pushButton_5_clicked();
        return;
    }
    ui->volslider->setValue(std::clamp(ui->volslider->value() + step, 0, 100));
}

void uivideo::showflashmode()
{
    nowplayingline->hide();
    trackslider->hide();
    ui->slider->show();
    // Until the movie reports its frames, not the time of what played before.
    sliderchange(0);
    showtime(QStringLiteral("00:00/00:00"));
}

void uivideo::showaudiomode(const QString &name)
{
    nowplayingline->setText(QStringLiteral("当前播放：") + name);
    nowplayingline->show();
    nowplayingline->raise();
    ui->slider->hide();
    trackslider->show();
}

void uivideo::showcoming(const QString &name)
{
    if (!nowplayingline->isHidden())
        nowplayingline->setText(QStringLiteral("即将播放：") + name);
}

void uivideo::showstopped()
{
    showpauselook();
    sliderchange(0);
    showtime(QStringLiteral("00:00/00:00"));
}

moviebackend *uivideo::movieplayer() const
{
    return movieport.get();
}

audiobackend *uivideo::audioplayer() const
{
    return audioport.get();
}

int uivideo::count() const
{
    return rowsmodel->count();
}

int uivideo::current() const
{
    return ui->listWidget->currentIndex().row();
}

void uivideo::setcurrent(int row)
{
    // The current row is also the selected one, so the play look that ends
    // a start resumes instead of asking for a start.
    const QModelIndex index = rowsmodel->index(row);
    ui->listWidget->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    // A row the layout has not reached yet cannot be scrolled to now.
    scrollpending = index.isValid() && !ui->listWidget->visualRect(index).isValid();
}

bool uivideo::hasselection() const
{
    return ui->listWidget->selectionModel()->hasSelection();
}

QString uivideo::key(int row) const
{
    return row >= 0 && row < rowsmodel->count() ? rowsmodel->key(row) : QString();
}

QString uivideo::name(int row) const
{
    return row >= 0 && row < rowsmodel->count() ? rowsmodel->name(row) : QString();
}

bool uivideo::isuserfile(int row) const
{
    return rowsmodel->isuserfile(row);
}

playmode uivideo::mode() const
{
    return chosenmode;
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
    // A closed panel has lost its own close button: the panel row's button
    // brings it back.
    const bool closing = to.width() == 0;
    connect(animation, &QPropertyAnimation::finished, ui->playlistbutton,
            [this, closing] { ui->playlistbutton->setVisible(closing); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void uivideo::on_fullscreen_clicked()
{
    emit fullscreenrequested();
    setFocus(Qt::OtherFocusReason);
}

void uivideo::on_volslider_valueChanged(int value)
{
    const int level = volumelevel(value);
    control->setvolumelevel(level);
    output->setVolume(static_cast<float>(level) / 65535.0f);
}

void uivideo::on_statemenu_clicked()
{
    delete modemenu;
    modemenu = new QMenu;
    connect(modemenu->addAction(QStringLiteral("单曲循环")), &QAction::triggered, this, &uivideo::statesetb);
    connect(modemenu->addAction(QStringLiteral("循环播放")), &QAction::triggered, this, &uivideo::statesetc);
    connect(modemenu->addAction(QStringLiteral("随机播放")), &QAction::triggered, this, &uivideo::statesetd);
    modemenu->popup(QCursor::pos());
}

void uivideo::setmodeimage(const QString &image)
{
    ui->statemenu->setStyleSheet(sprite(image, "left", "right"));
    const QString mode = chosenmode == playmode::singleloop ? QStringLiteral("单曲循环")
                         : chosenmode == playmode::random   ? QStringLiteral("随机播放")
                                                            : QStringLiteral("循环播放");
    ui->statemenu->setToolTip(QStringLiteral("播放模式：") + mode);
    ui->statemenu->setAccessibleDescription(mode);
}

void uivideo::stateseta()
{
    chosenmode = playmode::plain;
}

void uivideo::statesetb()
{
    chosenmode = playmode::singleloop;
    setmodeimage(QStringLiteral("onecircle.png"));
}

void uivideo::statesetc()
{
    chosenmode = playmode::listloop;
    setmodeimage(QStringLiteral("listcircle.png"));
}

void uivideo::statesetd()
{
    chosenmode = playmode::random;
    setmodeimage(QStringLiteral("random.png"));
}

void uivideo::on_play_clicked()
{
    emit playrequested();
}

void uivideo::on_pause_clicked()
{
    emit pauserequested();
}

void uivideo::on_previous_clicked()
{
    if (rowsmodel->count() > 0)
        emit adplayrequested(playrequest::previous);
}

void uivideo::on_next_clicked()
{
    if (rowsmodel->count() > 0)
        emit adplayrequested(playrequest::next);
}

void uivideo::itemplay()
{
    emit adplayrequested(playrequest::selected);
}

void uivideo::updateTime()
{
    showtime(audiotime::text(media->position(), media->duration()));
}

void uivideo::playfinish()
{
    emit trackended();
}

void uivideo::on_close_clicked()
{
    on_playlistbutton_clicked();
}

void uivideo::on_minus_clicked()
{
    // From the bottom up, a run of neighbouring rows at a time, so the rows
    // still to go keep their numbers.
    QList<int> selected;
    for (const QModelIndex &index : ui->listWidget->selectionModel()->selectedRows())
        selected.append(index.row());
    std::sort(selected.begin(), selected.end(), std::greater<int>());
    for (qsizetype i = 0; i < selected.size();) {
        qsizetype j = i + 1;
        while (j < selected.size() && selected.at(j) == selected.at(j - 1) - 1)
            ++j;
        rowsmodel->removerows(selected.at(j - 1), int(j - i));
        i = j;
    }
}

void uivideo::on_clean_clicked()
{
    rowsmodel->clear();
}

void uivideo::on_listWidget_doubleClicked(const QModelIndex &)
{
    emit adplayrequested(playrequest::selected);
}

void uivideo::on_listWidget_customContextMenuRequested(const QPoint &)
{
    delete listmenu;
    listmenu = new QMenu;
    connect(listmenu->addAction(QStringLiteral("播放")), &QAction::triggered, this, &uivideo::itemplay);
    connect(listmenu->addAction(QStringLiteral("删除选中项")), &QAction::triggered, this,
            &uivideo::on_minus_clicked);
    connect(listmenu->addAction(QStringLiteral("清空列表")), &QAction::triggered, this,
            &uivideo::on_clean_clicked);
    listmenu->popup(QCursor::pos());
}

void uivideo::sliderchange(int tick)
{
    // Only the handle moves: seeking is the release's business.
    const QSignalBlocker blocker(ui->slider);
    ui->slider->setValue(tick);
}

void uivideo::on_collect_clicked()
{
    if (rowsmodel->count() == 0 || current() < 0)
        return;
    const QString key = currentkey();
    if (!userlibrary::iscollected(key)) {
        const ContentItem item = catalogue::finditem(key);
        // A file opened from the shell has no catalogue record to keep.
        if (item.name == QLatin1String("error") && item.url.isEmpty())
            return;
        if (userlibrary::addcollect(item.dir, item.cat, item.name, item.point, item.time, item.url, item.pic))
            showcollectlook(true);
    } else if (userlibrary::removecollect(key)) {
        showcollectlook(false);
    }
}

void uivideo::on_pushButton_5_clicked()
{
    if (ui->volslider->value() != 0) {
        ui->volslider->setEnabled(false);
        ui->volslider->setValue(0);
        ui->pushButton_5->setStyleSheet(sprite(QStringLiteral("voice.png"), "right", "right"));
        ui->pushButton_5->setAccessibleDescription(QStringLiteral("已静音"));
    } else {
        ui->volslider->setEnabled(true);
        ui->volslider->setValue(50);
        ui->pushButton_5->setStyleSheet(sprite(QStringLiteral("voice.png"), "left", "right"));
        ui->pushButton_5->setAccessibleDescription(QString());
    }
}

bool uivideo::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->stackedWidget && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        placenowplaying();
    // The playlist by the keys: Enter plays the row, Delete takes the
    // selected rows out, as a double click and the minus button do.
    if (watched == ui->listWidget && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (mods == Qt::NoModifier && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            if (ui->listWidget->currentIndex().isValid())
                itemplay();
            return true;
        }
        if (mods == Qt::NoModifier && key->key() == Qt::Key_Delete) {
            on_minus_clicked();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void uivideo::placenowplaying()
{
    // Over the stage only: the playlist panel's buttons and rows stay usable.
    const QRect stage = ui->stackedWidget->geometry();
    nowplayingline->setGeometry(stage.x(), stage.y(), stage.width(), 39);
}
