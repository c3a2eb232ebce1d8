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

    Ui::uivideo *ui;

    // The form's parts the main window works with.
    QListView *playlistwidget() const;
    playlistmodel *listmodel() const;
    QFrame *playlistframe() const;
    panelframe *controlpanel() const;
    QLabel *timelabel() const;
    // The page's own stack: 0 the Flash control, 1 the loading page.
    QStackedWidget *pagestack() const;

    flashcontrol *flash = nullptr;
    browserview *loadingview = nullptr;
    playmode chosenmode = playmode::listloop;
    QMenu *modemenu = nullptr;
    QMenu *listmenu = nullptr;
    QLabel *countdownlabel = nullptr;
    QLabel *nowplaying = nullptr;
    QSlider *seekslider = nullptr;
    QMediaPlayer *mediaobject = nullptr;
    QAudioOutput *audiooutput = nullptr;

    // The playlist becomes `rows`, row `current` current and selected (-1:
    // none).
    void setrows(playlisttable rows, int current);
    // When the playlist is just the one row keyed `key` and `rows` hold that
    // key, the playlist becomes `rows` with the last row of that key current,
    // and true comes back. Otherwise nothing changes.
    bool fillaround(playlisttable rows, const QString &key);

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

public slots:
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

protected:
    void keyReleaseEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The now-playing line across the top of the stage, clear of the
    // playlist panel beside it.
    void placenowplaying();
    void setmodeimage(const QString &image);
    std::atomic<bool> audiostate{false};
    playlistmodel *rowsmodel = nullptr;
    std::unique_ptr<moviebackend> movieport;
    std::unique_ptr<audiobackend> audioport;
};
