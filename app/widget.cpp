#include "app/widget.h"
#include "app/settingsstore.h"
#include "ui_widget.h"

#include "app/closeflow.h"
#include "app/dialogcloseset.h"
#include "app/firstpaint.h"
#include "app/hittest.h"
#include "app/keycontrol.h"
#include "app/restkeeper.h"
#include "app/setuppage.h"
#include "app/trayicon.h"
#include "app/windowaccess.h"
#include "chrome/focusmark.h"
#include "chrome/panelframe.h"
#include "chrome/popupdialog.h"
#include "catalogue/catalogueloader.h"
#include "catalogue/griditem.h"
#include "catalogue/griditemarea.h"
#include "pages/searchbar.h"
#include "pages/uidown.h"
#include "pages/uilocal.h"
#include "pages/uisearch.h"
#include "library/playlistsaver.h"
#include "library/threadmanager.h"
#include "library/userlibrary.h"
#include "net/reachability.h"
#include "platform/endpoints.h"
#include "platform/instances.h"
#include "platform/processwide.h"
#include "platform/teardown.h"
#include "playback/playercontroller.h"
#include "playback/playlistmodel.h"
#include "playback/playorder.h"
#include "playback/threadslider.h"
#include "playback/uiaudio.h"
#include "playback/uivideo.h"
#include "report/trailer.h"
#include "update/threadupdatewidget.h"
#include "update/updatecheck.h"
#include "web/browserview.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QBitmap>
#include <QCloseEvent>
#include <QDir>
#include <QUrl>
#include <QFileInfo>
#include <QDebug>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyleOption>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <utility>

Q_LOGGING_CATEGORY(playerlog, "sunnyleaf.player", QtWarningMsg)

namespace {

Q_LOGGING_CATEGORY(lcapp, "sunnyleaf.app", QtWarningMsg)

// How long a quit waits for the playlist's write under way: a million rows
// take about a second.
constexpr int quitsavewaitms = 5000;

// Tool key -> the picture name of its sprite under :/res/toolbutton/.
const char *const toolpictures[][2] = {
    {"toolplay", "curplay"},
    {"toolpage", "jinpin"},
    {"toolyinyue", "yinyue"},
    {"toolgushi", "gushi"},
    {"toolzhishi", "zhishi"},
    {"toolyouxi", "youxi"},
    {"toolxiazai", "xiazai"},
};

const QString markedstyle = QStringLiteral("background:#d4dde4");

// The saved playlist as read off the window's thread at start-up.
struct restored
{
    bool damaged = false;
    QString fault;
    userlibrary::savedplaylist saved;
};

// A page showing one picture in the middle, for an empty list.
QWidget *picturepage(const QString &picture)
{
    auto *frame = new QFrame;
    frame->setStyleSheet(QStringLiteral("QFrame{background:#f5fbfb;}"));
    auto *layout = new QHBoxLayout(frame);
    auto *label = new QLabel;
    label->setPixmap(QPixmap(picture));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label, 0, Qt::AlignCenter);
    return frame;
}

} // namespace

Widget::Widget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::Widget)
{
    ui->setupUi(this);

    filled = false;
    setWindowTitle(tr("阳光叶儿歌播放器"));
    setWindowFlags(Qt::FramelessWindowHint);
    setMinimumSize(930, 700);
    setMouseTracking(true);

    // Centre on the whole desktop with the size asked for; the minimum height
    // turns 680 into 700.
    resize(930, 680);
    if (QScreen *screen = this->screen()) {
        const QRect desktop = screen->virtualGeometry();
        move((desktop.width() - width()) / 2, (desktop.height() - height()) / 2);
    }

    tilehost::setcurrent(this);

    categorymap = {
        {"jinpin", ui->jinpinhead},
        {"shoucang", ui->shoucanghead},
        {"xiazai", ui->xiazaihead},
        {"yinyue", ui->yinyue},
        {"sunnyleaf", ui->sunnyleafhead},
        {"tongyao", ui->tongyaohead},
        {"yingwen", ui->yingwenhead},
        {"dongman", ui->dongmanhead},
        {"liuxin", ui->liuxinhead},
        {"hanguo", ui->hanguohead},
        {"gushi", ui->gushi},
        {"tonghua", ui->tonghuahead},
        {"yuyan", ui->yuyanhead},
        {"shuiqian", ui->shuiqianhead},
        {"chengyu", ui->chengyuhead},
        {"youxi", ui->youxi},
        {"yizhi", ui->yizhihead},
        {"huanzhuang", ui->huanzhuanghead},
        {"tianse", ui->tiansehead},
        {"shizi", ui->shizihead},
        {"zhaocha", ui->zhaochahead},
        {"yinpin", ui->yinpin},
        {"daquan", ui->daquanhead},
        {"eryue", ui->eryuehead},
        {"ershi", ui->ershihead},
    };
    toolmap = {
        {"toolplay", ui->toolplay},
        {"toolpage", ui->toolpage},
        {"toolyinyue", ui->toolyinyue},
        {"toolgushi", ui->toolgushi},
        {"toolzhishi", ui->toolzhishi},
        {"toolyouxi", ui->toolyouxi},
        {"toolxiazai", ui->toolxiazai},
    };

    for (QWidget *entry : std::as_const(categorymap)) {
        auto *button = qobject_cast<QPushButton *>(entry);
        if (!button)
            button = entry->findChild<QPushButton *>();
        QFont font = button->font();
        font.setLetterSpacing(QFont::AbsoluteSpacing, 2);
        button->setFont(font);
    }

    ui->yinyuegroup->hide();
    ui->gushigroup->hide();
    ui->youxigroup->hide();
    ui->audiogroup->hide();

    QByteArray channel, version;
    if (readtrailer(&channel, &version))
        ui->version->setText(tr("软件版本：") + QString::fromLocal8Bit(trailertext(version)));
    else
        ui->version->clear();

    userlibrary::createuserdb();

    categorystack = new QStackedWidget;
    mainstack = ui->stackedWidget;
    foot = ui->foot;

    const QString collectstyle = QStringLiteral("#collectarea{background:#ffffff;} QLabel{color:#1f358a;}\n");
    const QString downstyle = QStringLiteral("#uidown {background:#ffffff;}\n");
    const QString searchstyle = QStringLiteral("#searcharea{background:#ffffff;} QLabel{color:#1f358a;}\n");
    collectarea = makescrollarea(QStringLiteral("collectarea"), collectstyle, &collectcontent);
    downarea = makescrollarea(QString(), downstyle, &downcontent);
    searcharea = makescrollarea(QStringLiteral("searcharea"), searchstyle, &searchcontent);
    downloadsui = new uidown;
    downarea->setWidget(downloadsui);
    downcontent = downloadsui;
    downloadtasks = downloadsui;
    connect(downloadsui, &uidown::playerwanted, this, &Widget::on_toolplay_clicked);
    connect(downloadsui, &uidown::queuedall, this, [this](int count) {
        if (count > 0)
            showmainpage(mainpage::down);
    });
    favourites = new uisearch;
    collectarea->setWidget(favourites);
    collectcontent = favourites;
    searchresults = new uisearch;
    searcharea->setWidget(searchresults);
    searchcontent = searchresults;
    searching = new searchbar(this, ui->searchedit, searchresults, this);
    connect(searching, &searchbar::showpage, this, [this] { switchpage(0, pagemode::search); });

    adwid = new browserview;
    connect(adwid, &browserview::TitleChange, this, &Widget::adtitlechange);
    adwid->navigate(endpoints::portalhost() + QStringLiteral("/desk/adm/listad.html"));
    adwid->setFixedSize(180, 150);
    adwid->setObjectName(QStringLiteral("adwid"));
    adwid->setStyleSheet(QStringLiteral("#adwid { \nborder-right-color:#a3b3c3;\nbackground-color:#f2f7fb;\n"
                                        "border-right-width:1px;\nborder-right-style:solid;\n }"));
    ui->contentleft->addWidget(adwid);
    softview = new browserview;
    softview->setObjectName(QStringLiteral("softview"));
    softview->navigate(QStringLiteral("about:blank"));
    softview->setupfeaturedhost();
    softview->navigate(endpoints::updatehost() + QStringLiteral("/soft.html"));

    video = new uivideo;
    connect(video, &uivideo::fullscreenrequested, this, &Widget::switchfullscreen);
    wireplayer();
    QWidget *nocollect = picturepage(QStringLiteral(":res/listicon/shouchang.jpg"));
    QWidget *nodown = picturepage(QStringLiteral(":res/listicon/xiazai.jpg"));
    audio = new uiaudio;
    connect(audio, &uiaudio::playmessage, this, &Widget::adplay);

    // The featured page comes from the update host; without hosts, what
    // this machine holds is shown in its place.
    localsoft = new uilocal;

    for (QWidget *page : {static_cast<QWidget *>(categorystack), static_cast<QWidget *>(collectarea),
                          static_cast<QWidget *>(downarea), static_cast<QWidget *>(searcharea),
                          static_cast<QWidget *>(softview), static_cast<QWidget *>(video), nocollect, nodown,
                          static_cast<QWidget *>(audio), static_cast<QWidget *>(localsoft)})
        mainstack->addWidget(page);
    ui->offline->hide();
    // Probed once the program runs (startreachability); until then, and
    // while the first probe is out, the client is online.
    reach = new reachability(
        reachability::httpprobe(QUrl(endpoints::updatehost() + QStringLiteral("/soft.html"))), {}, this);
    connect(reach, &reachability::offlinechanged, this, &Widget::setoffline);
    // What the web engine and the media framework fetch does not pass the
    // network policy: their failures have the hosts probed too (the probe
    // decides, a 404 being no outage).
    // The views also report while the window is torn down: the closures
    // hold what they need, never the window.
    for (browserview *view : {softview, video->loadingview()}) {
        connect(view, &browserview::TitleChange, reach, [view, probe = reach] {
            if (view->unreachable())
                probe->unreached();
        });
    }
    connect(video, &uivideo::trackfailed, reach, &reachability::unreached);
    connect(video, &uivideo::moviefailed, reach, &reachability::unreached);

    buildcategorypages();
    favourites->fillfavourites(userlibrary::listcollect());

    on_jinpinbutton_clicked();

    // The tray keeps the program alive while the window is hidden: a dialog
    // opened from it closing last must not end the program. Quitting goes
    // through quit() and closeEvent() instead.
    QApplication::setQuitOnLastWindowClosed(false);
    closeflow::hooks hooks;
    hooks.ask = [] {
        dialogcloseset question;
        return question.exec() == QDialog::Accepted;
    };
    hooks.hidewindow = [this] {
        // Without a tray to come back from, a hidden window would be lost:
        // it goes to the task bar instead.
        if (QSystemTrayIcon::isSystemTrayAvailable())
            hide();
        else
            showMinimized();
        // Pauses the movie and the audio alike.
        video->on_pause_clicked();
    };
    hooks.stopmedia = [this] { video->stopaudio(); };
    hooks.saveplaylist = [this] { saveplaylist(); };
    hooks.hidetray = [this] { traymenu->hideicon(); };
    closer = std::make_unique<closeflow>(QDir::currentPath(), std::move(hooks));
    createActions();
    createTrayIcon();
    traymenu->showicon();
    if (!closer->markerexists())
        traymenu->welcome();

    mainstack->installEventFilter(this);
    video->filterflashevents(this);

    // Before anything can play: a restart on a day used up, or in a break,
    // shows the rest page at once.
    rest = new restkeeper(this, ui->title, player);
    rest->start();

    // The catalogue's pass and the player's page wait for the window's first
    // paint, so they do not compete with building and mapping it.
    connect(new firstpaint(this), &firstpaint::painted, this, [this] {
        startsummaries();
        // Once the window is up and the pages have their rows, the player's
        // page and core are made ready, so the first movie starts at once.
        QTimer::singleShot(500, video, &uivideo::preloadplayer);
    });

    restoreplaylist();
    downloadsui->loaddownloads();

    namewindowcontrols(this);
    keyboard = new keycontrol(this);
    focusmark::install();
    // The window itself holds the focus at start, so the keys act at once
    // and the search edit is not typed into by accident.
    setFocus(Qt::OtherFocusReason);
}

QLineEdit *Widget::searchfield() const
{
    return ui->searchedit;
}

Widget::~Widget()
{
    // Their threads report to this window: stopped first.
    delete loader;
    loader = nullptr;
    // A restore not begun never begins; one under way is waited for, as it
    // reads the files the window leaves.
    restorer.drop();
    restorer.wait();
    // The threads read the pages' objects: end them before any page goes.
    if (sliderthread)
        sliderthread->finish();
    if (managerthread)
        managerthread->finish();
    // From here on the pages, views and replies go one by one, some with a
    // last signal (a view losing its page changes its title): none of it may
    // reach this window, nor may what the threads queued before they ended.
    disconnectchildren(this);
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    delete refusal;
    delete updater;
    if (tilehost::current() == this)
        tilehost::setcurrent(nullptr);
    qApp->removeEventFilter(this);
    delete ui;
}

QScrollArea *Widget::makescrollarea(const QString &name, const QString &style, QWidget **content)
{
    auto *area = new QScrollArea;
    area->setObjectName(name);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setStyleSheet(style + griditemarea::scrollbarstyle);
    // White until the page's own contents arrive.
    *content = new QWidget;
    (*content)->setObjectName(name.isEmpty() ? QStringLiteral("uidown") : name + QStringLiteral("content"));
    (*content)->setStyleSheet(QLatin1Char('#') + (*content)->objectName() + QStringLiteral("{background:#ffffff;}"));
    area->setWidget(*content);
    return area;
}

void Widget::buildcategorypages()
{
    // One page per directory row now, so navigation works at once; what they
    // show is read off this thread, since a big catalogue takes seconds.
    const QList<directoryentry> entries = catalogue::readdirectory();
    for (int i = 0; i < entries.size(); ++i) {
        pagemap.insert(entries.at(i).key, i);
        auto *page = new griditemarea(entries.at(i).dir, this);
        page->pageindex = i;
        pagelist.append(page);
        categorystack->addWidget(page);
    }
    loader = new catalogueloader(this);
    connect(loader, &catalogueloader::summary, this, [this](int index, const categorysummary &summary) {
        griditemarea *page = pagelist.value(index);
        if (!page)
            return;
        // A page out of view makes its tiles when it is first shown.
        const bool inview = page == currentcategorypage() && shownmainpage() == mainpage::categorystack;
        page->fill(summary, inview);
        if (inview)
            page->refreshtiles(true);
    });
    connect(loader, &catalogueloader::summariesdone, this, [this] {
        categoriesdone = true;
        // The album page starts out with the newest album of the first album
        // category, as if the user had opened it. The catalogue comes after
        // the first paint, so the press only fills that page: what is shown
        // stays (the featured page, a movie given at start, or wherever the
        // user has gone meanwhile). A refused album row has nothing to fill
        // it with, and nobody pressed it to be told so.
        const int albums = pagemap.value(QStringLiteral("daquanhead"), -1);
        if (albums >= 0 && albums < pagelist.size())
            pagelist.at(albums)->maketiles();
        if (albums >= 0 && albums < pagelist.size() && !pagelist.at(albums)->tiles.isEmpty()
            && pagelist.at(albums)->tiles.constLast()->isavailable()) {
            griditem *last = pagelist.at(albums)->tiles.constLast();
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(0, 0), last->mapToGlobal(QPointF(0, 0)),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            fillingalbum = true;
            QCoreApplication::sendEvent(last, &press);
            fillingalbum = false;
        }
        emit categoriesloaded();
    });
    connect(loader, &catalogueloader::playlist, this,
            [this](quint64 id, int, bool, const playlisttable &rows, qsizetype keyrow) {
                if (id != awaitedplaylist)
                    return;
                awaitedplaylist = 0;
                video->fillaround(rows, awaitedurl, keyrow);
            });
    // After the window's first paint, so a big catalogue's pass does not
    // compete with building and mapping it; a window never shown (tests)
    // starts a second into the event loop anyway.
    pendingentries = entries;
    QTimer::singleShot(0, this, [this] { QTimer::singleShot(1000, this, &Widget::startsummaries); });
}

void Widget::startsummaries()
{
    if (summariesstarted || !loader)
        return;
    summariesstarted = true;
    loader->summarise(pendingentries, 20);
    pendingentries.clear();
    startrestore();
}

void Widget::setplaylist(const QList<playlistentry> &rows, int current)
{
    video->setrows(playlisttable::fromentries(rows), current);
}

void Widget::appendtoplaylist(const QString &name, const QString &key)
{
    video->listmodel()->append(name, key);
}

mainpage Widget::shownmainpage() const
{
    return static_cast<mainpage>(mainstack->currentIndex());
}

void Widget::showmainpage(mainpage page)
{
    // A download queued from a tile shows its page: the tool bar and the
    // category list say where the user now is.
    if ((page == mainpage::down || page == mainpage::nodown) && toolmap.contains(QStringLiteral("toolxiazai"))) {
        clearcategorymarks();
        resettoolbuttons();
        toolmap.value(QStringLiteral("toolxiazai"))->setStyleSheet(toolstyle(QStringLiteral("toolxiazai"), true));
        if (QWidget *entry = categorymap.value(QStringLiteral("xiazai")))
            entry->setStyleSheet(markedstyle);
    }
    mainstack->setCurrentIndex(static_cast<int>(page));
}

bool Widget::playlistrestored() const
{
    return !restoring;
}

void Widget::restoreplaylist()
{
    // A long saved list takes a second to read: off this thread, started
    // with the category pages after the first paint. A list changed before
    // it arrives (a click, a file given at start) wins.
    restoring = true;
    saver = new playlistsaver(this);
    savetimer = new QTimer(this);
    savetimer->setSingleShot(true);
    savetimer->setInterval(0);
    connect(savetimer, &QTimer::timeout, this, &Widget::handplaylistover);
    // A write that failed is tried again with the next change or the quit.
    connect(saver, &playlistsaver::saved, this, [this](bool ok) {
        if (!ok)
            playlistsaved = false;
    });
    QAbstractItemModel *rows = video->listmodel();
    const auto changed = [this] {
        playlisttouched = true;
        playlistsaved = false;
        savetimer->start();
    };
    for (auto change : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(rows, change, this, changed);
    connect(rows, &QAbstractItemModel::modelReset, this, changed);
}

void Widget::startrestore()
{
    if (restorer || !restoring)
        return;
    restorer = offthread::run(
        this,
        [] {
            // The start checked the favourites and downloads only; the whole
            // file, long list included, is checked here, before its rows are
            // trusted. A damaged file is set aside on the window's thread, as
            // the start would have done.
            restored back;
            back.damaged = userlibrary::userdbdamaged(&back.fault);
            if (!back.damaged)
                back.saved = userlibrary::loadsavedplaylist(&catalogue::knownurls);
            return back;
        },
        [this](const restored &back) {
            if (back.damaged)
                userlibrary::replacedamaged(back.fault);
            restoring = false;
            if (!playlisttouched) {
                video->listmodel()->append(back.saved.rows, back.saved.userfiles);
                // What is shown is what the file holds, unless an earlier
                // version wrote it: then it is written again in today's form.
                playlistsaved = !back.saved.changed;
                if (playlistsaved)
                    savetimer->stop();
            }
        });
}

void Widget::queuecategory(int dir, const QString &url)
{
    awaitedplaylist = loader ? loader->requestplaylist(dir, url) : 0;
    awaitedurl = url;
}

QList<griditemarea *> Widget::categorypages() const
{
    return pagelist;
}

griditemarea *Widget::currentcategorypage() const
{
    return qobject_cast<griditemarea *>(categorystack->currentWidget());
}

int Widget::pageindexof(const QString &key) const
{
    return pagemap.value(key, -1);
}

void Widget::showpage(int index)
{
    switchpage(index, pagemode::category);
}

void Widget::tellunavailable(const QString &)
{
    // The name is the catalogue's text: the short message does without it.
    tell(QStringLiteral("此内容暂不可用！"));
}

void Widget::tell(const QString &text)
{
    // Told without holding up the caller.
    auto *message = new popupdialog(text, 1, this);
    message->setAttribute(Qt::WA_DeleteOnClose);
    message->open();
}

void Widget::closeplaylistpanel()
{
    if (video->playlistframe()->width() > 0)
        video->on_playlistbutton_clicked();
}

downloadqueue *Widget::downloads()
{
    return downloadtasks;
}

void Widget::switchpage(int index, pagemode mode)
{
    switch (mode) {
    case pagemode::category:
    case pagemode::albumcategory:
        // Tiles made before the page shows are shown with it, not a pass
        // later.
        if (auto *page = qobject_cast<griditemarea *>(categorystack->widget(index)))
            page->maketiles();
        // Album pages get fresh pictures, nothing to mark.
        showmainpage(mainpage::categorystack);
        if (index != shownpageindex)
            categorystack->setCurrentIndex(index);
        if (griditemarea *page = currentcategorypage())
            page->refreshtiles(mode == pagemode::category);
        break;
    case pagemode::favourites: {
        const QList<ContentItem> records = userlibrary::listcollect();
        if (!records.isEmpty()) {
            favourites->clear();
            favourites->fillfavourites(records);
        }
        showmainpage(records.isEmpty() ? mainpage::nocollect : mainpage::collect);
        break;
    }
    case pagemode::downloads:
        // The downloads page holds its layout and header before any row.
        showmainpage(downcontent->children().size() > 2 ? mainpage::down : mainpage::nodown);
        break;
    case pagemode::search:
        showmainpage(mainpage::search);
        break;
    case pagemode::featured:
        if (hostsdown)
            localsoft->refill();
        showmainpage(hostsdown ? mainpage::localsoft : mainpage::soft);
        break;
    case pagemode::player:
        showmainpage(mainpage::video);
        break;
    default:
        break;
    }
}

void Widget::startreachability()
{
    reach->listen();
    reach->start();
}

QLabel *Widget::offlinebanner() const
{
    return ui->offline;
}

bool Widget::offline() const
{
    return hostsdown;
}

void Widget::tellneedsnetwork(const QString &)
{
    tell(QStringLiteral("需要联网"));
}

void Widget::setoffline(bool down)
{
    if (hostsdown == down)
        return;
    hostsdown = down;
    qCInfo(lcapp) << (down ? "offline" : "online again");
    ui->offline->setVisible(down);
    player->setoffline(down);
    audio->setoffline(down);
    if (down) {
        if (shownmainpage() == mainpage::soft)
            switchpage(0, pagemode::featured);
    } else {
        if (std::exchange(updatewhenonline, false))
            startupupdate();
        // The featured page showed the engine's error page: asked again.
        softview->navigate(endpoints::updatehost() + QStringLiteral("/soft.html"));
        if (shownmainpage() == mainpage::localsoft)
            switchpage(0, pagemode::featured);
    }
    // The tiles in view fade or clear, and ask for the pictures they lack.
    refreshpage();
    searchresults->networkchanged(down);
    if (shownmainpage() != mainpage::collect)
        favourites->networkchanged(down);
}

void Widget::refreshpage()
{
    if (shownmainpage() == mainpage::categorystack)
        switchpage(categorystack->currentIndex(), pagemode::category);
    else if (shownmainpage() == mainpage::collect)
        switchpage(0, pagemode::favourites);
}

void Widget::on_searchedit_textEdited(const QString &text)
{
    searching->textedited(text);
}

void Widget::on_searchedit_textChanged(const QString &)
{
}

void Widget::on_searchbutton_clicked()
{
    searching->search();
}

void Widget::on_searchedit_returnPressed()
{
    on_searchbutton_clicked();
}

void Widget::setsearchedit(const QString &name)
{
    searching->setedit(name);
}

void Widget::navigate(const QString &tool, QWidget *group, const QString &key, int index, pagemode mode)
{
    clearcategorymarks();
    if (!tool.isEmpty()) {
        resettoolbuttons();
        toolmap.value(tool)->setStyleSheet(toolstyle(tool, true));
    }
    if (group && group->isHidden())
        group->show();
    categorymap.value(key)->setStyleSheet(markedstyle);
    switchpage(index, mode);
}

void Widget::opencategory(const QString &tool, QWidget *group, const QString &key, pagemode mode)
{
    // A page key the catalogue does not have shows the first category page.
    const QString pagekey = key + QStringLiteral("head");
    if (!pagemap.contains(pagekey))
        pagemap.insert(pagekey, 0);
    navigate(tool, group, key, pagemap.value(pagekey), mode);
}

void Widget::on_jinpinbutton_clicked() { navigate(QStringLiteral("toolpage"), nullptr, QStringLiteral("jinpin"), 0, pagemode::featured); }
void Widget::on_shoucangbutton_clicked() { navigate(QString(), nullptr, QStringLiteral("shoucang"), 0, pagemode::favourites); }
void Widget::on_xiazaibutton_clicked() { navigate(QStringLiteral("toolxiazai"), nullptr, QStringLiteral("xiazai"), 0, pagemode::downloads); }

void Widget::on_sunnyleafbutton_clicked() { opencategory(QStringLiteral("toolyinyue"), ui->yinyuegroup, QStringLiteral("sunnyleaf"), pagemode::category); }
void Widget::on_tongyaobutton_clicked() { opencategory(QStringLiteral("toolyinyue"), ui->yinyuegroup, QStringLiteral("tongyao"), pagemode::category); }
void Widget::on_yingwenbutton_clicked() { opencategory(QStringLiteral("toolyinyue"), ui->yinyuegroup, QStringLiteral("yingwen"), pagemode::category); }
void Widget::on_dongmanbutton_clicked() { opencategory(QStringLiteral("toolyinyue"), ui->yinyuegroup, QStringLiteral("dongman"), pagemode::category); }
void Widget::on_liuxinbutton_clicked() { opencategory(QStringLiteral("toolyinyue"), ui->yinyuegroup, QStringLiteral("liuxin"), pagemode::category); }
void Widget::on_hanguobutton_clicked() { opencategory(QStringLiteral("toolyinyue"), ui->yinyuegroup, QStringLiteral("hanguo"), pagemode::category); }
void Widget::on_tonghuabutton_clicked() { opencategory(QStringLiteral("toolgushi"), ui->gushigroup, QStringLiteral("tonghua"), pagemode::category); }
void Widget::on_yuyanbutton_clicked() { opencategory(QStringLiteral("toolgushi"), ui->gushigroup, QStringLiteral("yuyan"), pagemode::category); }
void Widget::on_shuiqianbutton_clicked() { opencategory(QStringLiteral("toolgushi"), ui->gushigroup, QStringLiteral("shuiqian"), pagemode::category); }
void Widget::on_chengyubutton_clicked() { opencategory(QStringLiteral("toolgushi"), ui->gushigroup, QStringLiteral("chengyu"), pagemode::category); }
void Widget::on_yizhibutton_clicked() { opencategory(QStringLiteral("toolyouxi"), ui->youxigroup, QStringLiteral("yizhi"), pagemode::category); }
void Widget::on_huanzhuangbutton_clicked() { opencategory(QStringLiteral("toolyouxi"), ui->youxigroup, QStringLiteral("huanzhuang"), pagemode::category); }
void Widget::on_tiansebutton_clicked() { opencategory(QStringLiteral("toolyouxi"), ui->youxigroup, QStringLiteral("tianse"), pagemode::category); }
void Widget::on_shizibutton_clicked() { opencategory(QStringLiteral("toolyouxi"), ui->youxigroup, QStringLiteral("shizi"), pagemode::category); }
void Widget::on_zhaochabutton_clicked() { opencategory(QStringLiteral("toolyouxi"), ui->youxigroup, QStringLiteral("zhaocha"), pagemode::category); }
void Widget::on_daquanbutton_clicked() { opencategory(QStringLiteral("toolzhishi"), ui->audiogroup, QStringLiteral("daquan"), pagemode::albumcategory); }
void Widget::on_eryuebutton_clicked() { opencategory(QStringLiteral("toolzhishi"), ui->audiogroup, QStringLiteral("eryue"), pagemode::albumcategory); }
void Widget::on_ershibutton_clicked() { opencategory(QStringLiteral("toolzhishi"), ui->audiogroup, QStringLiteral("ershi"), pagemode::albumcategory); }

void Widget::on_toolplay_clicked()
{
    resettoolbuttons();
    ui->toolplay->setStyleSheet(toolstyle(QStringLiteral("toolplay"), true));
    switchpage(0, pagemode::player);
}

void Widget::on_toolpage_clicked()
{
    on_jinpinbutton_clicked();
}

void Widget::on_toolyinyue_clicked()
{
    on_yinyue_clicked();
    on_sunnyleafbutton_clicked();
}

void Widget::on_toolgushi_clicked()
{
    on_gushi_clicked();
    on_tonghuabutton_clicked();
}

void Widget::on_toolyouxi_clicked()
{
    on_youxi_clicked();
    on_yizhibutton_clicked();
}

void Widget::on_toolzhishi_clicked()
{
    clearcategorymarks();
    resettoolbuttons();
    ui->toolzhishi->setStyleSheet(toolstyle(QStringLiteral("toolzhishi"), true));
    showmainpage(mainpage::audio);
}

void Widget::on_toolxiazai_clicked()
{
    on_xiazaibutton_clicked();
}

void Widget::gotoaudiolayer(const QString &items, const QString &image)
{
    audio->showalbum(items, image);
    if (!fillingalbum)
        showmainpage(mainpage::audio);
}

void Widget::wireplayer()
{
    player = new playercontroller(video->movieplayer(), video->audioplayer(), video, itemfacts::library(), this);
    player->setresourcehost(endpoints::resourcehost());
    player->setplaceholder(uivideo::placeholdermovie());
    // Direct: the page's requests run inside its slots, as calls would.
    connect(video, &uivideo::playrequested, player, &playercontroller::resume);
    connect(video, &uivideo::pauserequested, player, &playercontroller::pause);
    connect(video, &uivideo::adplayrequested, player, &playercontroller::adplay);
    connect(video, &uivideo::trackended, player, &playercontroller::trackended);
    connect(video, &uivideo::trackfailed, player, &playercontroller::audiofailed);
    connect(video, &uivideo::moviefailed, player, &playercontroller::moviefailed);
    connect(video, &uivideo::moviestatechanged, this, &Widget::test);

    connect(player, &playercontroller::showplayer, this, [this] { showmainpage(mainpage::video); });
    connect(player, &playercontroller::showpanel, video->controlpanel(), &QWidget::show);
    connect(player, &playercontroller::collectlook, video, &uivideo::showcollectlook);
    connect(player, &playercontroller::controlsenabled, video, &uivideo::setcontrolsenabled);
    connect(player, &playercontroller::flashmode, video, &uivideo::showflashmode);
    connect(player, &playercontroller::audiomode, video, &uivideo::showaudiomode);
    connect(player, &playercontroller::playlook, video, &uivideo::showplaylook);
    connect(player, &playercontroller::pauselook, video, &uivideo::showpauselook);
    connect(player, &playercontroller::stopped, video, &uivideo::showstopped);
    connect(player, &playercontroller::coming, video, &uivideo::showcoming);
    // The stage shows the placeholder meanwhile.
    connect(player, &playercontroller::missingfile, this,
            [this](const QString &path) { tell(QStringLiteral("找不到文件：") + QFileInfo(path).fileName()); });
    connect(player, &playercontroller::unavailable, this, &Widget::tellunavailable);
    connect(player, &playercontroller::needsnetwork, this, &Widget::tellneedsnetwork);
    connect(player, &playercontroller::countdownstarted, video, &uivideo::showcountdown);
    connect(player, &playercontroller::countdownlabel, video, &uivideo::setcountdowntext);
    connect(player, &playercontroller::countdownended, video, &uivideo::hidecountdown);
}

void Widget::play(int) { player->play(); }
void Widget::playnext() { player->playnext(); }
void Widget::playprevious() { player->playprevious(); }
void Widget::playselected() { player->playselected(); }
void Widget::test(int) { player->movieready(); }
// Tiles and pages ask with 0; the numbers are those of playrequest.
void Widget::adplay(int mode) { player->adplay(static_cast<playrequest>(mode)); }
void Widget::adtimer() { player->adtimer(); }

void Widget::startprogressthread()
{
    sliderthread = new threadslider(this);
    video->followprogress(sliderthread);
    threadslider *thread = sliderthread;
    connect(player, &playercontroller::followmovie, this, [thread](int serial) { thread->followitem(serial); });
    // The end of a movie plays the next row by the play mode.
    connect(sliderthread, &threadslider::click, player,
            [this](int serial) { player->itemended(serial, playercontroller::endsource::movie); });
    sliderthread->start(QThread::InheritPriority);
}

void Widget::adtitlechange(const QString &title)
{
    // The view knows whether its page failed; the error page's title is
    // only what it shows.
    Q_UNUSED(title);
    if (adwid->unreachable()) {
        hideadvertisement();
        if (reach)
            reach->unreached();
    }
}

void Widget::hideadvertisement()
{
    adwid->hide();
    adgone = true;
    // It never comes back: its page need not stay.
    adwid->setdiscardwhenhidden(true);
}

void Widget::startscheduler()
{
    if (managerthread)
        return;
    managerthread = new threadmanager(downloadsui->board(), this);
    managerthread->start(QThread::InheritPriority);
}

void Widget::saveplaylist()
{
    // Every quit comes here: the day's play time is kept with the list.
    if (rest)
        rest->save();
    // The saved list is still on its way and nothing replaced it: what is
    // stored is what would be written.
    if (restoring && !playlisttouched)
        return;
    // The list was written as it changed: only a change of this last pass of
    // the event loop is still to go, and a write under way is waited for.
    handplaylistover();
    if (saver->finish(quitsavewaitms))
        return;
    if (saver->busy()) {
        qCWarning(lcapp) << "the playlist is still being saved at quit";
        return;
    }
    // The last write failed (the file was busy, say): once more, here.
    playlistsaved = userlibrary::saveplaylisttable(video->listmodel()->savedrows());
}

void Widget::handplaylistover()
{
    savetimer->stop();
    if (playlistsaved || (restoring && !playlisttouched))
        return;
    playlistsaved = true;
    // Shares the rows' blocks: the copy costs nothing here.
    saver->save(video->listmodel()->rows(), video->listmodel()->userfilerows());
}

void Widget::playlocalfile(const QString &path)
{
    qCInfo(playerlog).noquote() << "playing local file" << path;
    switchpage(0, pagemode::player);
    // The only row, named by the file and marked as the user's own, so that
    // it plays from this machine, also after a restart.
    video->listmodel()->replacewithfile(QFileInfo(path).absoluteFilePath());
    video->setcurrent(0);
    player->playselected();
}

void Widget::receivehandoff(const QByteArray &argument)
{
    // Out of the tray or the task bar and in front of everything, once; a
    // launch without argument (the menu entry clicked again) asks no more.
    qCInfo(lcapp, "a later launch brings the window back");
    bringback();
    if (!argument.isEmpty())
        playgivenfile(QString::fromLocal8Bit(argument));
}

void Widget::bringback()
{
    // As the tray's restore does; full screen stays full screen.
    if (isfullscreenmode())
        showMaximized();
    else
        showNormal();
    raise();
    activateWindow();
}

void Widget::playgivenfile(const QString &path)
{
    if (isreadableregularfile(path)) {
        playlocalfile(path);
        return;
    }
    qCWarning(lcapp).noquote() << "refused local file" << path << "(not a readable regular file)";
    if (!refusal) {
        // Not modal: the later launch that sent the path waits for our answer.
        refusal = new popupdialog(QStringLiteral("文件无法打开，请检查后重试！"), 1);
        connect(refusal, &QDialog::finished, refusal, &QObject::deleteLater);
        refusal->move(geometry().center() - refusal->rect().center());
    }
    refusal->show();
    refusal->raise();
    refusal->activateWindow();
}

bool Widget::isfullscreenmode() const
{
    return foot->isHidden();
}

void Widget::on_normal_clicked()
{
    if (filled) {
        setGeometry(restoregeometry);
        filled = false;
        return;
    }
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    if (QRect(0, 0, width(), height()) != available)
        restoregeometry = geometry();
    setGeometry(available);
    filled = true;
}

void Widget::switchfullscreen()
{
    if (!ui->tool->isHidden()) {
        ui->title->hide();
        ui->tool->hide();
        foot->hide();
        ui->scrollArea->hide();
        video->controlpanel()->hide();
        video->controlpanel()->setfullscreen(true);
        adwid->hide();
        // The panel comes back when the pointer reaches the bottom edge,
        // wherever in the window it moves.
        qApp->installEventFilter(this);
        showMaximized();
    } else {
        qApp->removeEventFilter(this);
        ui->title->show();
        ui->tool->show();
        foot->show();
        ui->scrollArea->show();
        if (!adgone)
            adwid->show();
        video->controlpanel()->setfullscreen(false);
        video->controlpanel()->show();
        showNormal();
    }
}

bool Widget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && watched == mainstack) {
        if (shownmainpage() == mainpage::video && video->count() != 1)
            video->setFocus(Qt::OtherFocusReason);
    } else if (event->type() == QEvent::MouseMove && isfullscreenmode()) {
        const QPointF global = static_cast<QMouseEvent *>(event)->globalPosition();
        if (hittest::inbottomband(size(), mapFromGlobal(global).toPoint()))
            video->controlpanel()->show();
    }
    return QWidget::eventFilter(watched, event);
}

namespace {

Qt::Edges edgesof(hittest::answer answer)
{
    switch (answer) {
    case hittest::left:
        return Qt::LeftEdge;
    case hittest::right:
        return Qt::RightEdge;
    case hittest::bottom:
        return Qt::BottomEdge;
    case hittest::bottomleft:
        return Qt::BottomEdge | Qt::LeftEdge;
    case hittest::bottomright:
        return Qt::BottomEdge | Qt::RightEdge;
    default:
        return {};
    }
}

Qt::CursorShape cursorof(hittest::answer answer)
{
    switch (answer) {
    case hittest::left:
    case hittest::right:
        return Qt::SizeHorCursor;
    case hittest::bottom:
        return Qt::SizeVerCursor;
    case hittest::bottomleft:
        return Qt::SizeBDiagCursor;
    case hittest::bottomright:
        return Qt::SizeFDiagCursor;
    default:
        return Qt::ArrowCursor;
    }
}

} // namespace

void Widget::mousePressEvent(QMouseEvent *event)
{
    const auto answer = hittest::borderhit(size(), event->position().toPoint(), isfullscreenmode(), filled);
    const Qt::Edges edges = edgesof(answer);
    if (event->button() == Qt::LeftButton && edges && windowHandle()) {
        windowHandle()->startSystemResize(edges);
        return;
    }
    QWidget::mousePressEvent(event);
}

void Widget::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() == Qt::NoButton) {
        const auto answer = hittest::borderhit(size(), event->position().toPoint(), isfullscreenmode(), filled);
        setCursor(cursorof(answer));
    }
    QWidget::mouseMoveEvent(event);
}

void Widget::startupupdate()
{
    // Hosts known to be down have nothing to offer: the check waits until
    // one answers again.
    if (hostsdown) {
        updatewhenonline = true;
        return;
    }
    // Shown as if asked for, or hidden until a program is offered.
    if (readsettings().updatecheck)
        on_update_clicked();
    else
        beginupdate(false, updatecheck::currentpauses().afterstart);
}

void Widget::on_update_clicked()
{
    beginupdate(true, updatecheck::currentpauses().afterbutton);
}

void Widget::beginupdate(bool visible, int delayms)
{
    if (updatebusy)
        return;
    // An earlier dialog still fetching or offering a program is the one to
    // see: a second would write the same files.
    if (updater && updater->working()) {
        if (visible)
            updater->bringforward();
        return;
    }
    updatebusy = true;
    delete updater;
    updater = new threadupdatewidget(0);
    updater->move(geometry().center() - updater->rect().center());
    connect(updater, &threadupdatewidget::advertisementsdecided, player, &playercontroller::setadvertisements);
    connect(updater, &threadupdatewidget::catalogueended, this, [this] { updatebusy = false; });
    if (visible)
        updater->show();
    QTimer::singleShot(delayms, updater, &threadupdatewidget::run);
}

QString Widget::toolstyle(const QString &toolkey, bool selected)
{
    QString picture;
    for (const auto &row : toolpictures) {
        if (toolkey == QLatin1String(row[0]))
            picture = QLatin1String(row[1]);
    }
    const QString image = "background-image: url(:/res/toolbutton/" + picture + ".png);\n";
    if (selected)
        return "QPushButton{\n" + image + "background-position:right;\nborder:none;\n}";
    return "QPushButton{\n" + image + "border:none;\n}\n"
           "QPushButton:hover{\n" + image + "background-position:right;\nborder:none;\n}";
}

void Widget::clearcategorymarks()
{
    for (QWidget *entry : std::as_const(categorymap))
        entry->setStyleSheet(QString());
}

void Widget::resettoolbuttons()
{
    for (auto it = toolmap.cbegin(); it != toolmap.cend(); ++it)
        it.value()->setStyleSheet(toolstyle(it.key(), false));
}

void Widget::opengroup(QWidget *group)
{
    struct head {
        QWidget *group;
        QPushButton *button;
        const char *collapsed;
        const char *expanded;
    };
    const head heads[] = {
        {ui->yinyuegroup, ui->yinyue, ":res/listicon/1.41.png", ":res/listicon/1.42.png"},
        {ui->gushigroup, ui->gushi, ":res/listicon/1.51.png", ":res/listicon/1.52.png"},
        {ui->youxigroup, ui->youxi, ":res/listicon/1.61.png", ":res/listicon/1.62.png"},
        {ui->audiogroup, ui->yinpin, ":res/listicon/1.41.png", ":res/listicon/1.42.png"},
    };

    // The open group stays open: its head never collapses it.
    if (group->isVisibleTo(this))
        return;
    for (const head &h : heads) {
        const bool own = h.group == group;
        h.group->setVisible(own);
        h.button->setIcon(QIcon(QString::fromLatin1(own ? h.expanded : h.collapsed)));
    }
}

void Widget::on_yinyue_clicked()
{
    opengroup(ui->yinyuegroup);
}

void Widget::on_gushi_clicked()
{
    opengroup(ui->gushigroup);
}

void Widget::on_youxi_clicked()
{
    opengroup(ui->youxigroup);
}

void Widget::on_yinpin_clicked()
{
    opengroup(ui->audiogroup);
}

void Widget::on_min_clicked()
{
    showMinimized();
}

void Widget::on_max_clicked()
{
    // The close button: hides into the tray or quits, as "quitmode" says.
    closer->closebutton();
}

void Widget::on_setting_clicked()
{
    actionsetup();
}

void Widget::closeEvent(QCloseEvent *event)
{
    closer->systemclose();
    event->accept();
    // The last window is gone: the event loop ends and start-up finishes.
    QCoreApplication::quit();
}

void Widget::createActions()
{
    traymenu = new trayicon(this);
    traymenu->createActions();
    connect(traymenu, &trayicon::restorerequested, this, &Widget::actionrestore);
    connect(traymenu, &trayicon::settingsrequested, this, &Widget::actionsetup);
    connect(traymenu, &trayicon::portalrequested, this, &Widget::actionofficial);
    connect(traymenu, &trayicon::quitrequested, this, &Widget::quit);
}

void Widget::createTrayIcon()
{
    traymenu->createTrayIcon();
    connect(traymenu, &trayicon::activated, this, &Widget::iconActivated);
}

void Widget::iconActivated(QSystemTrayIcon::ActivationReason reason)
{
    // A single click; the context menu opens by itself.
    if (reason != QSystemTrayIcon::Trigger)
        return;
    activateWindow();
    showNormal();
}

void Widget::actionrestore()
{
    showNormal();
}

void Widget::actionofficial()
{
    traymenu->openportal(QUrl(endpoints::portalhost() + QLatin1Char('/')));
}

void Widget::actionsetup()
{
    setuppage page;
    page.loadsetting();
    page.exec();
    // The parent may have changed the rest time.
    if (rest)
        rest->loadrules();
}

void Widget::quit()
{
    closer->quit();
}

void Widget::paintEvent(QPaintEvent *)
{
    // The rounded mask cuts off the four corners of the frameless window.
    // Only a new size needs a new one.
    if (masksize != size()) {
        QBitmap shape(size());
        shape.fill(Qt::color0);
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::color1);
        painter.drawRoundedRect(shape.rect(), 5, 5, Qt::AbsoluteSize);
        painter.end();
        setMask(shape);
        masksize = size();
    }

    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect(), 5, 5, Qt::AbsoluteSize);
}
