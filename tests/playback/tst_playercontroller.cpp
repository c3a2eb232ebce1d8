#include "playback/framesource.h"
#include "playback/playercontroller.h"
#include "playback/threadslider.h"
#include "platform/processwide.h"
#include "tests/testmain.h"

#include <QMap>
#include <QSet>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

namespace {

// Everything the back ends are told and the controller reports, in order.
QStringList calls;

class fakemovie : public moviebackend
{
public:
    void setmovie(const QString &source) override { calls << "movie " + source; }
    void setloop(bool loop) override { calls << QStringLiteral("loop %1").arg(loop); }
    void play() override { calls << "movie play"; }
    void stop() override { calls << "movie stop"; }
};

class fakeaudio : public audiobackend
{
public:
    void start(const QString &address) override { calls << "audio " + address; }
    void resume() override { calls << "audio resume"; }
    void pause() override { calls << "audio pause"; }
    void halt() override { calls << "audio halt"; }
};

class fakerows : public playlistrows
{
public:
    int count() const override { return int(keys.size()); }
    int current() const override { return cur; }
    void setcurrent(int row) override
    {
        cur = row;
        selected = row >= 0;
    }
    bool hasselection() const override { return selected; }
    QString key(int row) const override { return keys.value(row); }
    QString name(int row) const override { return QStringLiteral("name of ") + keys.value(row); }
    bool isuserfile(int row) const override { return userfiles.contains(row); }
    playmode mode() const override { return chosen; }

    QStringList keys;
    QSet<int> userfiles;
    int cur = -1;
    bool selected = false;
    playmode chosen = playmode::listloop;
};

// Games under /game/, tracks under /mp3/, anything else a movie.
itemfacts fakefacts(QSet<QString> files, QMap<QString, QString> downloads = {})
{
    itemfacts facts;
    facts.kind = [](const QString &key) -> std::optional<itemkind> {
        return key.startsWith("/mp3/") ? itemkind::track : key.startsWith("/game/") ? itemkind::game : kindfromstored(9);
    };
    facts.collected = [](const QString &key) { return key == "/swf/kept.swf"; };
    facts.downloaded = [downloads](const QString &key) { return downloads.value(key); };
    facts.fileexists = [files](const QString &path) { return files.contains(path); };
    return facts;
}

const QString host = QStringLiteral("http://res");
const QString placeholder = QStringLiteral("/home/wait.swf");

// A controller over fakes that logs its signals next to the back-end calls.
struct rig
{
    explicit rig(const QStringList &keys, itemfacts facts = fakefacts({}))
        : controller(&movie, &audio, &rows, std::move(facts))
    {
        calls.clear();
        rows.keys = keys;
        controller.setresourcehost(host);
        controller.setplaceholder(placeholder);
        playercontroller *c = &controller;
        QObject::connect(c, &playercontroller::showplayer, [] { calls << "show player"; });
        QObject::connect(c, &playercontroller::showpanel, [] { calls << "show panel"; });
        QObject::connect(c, &playercontroller::collectlook,
                         [](bool on) { calls << QStringLiteral("collected %1").arg(on); });
        QObject::connect(c, &playercontroller::controlsenabled,
                         [](bool on) { calls << QStringLiteral("controls %1").arg(on); });
        QObject::connect(c, &playercontroller::flashmode, [] { calls << "flash mode"; });
        QObject::connect(c, &playercontroller::audiomode, [](const QString &name) { calls << "audio mode " + name; });
        QObject::connect(c, &playercontroller::playlook, [] { calls << "play look"; });
        QObject::connect(c, &playercontroller::pauselook, [] { calls << "pause look"; });
        QObject::connect(c, &playercontroller::stopped, [] { calls << "stopped"; });
        QObject::connect(c, &playercontroller::followmovie,
                         [](int serial) { calls << QStringLiteral("follow %1").arg(serial); });
        QObject::connect(c, &playercontroller::missingfile, [](const QString &path) { calls << "missing " + path; });
        QObject::connect(c, &playercontroller::unavailable, [](const QString &name) { calls << "unavailable " + name; });
        QObject::connect(c, &playercontroller::needsnetwork, [](const QString &name) { calls << "needs network " + name; });
        QObject::connect(c, &playercontroller::countdownstarted, [] { calls << "countdown"; });
    }

    // The movies set since the log was last cleared.
    QStringList movies() const
    {
        QStringList set;
        for (const QString &call : std::as_const(calls))
            if (call.startsWith("movie /") || call.startsWith("movie http"))
                set << call.mid(6);
        return set;
    }

    fakemovie movie;
    fakeaudio audio;
    fakerows rows;
    playercontroller controller;
};

} // namespace

class tst_playercontroller : public QObject
{
    Q_OBJECT

private slots:
    void startsequence_data();
    void startsequence();
    void restoredplaylist();
    void endbymode_data();
    void endbymode();
    void audiotransport();
    void staleendsareignored();
    void trackendswhileplaceholderends();
    void shortmovieaftershorttrack();
    void trackendstartsfromtheeventloop();
    void countdown();
    void countdownnamesthecomingrow();
    void offlinestarts_data();
    void offlinestarts();
    void offlineendsskiptothenextcopy_data();
    void offlineendsskiptothenextcopy();
    void failures_data();
    void failures();
    void startduringthepause();
};

void tst_playercontroller::startsequence_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("userfile");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("expected");

    const QStringList moviestartplay = {"collected 0", "show panel", "controls 1", "audio pause", "flash mode",
                                        "movie http://res/swf/a.swf", "movie play", "play look", "loop 0"};
    QTest::newRow("movie, play") << "/swf/a.swf" << false << "play" << (QStringList{"show player"} + moviestartplay);
    QTest::newRow("movie, selected")
        << "/swf/a.swf" << false << "selected"
        << QStringList{"collected 0", "controls 1", "audio pause", "flash mode", "movie http://res/swf/a.swf",
                       "loop 0", "movie play", "movie play", "play look", "follow 1"};
    QTest::newRow("game turns the transport off")
        << "/game/g.swf" << false << "selected"
        << QStringList{"collected 0", "controls 0", "audio pause", "flash mode", "movie http://res/game/g.swf",
                       "loop 0", "movie play", "movie play", "play look", "follow 1"};
    QTest::newRow("downloaded copy first")
        << "/swf/kept.swf" << false << "selected"
        << QStringList{"collected 1", "controls 1", "audio pause", "flash mode", "movie /dl/kept.swf", "loop 0",
                       "movie play", "movie play", "play look", "follow 1"};
    // Play asks without a separator, selected with one; both turn the
    // transport on, whatever a game left.
    QTest::newRow("track, play")
        << "/mp3/t.mp3" << false << "play"
        << QStringList{"show player", "collected 0", "show panel", "follow 0", "controls 1",
                       "audio mode name of /mp3/t.mp3",
                       "audio http://res/mp3file/mp3/t.mp3", "movie " + placeholder, "audio resume", "play look"};
    QTest::newRow("track, selected")
        << "/mp3/t.mp3" << false << "selected"
        << QStringList{"collected 0", "follow 0", "controls 1", "audio mode name of /mp3/t.mp3",
                       "audio http://res/mp3file//mp3/t.mp3", "audio resume", "play look", "movie " + placeholder};
    // A downloaded track plays its file, whichever way it was started.
    QTest::newRow("downloaded track, play")
        << "/mp3/kept.mp3" << false << "play"
        << QStringList{"show player", "collected 0", "show panel", "follow 0", "controls 1",
                       "audio mode name of /mp3/kept.mp3", "audio file:///dl/%E5%84%BF%E6%AD%8C/kept%20one.mp3",
                       "movie " + placeholder, "audio resume", "play look"};
    QTest::newRow("downloaded track, selected")
        << "/mp3/kept.mp3" << false << "selected"
        << QStringList{"collected 0", "follow 0", "controls 1", "audio mode name of /mp3/kept.mp3",
                       "audio file:///dl/%E5%84%BF%E6%AD%8C/kept%20one.mp3", "audio resume", "play look",
                       "movie " + placeholder};
    QTest::newRow("the user's file plays from its path")
        << "file:///home/u/film.swf" << true << "selected"
        << QStringList{"collected 0", "controls 1", "audio pause", "flash mode", "movie /home/u/film.swf", "loop 0",
                       "movie play", "movie play", "play look", "follow 1"};
    QTest::newRow("the user's missing file is told, nothing plays")
        << "file:///home/u/gone.swf" << true << "play"
        << QStringList{"show player", "collected 0", "show panel", "audio halt", "follow 0", "movie " + placeholder, "loop 0",
                       "flash mode", "stopped", "missing /home/u/gone.swf"};
    // A catalogue row is a path on the resource host, even one that names a
    // file of this machine; one that cannot be such a path asks for nothing.
    QTest::newRow("catalogue row keyed like a local file asks the host")
        << "/home/u/film.swf" << false << "selected"
        << QStringList{"collected 0", "controls 1", "audio pause", "flash mode", "movie http://res/home/u/film.swf",
                       "loop 0", "movie play", "movie play", "play look", "follow 1"};
    const QStringList refused = {"collected 0", "audio halt", "follow 0", "movie " + placeholder, "loop 0", "flash mode", "stopped"};
    QTest::newRow("catalogue row with a file: url is refused")
        << "file:///home/u/film.swf" << false << "selected"
        << (refused + QStringList{"unavailable name of file:///home/u/film.swf"});
    QTest::newRow("catalogue row naming another port is refused")
        << "@127.0.0.1:48020/x.swf" << false << "selected"
        << (refused + QStringList{"unavailable name of @127.0.0.1:48020/x.swf"});
    QTest::newRow("track climbing out of the root is refused")
        << "/mp3/../../etc/passwd" << false << "selected"
        << (refused + QStringList{"unavailable name of /mp3/../../etc/passwd"});
}

void tst_playercontroller::startsequence()
{
    QFETCH(QString, key);
    QFETCH(bool, userfile);
    QFETCH(QString, start);
    QFETCH(QStringList, expected);

    rig r({key}, fakefacts({"/home/u/film.swf"},
                           {{"/swf/kept.swf", "/dl/kept.swf"}, {"/mp3/kept.mp3", "/dl/儿歌/kept one.mp3"}}));
    if (userfile)
        r.rows.userfiles.insert(0);
    r.rows.setcurrent(0);
    if (start == "play")
        r.controller.play();
    else
        r.controller.playselected();
    QCOMPARE(calls, expected);
    QCOMPARE(r.controller.currentserial(), 1);
}

void tst_playercontroller::restoredplaylist()
{
    // Rows but none current or selected: the play button starts the first
    // row once, then resumes.
    rig r({"/swf/a.swf", "/swf/b.swf"});
    r.controller.resume();
    QCOMPARE(r.rows.current(), 0);
    QCOMPARE(r.movies(), QStringList{host + "/swf/a.swf"});
    QCOMPARE(r.controller.currentserial(), 1);
    calls.clear();
    r.controller.resume();
    QCOMPARE(calls, (QStringList{"movie play", "play look"}));
    QCOMPARE(r.controller.currentserial(), 1);

    // An empty playlist: play only shows the page.
    rig empty({});
    empty.controller.play();
    QCOMPARE(calls, QStringList{"show player"});
}

void tst_playercontroller::endbymode_data()
{
    QTest::addColumn<playmode>("mode");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("after");
    QTest::addColumn<bool>("stops");

    QTest::newRow("list loop goes on") << playmode::listloop << 1 << 2 << false;
    QTest::newRow("list loop wraps after the last row") << playmode::listloop << 2 << 0 << false;
    QTest::newRow("single loop plays the row again") << playmode::singleloop << 1 << 1 << false;
    QTest::newRow("plain goes on") << playmode::plain << 0 << 1 << false;
    QTest::newRow("plain stops after the last row") << playmode::plain << 2 << 2 << true;
}

void tst_playercontroller::endbymode()
{
    QFETCH(playmode, mode);
    QFETCH(int, row);
    QFETCH(int, after);
    QFETCH(bool, stops);

    // Movies and tracks alike: the end of either kind moves by the mode.
    for (const QString &kind : {QStringLiteral("/swf/"), QStringLiteral("/mp3/")}) {
        rig r({kind + "0", kind + "1", kind + "2"});
        r.rows.chosen = mode;
        r.rows.setcurrent(row);
        r.controller.playselected();
        const int serial = r.controller.currentserial();
        calls.clear();
        if (kind == "/mp3/")
            r.controller.audioended();
        else
            r.controller.itemended(serial, playercontroller::endsource::movie);
        QCOMPARE(r.rows.current(), after);
        if (stops) {
            QCOMPARE(calls, (QStringList{"audio halt", "follow 0", "movie " + placeholder, "loop 0", "flash mode",
                                         "stopped"}));
            // The placeholder's own readiness is not followed: it stands still.
            calls.clear();
            r.controller.movieready();
            QCOMPARE(calls, QStringList{"movie stop"});
        } else {
            QCOMPARE(r.controller.currentserial(), serial + 1);
            QVERIFY2(calls.contains("play look"), qPrintable(calls.join(", ")));
        }
        // Whatever came of it, the same end never acts twice.
        calls.clear();
        r.controller.itemended(serial, playercontroller::endsource::movie);
        r.controller.itemended(serial, playercontroller::endsource::audio);
        QVERIFY2(calls.isEmpty(), qPrintable(calls.join(", ")));
    }
}

void tst_playercontroller::audiotransport()
{
    // After a game the track's transport is on and acts on the track.
    rig r({"/game/g.swf", "/mp3/t.mp3", "/swf/a.swf"});
    r.rows.setcurrent(0);
    r.controller.playselected();
    QVERIFY(calls.contains("controls 0"));
    r.controller.playnext();
    QCOMPARE(calls.last(), "play look");
    QCOMPARE(calls.filter("controls").last(), "controls 1");
    QVERIFY(r.controller.currentisaudio());
    // The placeholder comes up: it is halted, not followed, so its frames
    // never show as the track's time.
    calls.clear();
    r.controller.movieready();
    QCOMPARE(calls, QStringList{"movie stop"});

    calls.clear();
    r.controller.pause();
    QCOMPARE(calls, (QStringList{"movie stop", "audio pause", "pause look"}));
    calls.clear();
    r.controller.resume();
    QCOMPARE(calls, (QStringList{"audio resume", "play look"}));
    calls.clear();
    r.controller.playprevious();
    QCOMPARE(r.rows.current(), 0);
    QVERIFY(calls.contains("movie http://res/game/g.swf"));
}

void tst_playercontroller::staleendsareignored()
{
    // Next pressed on a movie's last frame: the end the thread then reports
    // belongs to the movie that is gone.
    rig r({"/swf/0", "/swf/1", "/swf/2"});
    r.rows.setcurrent(0);
    r.controller.playselected();
    const int first = r.controller.currentserial();
    r.controller.playnext();
    QCOMPARE(r.rows.current(), 1);
    calls.clear();
    r.controller.itemended(first, playercontroller::endsource::movie);
    QVERIFY(calls.isEmpty());
    QCOMPARE(r.rows.current(), 1);

    // Its own end moves on once.
    r.controller.itemended(first + 1, playercontroller::endsource::movie);
    r.controller.itemended(first + 1, playercontroller::endsource::movie);
    QCOMPARE(r.rows.current(), 2);
    QCOMPARE(r.movies(), QStringList{host + "/swf/2"});
}

void tst_playercontroller::trackendswhileplaceholderends()
{
    rig r({"/mp3/0", "/mp3/1", "/mp3/2"});
    r.rows.setcurrent(0);
    r.controller.playselected();
    const int track = r.controller.currentserial();
    // The placeholder reaches its last frame while the track still plays.
    r.controller.itemended(track, playercontroller::endsource::movie);
    QCOMPARE(r.rows.current(), 0);
    // The track's end moves on once, and the placeholder's late end of the
    // same item does nothing more.
    r.controller.audioended();
    r.controller.itemended(track, playercontroller::endsource::movie);
    QCOMPARE(r.rows.current(), 1);
    QCOMPARE(r.controller.currentserial(), track + 1);
}

void tst_playercontroller::shortmovieaftershorttrack()
{
    rig r({"/mp3/0", "/swf/1", "/swf/2"});
    r.rows.setcurrent(0);
    r.controller.playselected();
    const int track = r.controller.currentserial();
    r.controller.audioended();
    QCOMPARE(r.rows.current(), 1);
    QVERIFY(!r.controller.currentisaudio());
    // The track's placeholder ends late, then the short movie itself.
    r.controller.itemended(track, playercontroller::endsource::movie);
    QCOMPARE(r.rows.current(), 1);
    // A track end that arrives once a movie plays is not the movie's end.
    r.controller.audioended();
    QCOMPARE(r.rows.current(), 1);
    r.controller.itemended(track + 1, playercontroller::endsource::movie);
    QCOMPARE(r.rows.current(), 2);
    QCOMPARE(r.controller.currentserial(), track + 2);
}

void tst_playercontroller::trackendstartsfromtheeventloop()
{
    rig r({"/mp3/0", "/mp3/1", "/mp3/2"});
    r.rows.setcurrent(0);
    r.controller.playselected();
    // Not inside the media player's signal: from the event loop.
    r.controller.trackended();
    QCOMPARE(r.rows.current(), 0);
    QTRY_COMPARE(r.rows.current(), 1);
    const int second = r.controller.currentserial();

    // An end reported for the second track, then the user starts the third
    // before it is handled: the late end is not the third one's.
    r.controller.trackended();
    r.rows.setcurrent(2);
    r.controller.playselected();
    QCOMPARE(r.controller.currentserial(), second + 1);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(r.rows.current(), 2);
    QCOMPARE(r.controller.currentserial(), second + 1);
}

void tst_playercontroller::countdown()
{
    rig r({"/swf/0", "/swf/1"});
    r.rows.setcurrent(0);
    QStringList labels;
    QObject::connect(&r.controller, &playercontroller::countdownstarted, [&](const QString &l) { labels << l; });
    QObject::connect(&r.controller, &playercontroller::countdownlabel, [&](const QString &l) { labels << l; });
    QSignalSpy ended(&r.controller, &playercontroller::countdownended);

    // Without advertisements the start still comes from the event loop.
    r.controller.adplay(playrequest::next);
    QCOMPARE(r.rows.current(), 0);
    QTRY_COMPARE(r.rows.current(), 1);
    QVERIFY(labels.isEmpty());

    r.controller.setadvertisements(true);
    r.controller.adplay(playrequest::next);
    QVERIFY(r.controller.countingdown());
    QCOMPARE(r.controller.countdownleft(), 5);
    // Driven by hand from here.
    r.controller.findChild<QTimer *>()->stop();
    // Five steps show 5 4 3 2 1 after the first 5; the sixth starts.
    for (int step = 0; step < 5; ++step)
        r.controller.adtimer();
    QCOMPARE(r.rows.current(), 1);
    r.controller.adtimer();
    QCOMPARE(r.rows.current(), 0);
    QVERIFY(!r.controller.countingdown());
    QCOMPARE(ended.count(), 2);
    QCOMPARE(labels.size(), 6);
    QVERIFY(labels.first().contains(">5<") && labels.at(1).contains(">5<") && labels.last().contains(">1<"));
}

void tst_playercontroller::countdownnamesthecomingrow()
{
    rig r({"/swf/0", "/swf/1", "/swf/2", "/swf/3"});
    r.rows.setcurrent(0);
    r.controller.setadvertisements(true);
    QStringList coming;
    QObject::connect(&r.controller, &playercontroller::coming, [&](const QString &name) { coming << name; });
    auto runout = [&] {
        r.controller.findChild<QTimer *>()->stop();
        for (int step = 0; step < 6; ++step)
            r.controller.adtimer();
    };

    // Next names the row it moves to, and starts that row even when a
    // click in the list moved the current row meanwhile.
    r.controller.adplay(playrequest::next);
    QCOMPARE(coming, QStringList{"name of /swf/1"});
    r.rows.setcurrent(3);
    runout();
    QCOMPARE(r.rows.current(), 1);

    // Previous from row 1, and a play of the current row.
    r.controller.adplay(playrequest::previous);
    r.controller.adplay(playrequest::current);
    QCOMPARE(coming, (QStringList{"name of /swf/1", "name of /swf/0", "name of /swf/1"}));
    runout();
    QCOMPARE(r.rows.current(), 1);

    // A playlist replaced during the countdown no longer holds the row
    // named: next moves from the current row of the new list.
    r.controller.adplay(playrequest::next);
    r.rows.keys = {"/swf/x", "/swf/y", "/swf/z"};
    r.rows.setcurrent(1);
    runout();
    QCOMPARE(r.rows.current(), 2);
    QCOMPARE(r.movies().last(), host + "/swf/z");
}

void tst_playercontroller::offlinestarts_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("started");

    // With the hosts down a downloaded item starts at once, advertisements
    // on or not; anything else asks no host and says why nothing plays.
    QTest::newRow("downloaded movie") << "/swf/kept.swf" << "movie /dl/kept.swf";
    QTest::newRow("downloaded track") << "/mp3/kept.mp3" << "audio file:///dl/kept.mp3";
    QTest::newRow("movie not downloaded") << "/swf/a.swf" << "needs network name of /swf/a.swf";
    QTest::newRow("track not downloaded") << "/mp3/t.mp3" << "needs network name of /mp3/t.mp3";
    QTest::newRow("game not downloaded") << "/game/g.swf" << "needs network name of /game/g.swf";
}

void tst_playercontroller::offlinestarts()
{
    QFETCH(QString, key);
    QFETCH(QString, started);

    rig r({"/swf/before.swf", key},
          fakefacts({}, {{"/swf/kept.swf", "/dl/kept.swf"}, {"/mp3/kept.mp3", "/dl/kept.mp3"}}));
    r.rows.setcurrent(0);
    r.controller.setadvertisements(true);
    r.controller.setoffline(true);
    r.controller.adplay(playrequest::next);
    QVERIFY(!r.controller.countingdown() || r.controller.countdownleft() == 0);
    QTRY_VERIFY(calls.contains(started));
    QCOMPARE(r.rows.current(), 1);
    QVERIFY(!calls.contains("countdown"));
    for (const QString &call : std::as_const(calls))
        QVERIFY2(!call.contains("http"), qPrintable(call));

    // The hosts back: the countdown again, and the host's copy.
    calls.clear();
    r.controller.setoffline(false);
    r.controller.adplay(playrequest::current);
    QVERIFY(r.controller.countingdown());
    QCOMPARE(calls.count("countdown"), 1);

    // Found down during the countdown: it ends at once.
    r.controller.setoffline(true);
    QCOMPARE(r.controller.countdownleft(), 0);
    QSignalSpy ended(&r.controller, &playercontroller::countdownended);
    QVERIFY(ended.wait(1000));
    QVERIFY(!r.controller.countingdown());
}

void tst_playercontroller::offlineendsskiptothenextcopy_data()
{
    QTest::addColumn<playmode>("mode");
    QTest::addColumn<QStringList>("started");

    // Rows 0 and 3 are downloaded, 1 and 2 are not; row 0 plays first.
    QTest::newRow("list loop passes over, then wraps")
        << playmode::listloop << QStringList{"/dl/0.swf", "/dl/3.swf", "/dl/0.swf"};
    QTest::newRow("plain stops after the last copy") << playmode::plain << QStringList{"/dl/0.swf", "/dl/3.swf"};
    QTest::newRow("single loop stays") << playmode::singleloop << QStringList{"/dl/0.swf", "/dl/0.swf", "/dl/0.swf"};
}

void tst_playercontroller::offlineendsskiptothenextcopy()
{
    QFETCH(playmode, mode);
    QFETCH(QStringList, started);

    rig r({"/swf/0.swf", "/swf/1.swf", "/swf/2.swf", "/swf/3.swf"},
          fakefacts({}, {{"/swf/0.swf", "/dl/0.swf"}, {"/swf/3.swf", "/dl/3.swf"}}));
    r.rows.chosen = mode;
    r.controller.setoffline(true);
    r.rows.setcurrent(0);
    r.controller.playselected();
    for (int end = 1; end < 3; ++end)
        r.controller.itemended(r.controller.currentserial(), playercontroller::endsource::movie);
    QCOMPARE(r.movies().filter("/dl/"), started);
    QVERIFY(!calls.join(' ').contains("needs network"));
    QVERIFY(!calls.join(' ').contains("http"));
}

void tst_playercontroller::failures_data()
{
    QTest::addColumn<QStringList>("keys");
    // What goes wrong, in order: "movie" or "track" fails, "next" moves on.
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<bool>("stops");

    QTest::newRow("a movie fails") << QStringList{"/swf/a"} << QStringList{"movie"} << true;
    QTest::newRow("a track fails") << QStringList{"/mp3/t"} << QStringList{"track"} << true;
    QTest::newRow("the placeholder under a track fails") << QStringList{"/mp3/t"} << QStringList{"movie"} << false;
    QTest::newRow("a movie reports no track error") << QStringList{"/swf/a"} << QStringList{"track"} << false;
    QTest::newRow("a late track error once a movie plays")
        << QStringList{"/mp3/t", "/swf/a"} << QStringList{"next", "track"} << false;
}

void tst_playercontroller::failures()
{
    QFETCH(QStringList, keys);
    QFETCH(QStringList, events);
    QFETCH(bool, stops);

    rig r(keys);
    r.rows.setcurrent(0);
    r.controller.playselected();
    for (const QString &event : std::as_const(events)) {
        if (event == "next") {
            r.controller.playnext();
            continue;
        }
        calls.clear();
        if (event == "movie")
            r.controller.moviefailed();
        else
            r.controller.audiofailed();
    }
    if (stops) {
        // Stopped where the user sees it: nothing followed, the placeholder
        // on the stage, the stopped look (time and progress at their start).
        QCOMPARE(calls, (QStringList{"audio halt", "follow 0", "movie " + placeholder, "loop 0", "flash mode",
                                     "stopped"}));
        // The placeholder failing in turn changes nothing; coming up, it
        // stands still.
        calls.clear();
        r.controller.moviefailed();
        QVERIFY2(calls.isEmpty(), qPrintable(calls.join(", ")));
        r.controller.movieready();
        QCOMPARE(calls, QStringList{"movie stop"});
    } else {
        QVERIFY2(calls.isEmpty(), qPrintable(calls.join(", ")));
    }
}

namespace {

// Frames the test moves; a hook runs on the thread right after a frame read.
class fakeframes : public framesource
{
public:
    int percentloaded() const override { return 100; }
    int totalframes() const override { return total; }
    int currentframe() const override
    {
        const int frame = current;
        if (afterread)
            afterread();
        return frame;
    }
    void stop() override {}

    std::atomic<int> total{1000};
    std::atomic<int> current{0};
    std::function<void()> afterread;
};

} // namespace

void tst_playercontroller::startduringthepause()
{
    // Item 1 stands on its last frame when the thread reads it; item 2
    // starts before the thread's pause is over. Item 1's end must not be
    // reported, and item 2 must still be followed.
    movieloadedevent.reset();
    auto frames = std::make_shared<fakeframes>();
    frames->current = 999;
    threadslider thread;
    thread.setsource(frames);
    thread.setpollinterval(std::chrono::milliseconds(20));
    std::atomic<bool> started{false};
    frames->afterread = [&] {
        if (!started.exchange(true)) {
            frames->current = 100;
            thread.followitem(2);
        }
    };
    QObject receiver;
    QList<int> ends;
    QStringList sliders;
    connect(&thread, &threadslider::click, &receiver, [&](int serial) { ends << serial; });
    connect(&thread, &threadslider::changeslider, &receiver,
            [&](int permille) { sliders << QString::number(permille); });
    thread.start();
    thread.followitem(1);

    // Item 2 is followed (its frames are polled again)...
    QTRY_VERIFY(sliders.count(QStringLiteral("100")) >= 2);
    // ...and then ends by itself, reported once with its own serial.
    frames->current = 999;
    QTRY_COMPARE(ends, QList<int>{2});
    thread.finish();
    QCOMPARE(sliders.first(), QStringLiteral("999"));
}

SUNNYLEAF_TEST_GUILESS_MAIN(tst_playercontroller)
#include "tst_playercontroller.moc"
