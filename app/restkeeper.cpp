#include "app/restkeeper.h"

#include "app/restpage.h"
#include "app/settingsstore.h"
#include "library/database.h"
#include "library/restpin.h"
#include "library/userlibrary.h"
#include "playback/playercontroller.h"

#include <QLoggingCategory>
#include <QTimer>
#include <QWidget>

namespace {
Q_LOGGING_CATEGORY(lcrest, "sunnyleaf.rest", QtWarningMsg)
}

restkeeper::restkeeper(QWidget *window, QWidget *titlebar, playercontroller *player, restcounter::clock clock)
    : QObject(window)
    , window(window)
    , player(player)
    , count(std::move(clock))
    , cover(new restpage(window, titlebar))
    , ticker(new QTimer(this))
{
    connect(ticker, &QTimer::timeout, this, &restkeeper::update);
    connect(cover, &restpage::pinentered, this, &restkeeper::pinentered);
    connect(player, &playercontroller::playingchanged, this, [this](bool playing) {
        count.setplaying(playing);
        apply();
    });
}

restkeeper::~restkeeper()
{
    // A write not begun is dropped; one under way ends first.
    for (offthread::handle &write : writes) {
        write.drop();
        write.wait();
    }
}

void restkeeper::start()
{
    loadrules();
    const userlibrary::storedplay stored = userlibrary::readplaytime();
    if (stored.damaged) {
        // As a start does with a damaged file: kept aside, and the day at zero.
        userlibrary::replacedamaged(stored.fault);
    }
    count.restore(stored.day);
    count.setplaying(player->isplaying());
    update();
    ticker->start(tickms);
}

void restkeeper::loadrules()
{
    const restsettings settings = readrest();
    pinhash = settings.pin;
    count.setrules(settings.rules);
    apply();
}

bool restkeeper::resting() const
{
    return count.locked() != restcounter::lock::none;
}

void restkeeper::update()
{
    // A window hidden into the tray or minimised is not seen: no play counts.
    count.setvisible(window->isVisible() && !window->isMinimized());
    count.update();
    apply();
    sincesave += tickms;
    if (sincesave >= savems)
        savelater();
}

void restkeeper::apply()
{
    const restcounter::lock now = count.locked();
    if (now != restcounter::lock::none) {
        // Locked first, so nothing plays behind the page.
        player->setlocked(true);
        const bool pinset = restpin::isset(pinhash);
        if (cover->isHidden() || cover->kind() != now || cover->pinshown() != pinset)
            cover->showlock(now, count.secondsleft(), pinset);
        else
            cover->setleft(count.secondsleft());
    } else if (!cover->isHidden()) {
        cover->hide();
        player->setlocked(false);
    }
    if (now != lastlock) {
        qCInfo(lcrest) << "rest lock" << int(lastlock) << "->" << int(now) << "played today"
                       << count.playedseconds() << "s";
        lastlock = now;
        // A restart finds the lock as it was.
        savelater();
    }
}

void restkeeper::pinentered(const QString &pin, bool more)
{
    // A tenth of a second of hashing: off the window's thread.
    offthread::run(
        this, [pin, stored = pinhash] { return restpin::verify(pin, stored); },
        [this, more](bool right) {
            if (!right) {
                ++wrongpins;
                cover->wrongpin(wrongpins % wrongsbeforewait == 0 ? waitseconds : 0);
                return;
            }
            wrongpins = 0;
            if (count.locked() == restcounter::lock::none)
                return;
            if (more)
                count.allow(moreminutes);
            else
                count.endlock();
            apply();
            savelater();
        });
}

bool restkeeper::active() const
{
    const restrules rules = count.rules();
    return rules.dailyminutes > 0 || (rules.breakevery > 0 && rules.breakminutes > 0);
}

void restkeeper::savelater()
{
    sincesave = 0;
    // With no rule on there is nothing a restart would have to find.
    if (!active())
        return;
    const playday day = count.state();
    writes.removeIf([](const offthread::handle &write) { return write.finished(); });
    writes.append(writer.run(
        this, [day] { return userlibrary::saveplaytime(day, database::ownconnection(QStringLiteral("playtime"))); },
        [](bool) {}));
}

void restkeeper::save()
{
    for (offthread::handle &write : writes) {
        write.drop();
        write.wait();
    }
    writes.clear();
    count.update();
    sincesave = 0;
    if (!active())
        return;
    userlibrary::saveplaytime(count.state(), database::defaultconnection());
}
