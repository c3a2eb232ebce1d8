#pragma once

#include <QThread>

#include <atomic>

// The download scheduler: wakes on the download-wake event and starts queued
// download tasks one after another, each holding a download slot.
class threadmanager : public QThread
{
    Q_OBJECT

public:
    explicit threadmanager(QObject *parent = nullptr);
    ~threadmanager() override;

    // Ends the loop and waits for the thread.
    void finish();

protected:
    void run() override;

private:
    std::atomic<bool> stopping{false};
};
