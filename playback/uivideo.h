#pragma once

#include "library/contentitem.h"
#include "library/playlisttable.h"
#include "playback/playercontroller.h"

#include <QWidget>

#include <atomic>
#include <memory>

class QAudioOutput;
class QFrame;
class QLabel;
class QListView;
class QModelIndex;
class QMediaPlayer;
class QMenu;
class QSlider;
class QStackedWidget;
class browserview;
class flashcontrol;
class panelframe;
class playlistmodel;
class threadslider;

namespace Ui {
class uivideo;
}

// The player page: the Flash control (with the loading page behind it), the
// playlist shared by Flash and audio items, the control panel and the audio
// player. What plays is the player controller's business: the page offers it
// the rows and the two players, asks through its signals and shows what the
// controller reports.
class uivideo : public QWidget, public playlistrows
{
    Q_OBJECT

public:
    explicit uivideo(QWidget *parent = nullptr);
    ~uivideo() override;

    // The form's parts the main window works with.
    QListView *playlistwidget() const;
    playlistmodel *listmodel() const;
    QFrame *playlistframe() const;
    panelframe *controlpanel() const;
    QLabel *timelabel() const;
    // The page's own stack: the Flash control, or the loading page while an
    // advertisement counts down.
    QStackedWidget *pagestack() const;

    // What the tests look at: the Flash control, the loading page, the
    // countdown and now-playing lines, and the audio player with its seek
    // slider and output.
    flashcontrol *flash() const;
    browserview *loadingview() const;
    QLabel *countdownlabel() const;
    QLabel *nowplaying() const;
    QSlider *seekslider() const;
    QMediaPlayer *mediaobject() const;
    QAudioOutput *audiooutput() const;

    // The Flash control's events pass `filter` first.
    void filterflashevents(QObject *filter);
    // The progress thread follows the Flash control's frames and reads
    // whether a track plays; its time and slider position come here.
    void followprogress(threadslider *thread);
    // An advertisement counts down: the stage shows the portal's loading
    // page, with the countdown line reading `label` until it is hidden again.
    void showcountdown(const QString &label);
    void setcountdowntext(const QString &label);
    void hidecountdown();
    // Stops the track and lets go of its source (the program is ending).
    void stopaudio();

    // The playlist becomes `rows`, row `current` current and selected (-1:
    // none).
    void setrows(playlisttable rows, int current);
    // When the playlist is just the one row keyed `key` and `rows` hold that
    // key, the playlist becomes `rows` with the last row of that key current,
    // and true comes back. Otherwise nothing changes.
    bool fillaround(playlisttable rows, const QString &key);
    // The same with that row found already: `at`, the last row keyed `key`.
    bool fillaround(playlisttable rows, const QString &key, qsizetype at);

    // The key (what's-this text) of the current row; empty when none.
    QString currentkey() const;

    // Whether an audio track is playing; safe from any thread.
    bool audioplaying() const;

    // The two players as the controller drives them.
    moviebackend *movieplayer() const;
    audiobackend *audioplayer() const;

    // playlistrows
    int count() const override;
    int current() const override;
    void setcurrent(int row) override;
    bool hasselection() const override;
    QString key(int row) const override;
    QString name(int row) const override;
    bool isuserfile(int row) const override;
    playmode mode() const override;

    // The placeholder movie shown while audio plays.
    static QString placeholdermovie();

signals:
    // Requests to the player controller, connected directly.
    void playrequested();
    void pauserequested();
    void adplayrequested(playrequest request);
    void trackended();
    // The audio player cannot play the track.
    void trackfailed();
    void fullscreenrequested();
    // The Flash control's movie could not be played; its ready state changed.
    void moviefailed();
    void moviestatechanged(int state);

public slots:
    // Loads the player's page and core out of sight, so the first movie
    // starts like a later one.
    void preloadplayer();
    // Transport buttons, time, progress slider and mode button; off for games.
    void setcontrolsenabled(bool enabled);
    // The favourite button's look for the item that starts.
    void showcollectlook(bool collected);
    // Play look: `play` pressed, `pause` released; the pause look the reverse.
    void showplaylook();
    void showpauselook();
    // Flash mode shows the progress slider, audio mode the seek slider and
    // the track's name across the top.
    void showflashmode();
    void showaudiomode(const QString &name);
    // A countdown runs before row `name` starts: a shown now-playing line
    // names that row, not the one paused.
    void showcoming(const QString &name);
    // Nothing plays: pause look, progress and time at their start.
    void showstopped();

    void on_playlistbutton_clicked();
    void on_fullscreen_clicked();
    void on_volslider_valueChanged(int value);
    void on_statemenu_clicked();
    void stateseta();
    void statesetb();
    void statesetc();
    void statesetd();
    void on_play_clicked();
    void on_pause_clicked();
    void on_previous_clicked();
    void on_next_clicked();
    void itemplay();
    void updateTime();
    void playfinish();
    void on_close_clicked();
    void on_minus_clicked();
    void on_clean_clicked();
    void on_listWidget_doubleClicked(const QModelIndex &index);
    void on_listWidget_customContextMenuRequested(const QPoint &pos);
    void sliderchange(int tick);
    void on_collect_clicked();
    void on_pushButton_5_clicked();

    // The keys' part of the transport: play or pause as the buttons show it,
    // a seek in the movie or the track, the volume by `step` of 100.
    void togglepause();
    void seekby(int seconds);
    void stepvolume(int step);

public:
    // The buttons show the play look (something plays or is about to).
    bool showsplaying() const { return playinglook; }
    // The volume slider (0..100).
    QSlider *volumeslider() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The current row waits for the layout to reach it to be scrolled to.
    bool scrollpending = false;
    // The now-playing line across the top of the stage, clear of the
    // playlist panel beside it.
    void placenowplaying();
    void setmodeimage(const QString &image);
    // The time line, also read out as the progress sliders' description.
    void showtime(const QString &text);
    void nameforaccess();

    Ui::uivideo *ui;
    flashcontrol *control = nullptr;
    browserview *loadingpage = nullptr;
    playmode chosenmode = playmode::listloop;
    bool playinglook = false;
    QMenu *modemenu = nullptr;
    QMenu *listmenu = nullptr;
    QLabel *countdownline = nullptr;
    QLabel *nowplayingline = nullptr;
    QSlider *trackslider = nullptr;
    QMediaPlayer *media = nullptr;
    QAudioOutput *output = nullptr;
    std::atomic<bool> audiostate{false};
    playlistmodel *rowsmodel = nullptr;
    std::unique_ptr<moviebackend> movieport;
    std::unique_ptr<audiobackend> audioport;
};
