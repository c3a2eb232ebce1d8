#include "playback/playercontroller.h"

#include "catalogue/catalogue.h"
#include "library/localcopy.h"
#include "library/userlibrary.h"
#include "net/rowurl.h"
#include "playback/adcountdown.h"
#include "playback/playorder.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QScopedValueRollback>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <utility>

Q_LOGGING_CATEGORY(controllerlog, "sunnyleaf.player", QtWarningMsg)

itemfacts itemfacts::library()
{
    itemfacts facts;
    facts.kind = [](const QString &key) { return catalogue::findcat(key); };
    facts.collected = [](const QString &key) { return userlibrary::iscollected(key); };
    facts.downloaded = [](const QString &key) { return localcopy::of(key); };
    facts.fileexists = [](const QString &path) { return QFileInfo(path).isFile(); };
    return facts;
}

playercontroller::playercontroller(moviebackend *movie, audiobackend *audio, playlistrows *rows, itemfacts facts,
                                   QObject *parent)
    : QObject(parent)
    , movie(movie)
    , audio(audio)
    , rows(rows)
    , facts(std::move(facts))
    , countdowntimer(new QTimer(this))
{
    connect(countdowntimer, &QTimer::timeout, this, &playercontroller::adtimer);
}

void playercontroller::setresourcehost(const QString &host)
{
    resourcehost = host;
}

void playercontroller::setplaceholder(const QString &movie)
{
    placeholder = movie;
}

void playercontroller::setadvertisements(bool enabled)
{
    adenabled = enabled;
}

bool playercontroller::advertisements() const
{
    return adenabled;
}

void playercontroller::setoffline(bool offline)
{
    hostsdown = offline;
    // A countdown under way shows a page of a host that is down: the start
    // comes now instead.
    if (offline && countdowntimer->isActive() && countdown > 0) {
        countdown = 0;
        countdowntimer->start(0);
    }
}

bool playercontroller::offline() const
{
    return hostsdown;
}

int playercontroller::currentserial() const
{
    return serial;
}

bool playercontroller::currentisaudio() const
{
    return audioitem;
}

int playercontroller::countdownleft() const
{
    return countdown;
}

bool playercontroller::countingdown() const
{
    return countdowntimer->isActive();
}

void playercontroller::setlocked(bool on)
{
    if (locked == on)
        return;
    locked = on;
    if (!on)
        return;
    if (countdowntimer->isActive()) {
        countdowntimer->stop();
        pendingrow = -1;
        pendingkey.clear();
        emit countdownended();
    }
    pause();
}

void playercontroller::setplaying(bool now)
{
    if (playing == now)
        return;
    playing = now;
    emit playingchanged(now);
}

void playercontroller::play()
{
    if (locked)
        return;
    emit showplayer();
    if (rows->count() == 0)
        return;
    startcurrent(startkind::play);
}

void playercontroller::playnext()
{
    if (locked)
        return;
    startrow(playorder::nextrow(rows->mode(), rows->current(), rows->count(), playorder::nowseconds()),
             startkind::next);
}

void playercontroller::playprevious()
{
    if (locked)
        return;
    startrow(playorder::previousrow(rows->mode(), rows->current(), rows->count(), playorder::nowseconds()),
             startkind::previous);
}

void playercontroller::playselected()
{
    if (rows->count() == 0)
        return;
    startcurrent(startkind::selected);
}

void playercontroller::startrow(int row, startkind kind)
{
    if (row < 0 || locked)
        return;
    rows->setcurrent(row);
    startcurrent(kind);
}

void playercontroller::startcurrent(startkind kind)
{
    // Every start comes through here: the rest time holds them all.
    if (starting || locked)
        return;
    const QScopedValueRollback<bool> underway(starting, true);
    // With rows but none current (a restored playlist), the first one plays.
    if (rows->current() < 0)
        rows->setcurrent(0);
    const int row = rows->current();
    const QString key = rows->key(row);
    ++serial;

    emit collectlook(facts.collected(key));
    if (kind == startkind::play)
        emit showpanel();

    // Only a file the user gave plays from this machine; a catalogue row is a
    // path on the resource host, whatever its text looks like.
    if (rows->isuserfile(row)) {
        const QString path = playlisttable::filepath(key);
        if (path.isEmpty() || !facts.fileexists(path)) {
            stop();
            emit missingfile(path.isEmpty() ? key : path);
            return;
        }
        emit controlsenabled(true);
        startmovie(path, kind);
        return;
    }

    // A copy this client downloaded and recorded plays before the host's,
    // online or not; without one, nothing is asked of hosts known to be down.
    const QString copy = facts.downloaded(key);
    if (copy.isEmpty() && hostsdown) {
        stop();
        emit needsnetwork(rows->name(row));
        return;
    }
    qCDebug(controllerlog) << "starting row" << row << "serial" << serial
                           << (copy.isEmpty() ? "from its host" : "from its downloaded copy");
    const std::optional<itemkind> kindofitem = facts.kind(key);
    if (kindofitem == itemkind::track) {
        startaudio(row, kind, copy);
        return;
    }
    QString source = copy;
    if (source.isEmpty()) {
        QString why;
        const QUrl address = rowurl(resourcehost, key, {}, &why);
        if (address.isEmpty()) {
            refuse(row, why);
            return;
        }
        source = address.toString(QUrl::FullyEncoded);
    }
    emit controlsenabled(kindofitem != itemkind::game);
    startmovie(source, kind);
}

void playercontroller::refuse(int row, const QString &why)
{
    // Quoted: the row's text may hold anything.
    qCWarning(controllerlog) << "refused playlist row" << rows->name(row).left(100) << "its key"
                             << rows->key(row).left(200) << why;
    stop();
    emit unavailable(rows->name(row));
}

void playercontroller::startaudio(int row, startkind kind, const QString &copy)
{
    // Play and next ask for the address without a separator, previous and
    // selected with one; the host answers both.
    const bool plain = kind == startkind::play || kind == startkind::next;
    QUrl url = QUrl::fromLocalFile(copy);
    if (copy.isEmpty()) {
        QString why;
        url = rowurl(resourcehost, rows->key(row), plain ? u"/mp3file" : u"/mp3file/", &why);
        if (url.isEmpty()) {
            refuse(row, why);
            return;
        }
    }
    const QString address = url.toString(QUrl::FullyEncoded);
    const QString name = rows->name(row);
    audioitem = true;
    // The track's own clock shows, not the placeholder's frames.
    emit followmovie(0);
    // A game before the track left the transport off; the track needs it.
    emit controlsenabled(true);
    emit audiomode(name);
    audio->start(address);
    if (!plain)
        resume();
    movie->setmovie(placeholder);
    if (plain)
        resume();
}

void playercontroller::startmovie(const QString &source, startkind kind)
{
    audioitem = false;
    audio->pause();
    emit flashmode();
    movie->setmovie(source);
    if (kind == startkind::play) {
        // The progress thread follows once the control reports the movie ready.
        resume();
        movie->setloop(false);
        return;
    }
    movie->setloop(false);
    movie->play();
    resume();
    emit followmovie(serial);
}

void playercontroller::stop()
{
    audioitem = false;
    // Nothing current is left to end.
    endedserial = serial;
    audio->halt();
    // Nothing is followed: the placeholder's frames are not the time of an item.
    emit followmovie(0);
    movie->setmovie(placeholder);
    movie->setloop(false);
    emit flashmode();
    setplaying(false);
    emit stopped();
}

void playercontroller::resume()
{
    if (locked)
        return;
    if (!rows->hasselection() && rows->count() > 0) {
        play();
    } else if (audioitem) {
        audio->resume();
    } else {
        movie->play();
    }
    setplaying(true);
    emit playlook();
}

void playercontroller::pause()
{
    movie->stop();
    audio->pause();
    setplaying(false);
    emit pauselook();
}

void playercontroller::movieready()
{
    if (serial == 0)
        return;
    // The placeholder under a track, or on a stopped player, stands still
    // and is not followed: its frames are no item's time.
    if (audioitem || endedserial == serial) {
        movie->stop();
        return;
    }
    emit followmovie(serial);
}

void playercontroller::itemended(int ended, endsource from)
{
    if (ended != serial || ended == endedserial)
        return;
    // A track's placeholder movie may end first: only the track ends the item.
    if ((from == endsource::audio) != audioitem)
        return;
    endedserial = ended;
    qCDebug(controllerlog) << "serial" << ended << "ended";
    const playmode mode = rows->mode();
    const int cur = rows->current();
    const int count = rows->count();
    if (count == 0 || cur < 0 || cur >= count) {
        stop();
        return;
    }
    if (hostsdown) {
        playonfromhere(cur);
        return;
    }
    // The plain mode plays the list through once and stops after its last row.
    if (mode == playmode::plain) {
        if (cur == count - 1)
            stop();
        else
            startrow(cur + 1, startkind::next);
        return;
    }
    playnext();
}

bool playercontroller::playslocally(int row) const
{
    return rows->isuserfile(row) || !facts.downloaded(rows->key(row)).isEmpty();
}

void playercontroller::playonfromhere(int from)
{
    // Offline the list goes on with the next row this machine holds, by the
    // play mode; rows that would need a host are passed over, a bounded
    // number of them, since each is a look-up on this thread.
    constexpr int lookups = 100;
    const int count = rows->count();
    const qint64 now = playorder::nowseconds();
    int row = from;
    for (int tries = 0; tries < std::min(count, lookups); ++tries) {
        row = rows->mode() == playmode::plain ? (row + 1 < count ? row + 1 : -1)
                                              : playorder::nextrow(rows->mode(), row, count, now + tries);
        if (row < 0)
            break;
        if (playslocally(row)) {
            startrow(row, startkind::next);
            return;
        }
    }
    stop();
}

void playercontroller::audioended()
{
    itemended(serial, endsource::audio);
}

void playercontroller::trackended()
{
    const int ended = serial;
    QMetaObject::invokeMethod(
        this, [this, ended] { itemended(ended, endsource::audio); }, Qt::QueuedConnection);
}

void playercontroller::moviefailed()
{
    // Under a track the movie is only the placeholder; a stopped item has
    // nothing left to fail.
    if (audioitem || serial == 0 || endedserial == serial)
        return;
    stop();
}

void playercontroller::audiofailed()
{
    if (!audioitem || endedserial == serial)
        return;
    stop();
}

void playercontroller::adplay(playrequest request)
{
    if (locked)
        return;
    pause();
    pendingplay = request;
    countdowntimer->stop();
    pendingrow = -1;
    pendingkey.clear();
    const int count = rows->count();
    if (count > 0) {
        int row = rows->current() < 0 ? 0 : rows->current();
        if (request == playrequest::previous || request == playrequest::next) {
            const int cur = rows->current();
            const qint64 now = playorder::nowseconds();
            row = request == playrequest::previous ? playorder::previousrow(rows->mode(), cur, count, now)
                                                   : playorder::nextrow(rows->mode(), cur, count, now);
            pendingrow = row;
            pendingkey = rows->key(row);
        }
        if (row >= 0 && row < count)
            emit coming(rows->name(row));
    }
    // Hosts known to be down have no advertisement to show, and whatever
    // may start plays from this machine: it starts at once.
    if (!adenabled || hostsdown) {
        // Even without an advertisement the start comes from the event loop,
        // never from inside the caller.
        countdown = 0;
        countdowntimer->start(0);
        return;
    }
    countdown = adcountdown::seconds;
    countdowntimer->start(adcountdown::intervalms);
    emit showplayer();
    emit countdownstarted(adcountdown::labeltext(adcountdown::seconds));
}

void playercontroller::adtimer()
{
    if (locked) {
        countdowntimer->stop();
        return;
    }
    if (countdown != 0) {
        emit countdownlabel(adcountdown::labeltext(countdown));
        --countdown;
        return;
    }
    countdowntimer->stop();
    emit countdownended();
    const int row = std::exchange(pendingrow, -1);
    const QString key = std::exchange(pendingkey, QString());
    // The row named at the request, unless the playlist changed under it.
    const bool stillthere = row >= 0 && row < rows->count() && rows->key(row) == key;
    switch (pendingplay) {
    case playrequest::selected:
        playselected();
        break;
    case playrequest::previous:
        if (stillthere)
            startrow(row, startkind::previous);
        else
            playprevious();
        break;
    case playrequest::next:
        if (stillthere)
            startrow(row, startkind::next);
        else
            playnext();
        break;
    default:
        play();
        break;
    }
}
