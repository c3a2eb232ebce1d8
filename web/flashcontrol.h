#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QWidget>

#include <atomic>

class netpolicy;
class QWebEngineView;
class flashbridge;
class flashpage;
class movieload;

// Registers the URL scheme that serves the player page, Ruffle and the movie
// bytes, and keeps hidden pages' timers running (engine flags). Must run
// before the QApplication is constructed.
void registerflashscheme();

// The Flash control of the player page: a web view hosting the Ruffle player.
// Commands may be called from any thread (they are carried out on the GUI
// thread); the getters read a snapshot that the page keeps up to date, so the
// progress thread can poll them.
class flashcontrol : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString Movie READ movie WRITE setMovie)
    Q_PROPERTY(bool Loop READ loop WRITE setLoop)

public:
    explicit flashcontrol(QWidget *parent = nullptr);
    ~flashcontrol() override;

    // False when the player could not be made (Ruffle missing); every call
    // then does nothing and returns 0, false or an empty value.
    bool iscreated() const;

    // A resource-host URL, a local path (relative paths resolve against the
    // current folder) or a file: URL. Setting it replaces the playing movie;
    // an empty value unloads it.
    void setMovie(const QString &movie);
    QString movie() const;

    // Loop false halts the movie on its last frame.
    void setLoop(bool loop);
    bool loop() const;

    // 0 until the movie's frames can be queried, then 100.
    int PercentLoaded() const;
    int totalframes() const;
    // Counts from 0.
    int currentframe() const;
    bool isplaying() const;
    // True while nothing moves until the next command: the movie is paused,
    // has ended or has failed.
    bool ishalted() const;

    // 0..65500, as the audio volume; applied again after every load.
    void setvolumelevel(int level);
    int volumelevel() const;

    // True when the frame state comes from the movie itself rather than from
    // the playing time.
    bool hasrealframes() const;

    // Where the Ruffle files are looked for: SUNNYLEAF_RUFFLE_DIR, else
    // ruffle/ in the current folder, else ruffle/ beside the executable.
    // Empty when none of them holds the player.
    static QString ruffledirectory();

public slots:
    // Loads the player page and has it fetch and compile the player's core
    // out of sight, so the first movie starts as fast as later ones. Any
    // command loads the page too; this is for a moment when nothing waits.
    void preload();
    void play();
    void stop();
    // Counts from 0; out-of-range frames are clamped.
    void gotoframe(int frame);

signals:
    // After a new movie was set, once its frames can be queried (state 4).
    void OnReadyStateChange(int state);
    // The movie set last could not be fetched or read, or took the player
    // page's process down twice. Emitted from the event loop, so a receiver
    // may set another movie; not at all when one was set meanwhile.
    void moviefailed(const QString &movie);
    // The state the getters read has changed (any thread may be reading).
    void statechanged();
    // The player's core is compiled and waits for the first movie.
    void preloaded();

private:
    friend class flashbridge;
    struct snapshot
    {
        int serial = 0;
        bool loaded = false;
        bool failed = false;
        bool playing = false;
        bool halted = false;
        bool realframes = false;
        int total = 0;
        int current = 0;
    };

    void command(const char *name, const QVariantList &args = {});
    void sendcommand(const QString &script);
    void pagereport(const QVariantMap &state);
    void pageready();
    void loadpage();
    void restartpage();
    void markfailed(int serial);

    bool created = false;
    QWebEngineView *view = nullptr;
    flashpage *page = nullptr;
    flashbridge *bridge = nullptr;
    netpolicy *network = nullptr;
    movieload *current = nullptr;
    bool pageisready = false;
    bool pageloading = false;
    QStringList queued;
    bool readyemitted = false;
    bool failemitted = false;
    // The movie whose page's process died last, and how often in a row.
    int crashedserial = 0;
    int crashes = 0;

    mutable QMutex lock;
    snapshot state;
    QString moviesource;
    bool loopflag = true;
    std::atomic<int> volume{65500};
};
