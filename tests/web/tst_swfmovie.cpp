/*
 * Qt Test cases for swfmovie::read and swfmovie::prepare, run on fixture movies built in memory
 * and checked for parsed header fields, rejection of damaged input, serving modes, inserted action
 * blocks, the LZMA decoder, decompression bombs and the size limit. Each *_data slot fills a table
 * whose rows QtTest feeds one by one to the slot of the same name. The helpers in the anonymous
 * namespace walk the tag list to find frame numbers, sample resident memory from Linux procfs, and
 * build oversized movies. Rows whose fixture comes back empty because xz is missing are skipped,
 * not failed.
 */
#include "moviefixtures.h"

#include "web/lzma.h"
#include "web/swfmovie.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

using namespace moviefixtures;

namespace {

// Returns the frame, counted from 1, that holds the tag at INDEX by counting the ShowFrame tags
// (code 1) before it; for tags [PlaceObject, ShowFrame, DoAction], index 2 gives 1 + 1 = 2.
int frameof(const QList<tagat> &tags, int index)
{
    int frame = 1;
    for (int i = 0; i < index; ++i)
        frame += tags.at(i).code == 1;
    return frame;
}

// The frames (from 1) holding a DoAction whose code contains NEEDLE.
QList<int> actionframes(const QByteArray &movie, const QByteArray &needle)
{
    const QList<tagat> tags = tagsof(movie);
    QList<int> frames;
    // A frame is listed once per matching tag, so comparing the result to {1} also proves there is
    // exactly one such DoAction.
    for (int i = 0; i < tags.size(); ++i)
        if (tags.at(i).code == 12 && tags.at(i).body.contains(needle))
            frames << frameof(tags, i);
    return frames;
}

// Resident memory of this process in KiB; PEAK: the highest since the last
// resetpeak().
qint64 residentkib(bool peak)
{
    // Reads Linux procfs; on a system without it the open fails and the caller gets -1, as it does
    // when the key is absent.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = peak ? "VmHWM:" : "VmRSS:";
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Writing "5" to clear_refs resets the VmHWM peak on Linux; returns false if the file cannot be
// opened or the single byte is not written.
bool resetpeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// A movie of FRAMES frames carrying a DefineBinaryData tag of PAYLOAD bytes.
QByteArray heavy(int frames, qsizetype payload)
{
    QByteArray body(6, '\0'); // character id, reserved
    body += QByteArray(payload, '\x5a');
    // The tag body is PAYLOAD + 6 bytes and sits in frame 1, so the movie is larger than PAYLOAD
    // by the tag header and the rest of the plain movie.
    return intoframe1(plain(frames), swfwriter::tag(87, body));
}

} // namespace

// The test object; QtTest discovers the private slots and runs them in declaration order.
class tst_swfmovie : public QObject
{
    Q_OBJECT

private slots:
    void reads_data();
    void reads();
    void unreadable_data();
    void unreadable();
    void truncated();
    void modes_data();
    void modes();
    void insertedblocks_data();
    void insertedblocks();
    void lzmastreams_data();
    void lzmastreams();
    void bombs_data();
    void bombs();
    void largemovies_data();
    void largemovies();
};

void tst_swfmovie::reads_data()
{
    QTest::addColumn<QByteArray>("movie");
    QTest::addColumn<char>("compression");

    // All three rows carry the same 120-frame movie, so reads() can demand that each decompression
    // gives back exactly plain(120).
    const QByteArray m = plain(120);
    QTest::newRow("uncompressed") << m << 'F';
    QTest::newRow("zlib") << zlib(m) << 'C';
    QTest::newRow("lzma") << lzma(m) << 'Z';
}

void tst_swfmovie::reads()
{
    QFETCH(QByteArray, movie);
    QFETCH(char, compression);
    // The lzma fixture is empty when xz is not installed.
    if (movie.isEmpty())
        QSKIP("xz is not installed");

    const swfmovie::info i = swfmovie::read(movie);
    QVERIFY2(i.valid, qPrintable(i.error));
    QCOMPARE(i.compression, compression);
    QCOMPARE(i.plain, plain(120));
    QCOMPARE(i.version, 10);
    QCOMPARE(i.framerate, 15.0);
    QCOMPARE(i.framecount, 120);
    QCOMPARE(i.showframes, 120);
    QVERIFY(!i.as3);
    QVERIFY(!i.scripted);
    QVERIFY(!i.truncated);
}

void tst_swfmovie::unreadable_data()
{
    QTest::addColumn<QByteArray>("movie");

    const QByteArray m = plain(30);
    QByteArray badzlib = zlib(m);
    // Byte 12 lies past the 8-byte header and the two-byte zlib header, inside the compressed
    // stream, so XOR with 0x5a damages the data itself.
    badzlib[12] = char(badzlib.at(12) ^ 0x5a);
    QByteArray shortlzma = lzma(m);
    // Chopping is guarded because an empty result means xz is missing and the row is skipped.
    if (!shortlzma.isEmpty())
        shortlzma.chop(shortlzma.size() / 2);

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("too short") << QByteArray("FWS\x0a");
    QTest::newRow("not a movie") << QByteArray("<html><body>404</body></html>");
    QTest::newRow("damaged zlib") << badzlib;
    QTest::newRow("lzma cut short") << shortlzma;
    // The declared length 0x01010101 far exceeds the 408 bytes that follow.
    QTest::newRow("no whole tag") << QByteArray("FWS\x0a") + QByteArray(4, '\x01') + QByteArray(400, '\x7f');
    // A valid zlib stream behind a declared length of 0x7f7f7f7f, about 2 GiB.
    QTest::newRow("absurd length") << QByteArray("CWS\x0a") + QByteArray(4, '\x7f') + zlib(m).mid(8);
}

void tst_swfmovie::unreadable()
{
    QFETCH(QByteArray, movie);
    // Only the lzma row may be empty for want of xz; the "empty" row is empty on purpose and must
    // still run.
    if (QByteArray(QTest::currentDataTag()) == "lzma cut short" && movie.isEmpty())
        QSKIP("xz is not installed");

    QVERIFY(!swfmovie::read(movie).valid);
    // prepare must refuse the same input and hand back no movie.
    const swfmovie::prepared p = swfmovie::prepare(movie, false, QStringLiteral("inner.swf"));
    QVERIFY(!p.readable);
    QVERIFY(p.movie.isEmpty());
}

void tst_swfmovie::truncated()
{
    // A download cut inside a tag still plays as far as it got.
    const QByteArray whole = plain(40);
    // Cutting at two thirds ends the data inside a tag while whole frames remain before it.
    const QByteArray cut = whole.left(whole.size() * 2 / 3);
    const swfmovie::info i = swfmovie::read(cut);
    QVERIFY2(i.valid, qPrintable(i.error));
    QVERIFY(i.truncated);
    QVERIFY(i.showframes > 10 && i.showframes < 40);

    const swfmovie::prepared p = swfmovie::prepare(cut, false, {});
    // The prepared copy is repaired: it ends in an End tag (code 0) filling its last two bytes,
    // and the header length at offset 4 matches the real size.
    QCOMPARE(p.how, swfmovie::mode::bridged);
    const QList<tagat> tags = tagsof(p.movie);
    QCOMPARE(tags.last().code, 0);
    QCOMPARE(int(u32(p.movie, 4)), int(p.movie.size()));
    QCOMPARE(tags.last().start + 2, int(p.movie.size()));
}

void tst_swfmovie::modes_data()
{
    QTest::addColumn<QByteArray>("movie");
    QTest::addColumn<swfmovie::mode>("how");
    QTest::addColumn<int>("servedversion");

    QByteArray abc = plain(10);
    abc = intoframe1(abc, swfwriter::tag(82, QByteArray(12, '\0')));

    // Versions below 8 are served as 8; a script in a version 6 or older movie forces wrapping;
    // ActionScript 3 movies are derived and served as they came.
    QTest::newRow("version 10") << plain(10) << swfmovie::mode::bridged << 10;
    QTest::newRow("version 8") << plain(10, 8) << swfmovie::mode::bridged << 8;
    QTest::newRow("version 6, no script") << plain(10, 6) << swfmovie::mode::bridged << 8;
    QTest::newRow("version 10 with a script") << intoframe1(plain(10), doaction(setvariable()))
                                              << swfmovie::mode::bridged << 10;
    QTest::newRow("version 6 with a script") << intoframe1(plain(10, 6), doaction(setvariable()))
                                             << swfmovie::mode::wrapped << 8;
    QTest::newRow("version 4 with a script") << intoframe1(plain(10, 4), doaction(setvariable()))
                                             << swfmovie::mode::wrapped << 8;
    QTest::newRow("actionscript 3 flag") << as3(plain(10)) << swfmovie::mode::derived << 10;
    QTest::newRow("actionscript 3 code") << abc << swfmovie::mode::derived << 10;
}

void tst_swfmovie::modes()
{
    QFETCH(QByteArray, movie);
    QFETCH(swfmovie::mode, how);
    QFETCH(int, servedversion);

    // prepare gets the zlib form, so the non-derived results also prove it decompresses to an
    // uncompressed FWS movie.
    const swfmovie::prepared p = swfmovie::prepare(zlib(movie), false, QStringLiteral("sunnyleaf://x/inner.swf"));
    QVERIFY(p.readable);
    QCOMPARE(p.how, how);
    QCOMPARE(p.framecount, 10);
    QCOMPARE(p.framerate, 15.0);
    QCOMPARE(int(quint8(p.movie.at(3))), servedversion);
    if (how == swfmovie::mode::derived) {
        // Served as it came.
        QCOMPARE(p.movie, zlib(movie));
        return;
    }
    QVERIFY(p.movie.startsWith("FWS"));
    QCOMPARE(int(u32(p.movie, 4)), int(p.movie.size()));
    if (how == swfmovie::mode::wrapped) {
        // The original keeps its version; the shell has one frame, the same
        // stage and rate, and loads it into level 1.
        QCOMPARE(p.inner.at(3), movie.at(3));
        QCOMPARE(swfmovie::read(p.inner).showframes, 10);
        const swfmovie::info shell = swfmovie::read(p.movie);
        QCOMPARE(shell.showframes, 1);
        QCOMPARE(shell.framerate, 15.0);
        // Bytes 8 up to firsttag - 2 hold the stage rectangle and frame rate but not the trailing
        // two-byte frame count, which differs (1 against 10).
        QCOMPARE(p.movie.mid(8, firsttag(p.movie) - 10), movie.mid(8, firsttag(movie) - 10));
        QVERIFY(p.movie.contains("sunnyleaf://x/inner.swf"));
        QVERIFY(p.movie.contains("_level1"));
    } else {
        QVERIFY(p.inner.isEmpty());
    }
}

void tst_swfmovie::insertedblocks_data()
{
    QTest::addColumn<int>("frames");
    QTest::addColumn<bool>("loop");

    QTest::newRow("one frame") << 1 << false;
    QTest::newRow("two frames") << 2 << false;
    QTest::newRow("many frames") << 75 << false;
    QTest::newRow("many frames, looping") << 75 << true;
}

void tst_swfmovie::insertedblocks()
{
    QFETCH(int, frames);
    QFETCH(bool, loop);

    // The inserted blocks must add no ShowFrame, so reading the result back still gives FRAMES
    // frames.
    const swfmovie::prepared p = swfmovie::prepare(plain(frames), loop, {});
    QCOMPARE(p.how, swfmovie::mode::bridged);
    const swfmovie::info again = swfmovie::read(p.movie);
    QVERIFY(again.valid && !again.truncated);
    QCOMPARE(again.showframes, frames);
    QCOMPARE(again.framecount, frames);

    // The callbacks are registered in frame 1 ...
    QCOMPARE(actionframes(p.movie, swfmovie::statecallback), QList<int>{1});
    QCOMPARE(actionframes(p.movie, swfmovie::gotocallback), QList<int>{1});
    // ... the halt (a Stop the loop flag can skip) sits in the last frame ...
    const QList<tagat> tags = tagsof(p.movie);
    int lastframehalts = 0;
    for (int i = 0; i < tags.size(); ++i)
        if (tags.at(i).code == 12 && tags.at(i).body.contains(QByteArray("sunnyleafloop\0", 14))
            && tags.at(i).body.endsWith(QByteArray::fromHex("0700")) && frameof(tags, i) == frames)
            ++lastframehalts;
    QCOMPARE(lastframehalts, 1);
    // ... and the loop flag starts as asked: push "sunnyleafloop", push bool.
    const QByteArray init = QByteArray("sunnyleafloop\0", 14) + QByteArray::fromHex("960200") + "\x05"
        + char(loop ? 1 : 0);
    QVERIFY(p.movie.contains(init));
}

void tst_swfmovie::lzmastreams_data()
{
    QTest::addColumn<QByteArray>("data");

    // The fixed seed 7 makes the noise, and so any failure, reproducible.
    QByteArray noise(70000, Qt::Uninitialized);
    QRandomGenerator random(7);
    for (char &c : noise)
        c = char(random.bounded(256));
    QByteArray text;
    // Words cycle through 97 numbers and switch on i % 5, giving long repeats for the match
    // finder.
    for (int i = 0; i < 3000; ++i)
        text += "frame " + QByteArray::number(i % 97) + (i % 5 ? " move " : " place ");
    QTest::newRow("one byte") << QByteArray("x");
    QTest::newRow("repetitive") << text;
    QTest::newRow("noise") << noise;
    QTest::newRow("mixed") << noise.left(5000) + text + noise.left(3000) + text;
}

void tst_swfmovie::lzmastreams()
{
    QFETCH(QByteArray, data);

    // Run through the movie form so the header handling is the real one.
    QByteArray movie = "FWS" + QByteArray(1, '\x0a') + QByteArray(4, '\0') + data;
    setlength(movie);
    const QByteArray packed = lzma(movie);
    if (packed.isEmpty())
        QSKIP("xz is not installed");
    // In a ZWS movie bytes 4-11 hold the two lengths, the 5 LZMA property bytes start at 12 and
    // the stream at 17.
    const QByteArray out = lzmadecode(packed.mid(12, 5), packed.mid(17), data.size());
    QCOMPARE(out.size(), data.size());
    QVERIFY(out == data);
    // Asking for more than the stream holds is an error, not garbage.
    QVERIFY(lzmadecode(packed.mid(12, 5), packed.mid(17), data.size() + 10).isEmpty());
    // A header may declare a dictionary of 4 GiB; the stream still needs no
    // more than its own length of it.
    QByteArray greedy = packed.mid(12, 5);
    // Property bytes 1-4 are the little-endian dictionary size, set here to its maximum.
    qToLittleEndian<quint32>(0xffffffffu, greedy.data() + 1);
    QVERIFY(lzmadecode(greedy, packed.mid(17), data.size()) == data);
}

void tst_swfmovie::bombs_data()
{
    QTest::addColumn<QByteArray>("movie");
    QTest::addColumn<QString>("reason");

    const quint32 limit = quint32(swfmovie::largestmovie);
    QTest::newRow("zlib, 1 MB declaring 1 GiB") << moviepack::zlibbomb(1u << 30, 1024)
                                                << QStringLiteral("more than 64 MiB");
    QTest::newRow("zlib, 1 GiB behind a small length") << moviepack::zlibbomb(1u << 20, 1024)
                                                       << QStringLiteral("more than 65535 frames");
    QTest::newRow("zlib, 1 GiB behind the largest length") << moviepack::zlibbomb(limit, 1024)
                                                           << QStringLiteral("more than 65535 frames");
    const QByteArray frames = moviepack::lzmabomb(limit);
    QByteArray claims = frames;
    if (!claims.isEmpty())
        qToLittleEndian<quint32>(256u << 20, claims.data() + 4);
    QTest::newRow("lzma, ShowFrame tags up to the limit") << frames << QStringLiteral("more than 65535 frames");
    QTest::newRow("lzma, ShowFrame tags declaring 256 MiB") << claims << QStringLiteral("more than 64 MiB");
}

void tst_swfmovie::bombs()
{
    QFETCH(QByteArray, movie);
    QFETCH(QString, reason);
    if (movie.isEmpty())
        QSKIP("xz is not installed");
    // Inputs stay under 2 MiB, so any large growth measured below comes from prepare itself.
    QVERIFY2(movie.size() < 2 << 20, qPrintable(QString::number(movie.size())));

    const qint64 before = residentkib(false);
    // If the peak cannot be reset, current resident size after the call stands in, a weaker check
    // that can miss a transient peak.
    const bool peaks = resetpeak();
    QElapsedTimer clock;
    clock.start();
    const swfmovie::prepared p = swfmovie::prepare(movie, false, QStringLiteral("inner.swf"));
    const qint64 ms = clock.elapsed();
    const qint64 grown = (peaks ? residentkib(true) : residentkib(false)) - before;
    qInfo("%s: %lld ms, peak %lld MiB above the start", QTest::currentDataTag(), ms, grown / 1024);

    QVERIFY(!p.readable);
    QVERIFY2(p.note.contains(reason), qPrintable(p.note));
    QVERIFY(p.movie.isEmpty());
    // About two copies of the largest movie at worst; the unbounded reader
    // needed gigabytes. Generous for sanitizer builds.
    QVERIFY2(grown < 512 * 1024, qPrintable(QString::number(grown)));
    QVERIFY2(ms < 20000, qPrintable(QString::number(ms)));
}

void tst_swfmovie::largemovies_data()
{
    QTest::addColumn<QByteArray>("movie");
    QTest::addColumn<bool>("readable");

    // One MiB below the limit leaves room for the header and tags; a payload equal to the limit
    // pushes the whole movie over it.
    const qsizetype near = swfmovie::largestmovie - (qsizetype(1) << 20);
    const QByteArray fits = heavy(10, near);
    const QByteArray over = heavy(10, swfmovie::largestmovie);
    QTest::newRow("just under the limit, uncompressed") << fits << true;
    QTest::newRow("just under the limit, zlib") << zlib(fits) << true;
    QTest::newRow("just over the limit, uncompressed") << over << false;
    // The zlib rows show the limit applies to the decompressed size, not the bytes received.
    QTest::newRow("just over the limit, zlib") << zlib(over) << false;
}

void tst_swfmovie::largemovies()
{
    QFETCH(QByteArray, movie);
    QFETCH(bool, readable);

    const swfmovie::prepared p = swfmovie::prepare(movie, false, {});
    QCOMPARE(p.readable, readable);
    if (!readable) {
        QVERIFY2(p.note.contains(QLatin1String("64 MiB")), qPrintable(p.note));
        return;
    }
    QCOMPARE(p.how, swfmovie::mode::bridged);
    QCOMPARE(p.framecount, 10);
    QCOMPARE(swfmovie::read(p.movie).showframes, 10);
}

// Generates main() without creating a QApplication, as these tests need no event loop.
QTEST_APPLESS_MAIN(tst_swfmovie)

#include "tst_swfmovie.moc"
