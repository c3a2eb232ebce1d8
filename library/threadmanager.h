#pragma once

#include <QThread>

#include <atomic>
#include <functional>

class downloadboard;

// The download scheduler: wakes on the download-wake event and starts the
// waiting tasks of the board in order, at least 100 ms apart, each holding one
// of the ten download slots. Every start runs on the GUI thread.
class threadmanager : public QThread
{
    Q_OBJECT

public:
    explicit threadmanager(downloadboard *board, QObject *parent = nullptr);
    ~threadmanager() override;

    // Ends the loop and waits for the thread; also while it waits for a slot.
    void finish();

    // Tests: called on the scheduler thread each time a pass found no waiting
    // task and gave its slot back, just before it waits again.
    void setidlehook(std::function<void()> hook) { idlehook = std::move(hook); }

signals:
    void click();

protected:
    void run() override;

private:
    downloadboard *board = nullptr;
    std::atomic<bool> stopping{false};
    std::function<void()> idlehook;
};
