#pragma once

#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class flashcontrol;
class framesource;

// Follows the Flash movie's progress: wakes on the movie-loaded event, polls
// the movie's frames and reports back to the player page through signals
// that are queued to the GUI thread (the receivers live there).
class threadslider : public QThread
{
    Q_OBJECT

public:
    explicit threadslider(QObject *parent = nullptr);
    ~threadslider() override;

    // The movie to follow; may be called while the thread runs. Until one is
    // set, a wake-up finds nothing loaded.
    void setflash(flashcontrol *control);
    void setsource(std::shared_ptr<framesource> source);

    // Whether an audio track is playing; must be safe to call from this
    // thread. While one plays, the movie is only the placeholder: a wake-up
    // halts it and goes back to waiting.
    void setaudioprobe(std::function<bool()> probe);

    // Pause between two polls of a loaded movie (500 ms by default).
    void setpollinterval(std::chrono::milliseconds interval);

    // Ends the loop and waits for the thread.
    void finish();

    // Item `serial` has a movie in the control: remembered, then the
    // movie-loaded event wakes the thread; 0 follows nothing. Safe from any
    // thread.
    void followitem(int serial);

    // The movie's state may have changed: a thread waiting on a halted movie
    // reads it again. Safe from any thread.
    void wake();

signals:
    // The movie of item `serial` has ended.
    void click(int serial);
    void changeslider(int permille);
    // "mm:ss/mm:ss" for the player's time label.
    void changetime(const QString &text);

protected:
    void run() override;

private:
    std::shared_ptr<framesource> currentsource() const;
    bool audioisplaying() const;
    // Sleeps, unless finish() is called meanwhile; false when finishing.
    bool pause(std::chrono::milliseconds duration);
    // One movie from its wake-up to its end; false when finishing.
    bool follow();
    // Whether `serial` is still the item to follow.
    bool stillcurrent(int serial) const;
    // Waits until wake() or followitem() come after `seen` was read from
    // `changes`; false when finishing.
    bool waitchange(unsigned seen);

    std::atomic<bool> stopping{false};
    std::atomic<std::chrono::milliseconds::rep> pollinterval{500};
    std::atomic<int> item{0};
    // Counts wake() and followitem() calls.
    std::atomic<unsigned> changes{0};
    mutable std::mutex mutex;
    std::condition_variable stopcondition;
    std::shared_ptr<framesource> source;
    std::function<bool()> audioprobe;
};
