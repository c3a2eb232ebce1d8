#pragma once

#include "catalogue/catalogue.h"
#include "catalogue/tilehost.h"
#include "platform/offthread.h"
#include "update/threadupdatewidget.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QSystemTrayIcon>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class browserview;
class catalogueloader;
class playlistsaver;
class closeflow;
class keycontrol;
class griditemarea;
class playercontroller;
class popupdialog;
class restkeeper;
class reachability;
class searchbar;
class threadmanager;
class threadslider;
class trayicon;
class uiaudio;
class uidown;
class uilocal;
class uisearch;
class uivideo;

QT_BEGIN_NAMESPACE
namespace Ui { class Widget; }
QT_END_NAMESPACE

// How switchpage() shows a page of the main page stack.
enum class pagemode {
    category = 0,      // a category page with fresh thumbnails and marks
    favourites = 1,    // the favourites read afresh, or their empty picture
    downloads = 2,     // the downloads, or their empty picture
    search = 3,        // the search results
    featured = 4,      // the featured page
    player = 5,        // the player
    albumcategory = 6, // a category page of albums: fresh thumbnails only
};

// The program's one main window: frameless, with its own title and tool bars,
// the category list on the left and the page stack on the right. It builds the
// category pages from the catalogue and is what the tiles talk to.
class Widget : public QWidget, public tilehost
{
    Q_OBJECT

public:
    explicit Widget(QWidget *parent = nullptr);
    ~Widget() override;

    // The parts others reach: start-up, the tests.
    uivideo *playerpage() const { return video; }
    playercontroller *controller() const { return player; }
    uiaudio *audioplayer() const { return audio; }
    threadslider *progressthread() const { return sliderthread; }
    QStackedWidget *mainpages() const { return mainstack; }
    QStackedWidget *categorypagestack() const { return categorystack; }
    browserview *featuredview() const { return softview; }
    browserview *advertview() const { return adwid; }
    uisearch *favouritespage() const { return favourites; }
    uisearch *searchresultspage() const { return searchresults; }
    QScrollArea *favouritesarea() const { return collectarea; }
    QScrollArea *searchresultsarea() const { return searcharea; }
    QWidget *downloadscontent() const { return downcontent; }
    uidown *downloadspage() const { return downloadsui; }
    QWidget *footbar() const { return foot; }
    QLineEdit *searchfield() const;
    keycontrol *keys() const { return keyboard; }
    // What tells the client its hosts are down or back, and the page the
    // featured page gives way to meanwhile.
    reachability *hostreach() const { return reach; }
    uilocal *offlinefeaturedpage() const { return localsoft; }
    QLabel *offlinebanner() const;
    // Tool key -> tool button; category key -> the entry with the selection look.
    const QMap<QString, QPushButton *> &toolbuttons() const { return toolmap; }
    const QMap<QString, QWidget *> &categoryentries() const { return categorymap; }
    // Whether the maximise toggle fills the desktop now, and the geometry it
    // returns to.
    bool fillsdesktop() const { return filled; }
    QRect geometrybeforefill() const { return restoregeometry; }
    // The side advertisement is hidden for good (it could not be reached).
    bool advertisementgone() const { return adgone; }
    // Whether an update check is under way, and its dialog.
    bool updaterunning() const { return updatebusy; }
    threadupdatewidget *updatedialog() const { return updater; }
    void hideadvertisement();

    // Creates and starts the scheduler thread; the window stops it on close.
    void startscheduler();

    void clearcategorymarks();
    void resettoolbuttons();

    // Shows a page of the main page stack by `mode`; `index` is the category
    // page for the category modes (shownpageindex keeps the one shown).
    void switchpage(int index, pagemode mode);
    void switchfullscreen();
    bool isfullscreenmode() const;

    // Plays a local SWF file as the only playlist entry (a file given on the
    // command line or handed over by a later launch).
    void playlocalfile(const QString &path);
    // A later launch handed over its argument: come to the front and play
    // it; an empty one only brings the window back.
    void receivehandoff(const QByteArray &argument);
    // Out of the tray or the task bar (or from behind other windows) into
    // view and to the front.
    void bringback();
    // playlocalfile for a path from outside (the command line, a later
    // launch): anything but a readable regular file is refused with the
    // message dialog, and the player is left as it was.
    void playgivenfile(const QString &path);

    // Sends the first probe of the hosts and has every request report to
    // it; the start does not wait for the answer.
    void startreachability();
    // The hosts are down (or back): the foot says so, tiles of items not
    // downloaded fade, the featured page gives way to the downloads, and a
    // downloaded item plays without a countdown.
    void setoffline(bool offline);

    // Creates the progress thread, wires it to the player page and starts it.
    void startprogressthread();

    // Writes the playlist to the user library (at close and quit).
    void saveplaylist();

    // The notification-area icon with its menu, and what closing and quitting
    // do (tests replace its question and its end of the process).
    trayicon *tray() const { return traymenu; }
    closeflow *closing() const { return closer.get(); }
    // The daily limit and breaks, with the page that covers the window.
    restkeeper *resttime() const { return rest; }

    // Every category page has its first page (they are read after the
    // window is built); categoriesloaded() follows once.
    bool categoriesready() const { return categoriesdone; }
    // The saved playlist has been read (and shown, unless the list changed
    // before it came).
    bool playlistrestored() const;

    // tilehost
    void setplaylist(const QList<playlistentry> &rows, int current) override;
    void appendtoplaylist(const QString &name, const QString &key) override;
    mainpage shownmainpage() const override;
    void showmainpage(mainpage page) override;
    void queuecategory(int dir, const QString &url) override;
    QList<griditemarea *> categorypages() const override;
    griditemarea *currentcategorypage() const override;
    int pageindexof(const QString &key) const override;
    void showpage(int index) override;
    void closeplaylistpanel() override;
    void tellunavailable(const QString &name) override;
    downloadqueue *downloads() override;
    bool offline() const override;
    void tellneedsnetwork(const QString &name) override;

protected:
    // A close request from outside the program's own buttons.
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

public slots:
    void on_yinyue_clicked();
    void on_gushi_clicked();
    void on_youxi_clicked();
    void on_jinpinbutton_clicked();
    void on_shoucangbutton_clicked();
    void on_xiazaibutton_clicked();
    void on_tongyaobutton_clicked();
    void on_yingwenbutton_clicked();
    void on_dongmanbutton_clicked();
    void on_liuxinbutton_clicked();
    void on_tonghuabutton_clicked();
    void on_yuyanbutton_clicked();
    void on_shuiqianbutton_clicked();
    void on_chengyubutton_clicked();
    void on_yizhibutton_clicked();
    void on_huanzhuangbutton_clicked();
    void on_tiansebutton_clicked();
    void on_shizibutton_clicked();
    void on_zhaochabutton_clicked();
    void on_toolplay_clicked();
    void on_toolpage_clicked();
    void on_toolyinyue_clicked();
    void on_toolgushi_clicked();
    void on_toolzhishi_clicked();
    void on_toolyouxi_clicked();
    void on_toolxiazai_clicked();
    void on_min_clicked();
    void on_normal_clicked();
    void on_max_clicked();
    void on_setting_clicked();
    void iconActivated(QSystemTrayIcon::ActivationReason reason);
    void actionrestore();
    void actionofficial();
    void actionsetup();
    void quit();
    void createTrayIcon();
    void createActions();
    void adtitlechange(const QString &title);
    void gotoaudiolayer(const QString &items, const QString &image) override;
    void play(int row) override;
    void playnext();
    void playprevious();
    void playselected();
    // The Flash control's ready state changed: the progress thread follows.
    void test(int state);
    void adplay(int row) override;
    void adtimer();
    void startupupdate();
    void on_update_clicked();
    void on_sunnyleafbutton_clicked();
    void on_hanguobutton_clicked();
    void on_yinpin_clicked();
    void on_daquanbutton_clicked();
    void on_eryuebutton_clicked();
    void on_ershibutton_clicked();
    void refreshpage() override;
    void on_searchedit_textEdited(const QString &text);
    void on_searchedit_textChanged(const QString &text);
    void on_searchbutton_clicked();
    void on_searchedit_returnPressed();
    void setsearchedit(const QString &name);

signals:
    void categoriesloaded();

private:
    Ui::Widget *ui;
    QWidget *foot = nullptr;
    QList<griditemarea *> pagelist;

    // Category key -> the list entry that carries the selection look: the
    // group-head buttons for the four groups, the head widgets otherwise.
    QMap<QString, QWidget *> categorymap;
    // Tool key -> tool button.
    QMap<QString, QPushButton *> toolmap;
    // Page key ("tongyaohead") -> position in the category page stack.
    QMap<QString, int> pagemap;
    // Reads the pages' first pages and the category play lists off this
    // thread; the play list request whose answer is awaited, with its item.
    catalogueloader *loader = nullptr;
    quint64 awaitedplaylist = 0;
    QString awaitedurl;
    bool categoriesdone = false;
    void buildcategorypages();
    QList<directoryentry> pendingentries;
    bool summariesstarted = false;
    // The start-up's press on an album tile fills the album page without
    // showing it.
    bool fillingalbum = false;
    void startsummaries();
    // The saved playlist, read off this thread at start-up.
    offthread::handle restorer;
    bool restoring = false;
    bool playlisttouched = false;
    // The list shown is the one userinfo.db holds (read or written since
    // the last change).
    bool playlistsaved = false;
    // Writes the list as it changes, off this thread; the timer gathers the
    // changes of one pass of the event loop into one save.
    playlistsaver *saver = nullptr;
    QTimer *savetimer = nullptr;
    void handplaylistover();
    void restoreplaylist();
    void startrestore();

    threadslider *sliderthread = nullptr;
    threadmanager *managerthread = nullptr;

    QStackedWidget *categorystack = nullptr;
    QStackedWidget *mainstack = nullptr;
    uivideo *video = nullptr;
    browserview *softview = nullptr;
    browserview *adwid = nullptr;
    QScrollArea *collectarea = nullptr;
    QScrollArea *downarea = nullptr;
    QScrollArea *searcharea = nullptr;
    // What the favourites, downloads and search pages show; their
    // contents come with those pages.
    QWidget *collectcontent = nullptr;
    QWidget *downcontent = nullptr;
    QWidget *searchcontent = nullptr;
    // The favourites page and the search results page.
    uisearch *favourites = nullptr;
    uisearch *searchresults = nullptr;
    uidown *downloadsui = nullptr;
    searchbar *searching = nullptr;
    uiaudio *audio = nullptr;
    reachability *reach = nullptr;
    bool hostsdown = false;
    // The start-up's update check came while offline: it runs once a host
    // answers.
    bool updatewhenonline = false;
    // The featured page's stand-in while offline.
    uilocal *localsoft = nullptr;
    // Starts, moves through and ends the playlist's items, with the
    // advertisement countdown in front of a start.
    playercontroller *player = nullptr;

    // The geometry the maximise toggle returns to, and whether it is filling
    // the desktop now.
    QRect restoregeometry;
    bool filled = false;
    // The side advertisement could not be reached and stays hidden.
    bool adgone = false;

    // The download tasks tiles queue into: the downloads page.
    downloadqueue *downloadtasks = nullptr;

    // An update dialog is running its check and catalogue step; the update
    // button does nothing meanwhile.
    bool updatebusy = false;
    // The latest update dialog; it may still be offering a program.
    QPointer<threadupdatewidget> updater;
    // Starts an update dialog, shown or hidden, whose check runs after `delayms`.
    void beginupdate(bool visible, int delayms);
    // Creates the player controller and connects it with the player page.
    void wireplayer();

    static QString toolstyle(const QString &toolkey, bool selected);
    void opengroup(QWidget *group);
    // The common recipe of the category list entries.
    void navigate(const QString &tool, QWidget *group, const QString &key, int index, pagemode mode);
    void opencategory(const QString &tool, QWidget *group, const QString &key, pagemode mode);
    QScrollArea *makescrollarea(const QString &name, const QString &style, QWidget **content);

    trayicon *traymenu = nullptr;
    keycontrol *keyboard = nullptr;
    std::unique_ptr<closeflow> closer;
    restkeeper *rest = nullptr;

    QSize masksize;
    // The one refusal on screen; later refusals bring it back to the front.
    QPointer<popupdialog> refusal;
    // The message dialog over the window, window-modal, deleted once closed.
    void tell(const QString &text);
};
