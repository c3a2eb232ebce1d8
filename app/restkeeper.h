#pragma once

#include "library/restcounter.h"
#include "platform/offthread.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QTimer;
class QWidget;
class playercontroller;
class restpage;

// The rest time of the window: counts play (the player's state, the window
// seen or not) once a second, keeps the day in userinfo.db (at least once a
// minute, at every change of the lock, and at quit), and while a break or the
// day's end lasts shows the rest page and holds the player locked. The
// parent's PIN ends the lock early or adds a quarter of an hour.
class restkeeper : public QObject
{
    Q_OBJECT

public:
    restkeeper(QWidget *window, QWidget *titlebar, playercontroller *player,
               restcounter::clock clock = restcounter::clock::system());
    ~restkeeper() override;

    // The rules from the settings, the day from the store, the lock at once
    // (a restart the same day shows the page before anything plays), then a
    // count every second.
    void start();
    // The settings may have changed (the settings dialog closed).
    void loadrules();
    // Writes the day now, on this thread, after any write under way (quit).
    void save();

    restcounter &counter() { return count; }
    restpage *page() const { return cover; }
    bool resting() const;

    static constexpr int tickms = 1000;
    static constexpr int savems = 60 * 1000;
    static constexpr int moreminutes = 15;
    // Every third wrong PIN in a row holds the next try back this long.
    static constexpr int wrongsbeforewait = 3;
    static constexpr int waitseconds = 30;

public slots:
    // Counts up to now and shows or lifts the lock.
    void update();
    // The parent's PIN from the page.
    void pinentered(const QString &pin, bool more);

private:
    void apply();
    // Some rule is on.
    bool active() const;
    void savelater();

    QWidget *window;
    playercontroller *player;
    restcounter count;
    restpage *cover;
    QTimer *ticker;
    QString pinhash;
    qint64 sincesave = 0;
    int wrongpins = 0;
    restcounter::lock lastlock = restcounter::lock::none;
    offthread::pool writer{QStringLiteral("playtime"), 1};
    QList<offthread::handle> writes;
};
