#pragma once

#include <QThread>

#include <atomic>

// Follows the Flash movie's progress: wakes on the movie-loaded event and
// reports back to the player page through queued signals.
class threadslider : public QThread
{
    Q_OBJECT

public:
    explicit threadslider(QObject *parent = nullptr);
    ~threadslider() override;

    // Ends the loop and waits for the thread.
    void finish();

signals:
    void click();
    void changeslider(int permille);

protected:
    void run() override;

private:
    std::atomic<bool> stopping{false};
};
