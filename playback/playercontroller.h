#pragma once

#include "library/itemkind.h"
#include "playback/playorder.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QTimer;

// The Flash control as the player needs it.
class moviebackend
{
public:
    virtual ~moviebackend() = default;
    virtual void setmovie(const QString &source) = 0;
    virtual void setloop(bool loop) = 0;
    virtual void play() = 0;
    virtual void stop() = 0;
};

// The audio player as the player needs it.
class audiobackend
{
public:
    virtual ~audiobackend() = default;
    // Sets the track and plays it.
    virtual void start(const QString &address) = 0;
    virtual void resume() = 0;
    virtual void pause() = 0;
    // Stops and forgets the track.
    virtual void halt() = 0;
};

// The playlist rows and the play mode, owned by the player page.
class playlistrows
{
public:
    virtual ~playlistrows() = default;
    virtual int count() const = 0;
    // -1 when none.
    virtual int current() const = 0;
    // Makes `row` current and selected.
    virtual void setcurrent(int row) = 0;
    virtual bool hasselection() const = 0;
    virtual QString key(int row) const = 0;
    virtual QString name(int row) const = 0;
    // Whether the row is a file the user gave (keyed by its file: URL);
    // every other row is a catalogue row.
    virtual bool isuserfile(int row) const = 0;
    virtual playmode mode() const = 0;
};

// What a play request starts once its countdown is over: the current row,
// the selected one, or the row before or after it by the play mode. The
// numbers are those of the window's adplay(int).
enum class playrequest { current = 0, selected = 1, previous = 2, next = 3 };

// What the catalogue and the user library say about a row's key.
struct itemfacts
{
    // Catalogue kind, none for a key the catalogue does not hold: tracks
    // play as audio, games without the transport; anything else is a movie.
    std::function<std::optional<itemkind>(const QString &key)> kind;
    std::function<bool(const QString &key)> collected;
    // The downloaded copy's path, empty when there is none that can play.
    std::function<QString(const QString &key)> downloaded;
    std::function<bool(const QString &path)> fileexists;
    // The facts of the catalogue and the user library on disk.
    static itemfacts library();
};

// Starts playlist rows, moves through them by the play mode, runs the
// advertisement countdown in front of a start and decides what an item's end
// does. Every start gets a serial; an end counts only for the item that is
// current, and only once. Owns no widgets: the page follows its signals.
class playercontroller : public QObject
{
    Q_OBJECT

public:
    // Where an item's end was seen.
    enum class endsource { movie, audio };
    enum class startkind { play, next, previous, selected };

    playercontroller(moviebackend *movie, audiobackend *audio, playlistrows *rows, itemfacts facts,
                     QObject *parent = nullptr);

    // Addresses: the resource host (no trailing slash) and the placeholder movie.
    void setresourcehost(const QString &host);
    void setplaceholder(const QString &movie);
    // Whether a countdown runs before a requested start.
    void setadvertisements(bool enabled);
    bool advertisements() const;
    // Whether the hosts are known to be down: a start plays a downloaded
    // copy at once, without a countdown, and a row without one is not
    // asked of a host (needsnetwork). A countdown under way ends at once.
    void setoffline(bool offline);
    bool offline() const;

    // The serial of the item that is current; 0 before the first start.
    int currentserial() const;
    bool currentisaudio() const;
    // The countdown's remaining steps and whether it is running.
    int countdownleft() const;
    bool countingdown() const;

    // While locked (the rest page shows) nothing starts, resumes or moves
    // through the list by any road; locking pauses what plays and ends a
    // countdown under way.
    void setlocked(bool locked);
    bool islocked() const { return locked; }
    // Whether an item plays now (started or resumed, not paused or stopped).
    bool isplaying() const { return playing; }

public slots:
    void play();
    void playnext();
    void playprevious();
    void playselected();
    // Through the countdown.
    void adplay(playrequest request);
    // One step of the countdown (its timer's timeout).
    void adtimer();
    // The play button: starts a restored playlist, else resumes.
    void resume();
    void pause();
    // The Flash control is ready with a movie: the progress thread follows
    // the current item.
    void movieready();
    // Item `serial` reached its end.
    void itemended(int serial, playercontroller::endsource from);
    // The audio player reached the end of the current track.
    void audioended();
    // The same, as the media player reports it: from inside its own signal,
    // where setting the next track's source can wait for ever on the
    // pipeline's lock. The end counts for the track current now; what it
    // starts starts from the event loop.
    void trackended();
    // The movie set last could not be played, or the track could not: the
    // item stops where the user can see it (a failing placeholder under a
    // track changes nothing).
    void moviefailed();
    void audiofailed();

signals:
    // The player page is to be shown, and its control panel.
    void showplayer();
    void showpanel();
    void collectlook(bool collected);
    // Transport buttons, time, slider and mode button.
    void controlsenabled(bool enabled);
    // Flash mode: progress slider, no now-playing line.
    void flashmode();
    // Audio mode with the track's name.
    void audiomode(const QString &name);
    void playlook();
    void pauselook();
    // Nothing plays: pause look, progress at 0, the placeholder on the stage.
    void stopped();
    // The progress thread is to follow item `serial`; 0: none (a track, or
    // nothing, is current).
    void followmovie(int serial);
    // A local file of the playlist is gone.
    void missingfile(const QString &path);
    // A catalogue row whose address was refused (it named another host or a
    // local file, ...): nothing was requested and nothing plays.
    void unavailable(const QString &name);
    // The hosts are down and the row has no downloaded copy: nothing plays.
    void needsnetwork(const QString &name);
    // Countdown: shown with its first label, each further label, hidden.
    void countdownstarted(const QString &label);
    void countdownlabel(const QString &label);
    void countdownended();
    // A request waits for its countdown: the name of the row it will start.
    void coming(const QString &name);
    // An item began or ceased to play.
    void playingchanged(bool playing);

private:
    void startrow(int row, startkind kind);
    void startcurrent(startkind kind);
    // From the downloaded copy `copy`, or from the host when it is empty.
    void startaudio(int row, startkind kind, const QString &copy);
    void startmovie(const QString &source, startkind kind);
    void refuse(int row, const QString &why);
    // Whether the row plays without a host: the user's file or a downloaded copy.
    bool playslocally(int row) const;
    // Offline, an item's end: the next row by the play mode that plays
    // without a host, or a stop.
    void playonfromhere(int from);
    void stop();
    void setplaying(bool now);

    moviebackend *movie;
    audiobackend *audio;
    playlistrows *rows;
    itemfacts facts;
    QString resourcehost;
    QString placeholder;
    QTimer *countdowntimer;
    int countdown = 0;
    playrequest pendingplay = playrequest::current;
    // The row a previous or next request moves to, chosen when it is made so
    // that the row named is the row started (and random mode picks once);
    // its key tells whether the playlist still holds it at the start.
    int pendingrow = -1;
    QString pendingkey;
    bool adenabled = false;
    bool hostsdown = false;

    int serial = 0;
    // The last serial whose end was acted on.
    int endedserial = 0;
    bool audioitem = false;
    // A start is under way: the play look it ends with must not ask for
    // another start.
    bool starting = false;
    bool locked = false;
    bool playing = false;
};
