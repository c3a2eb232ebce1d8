/*
 * Generates MP3 tracks by running external programs: espeak-ng reads a title aloud, sox
 * synthesises a short pentatonic tune and mixes it under the voice, and lame encodes the result.
 * Each track's randomness comes only from its seed, so the same seed gives the same tune and
 * spoken line. encode first checks that the programs exist, then runs make for each track on a
 * thread pool; make works in numbered scratch files in the work directory and finally renames the
 * MP3 onto its target path. The first failure is recorded and stops tracks that have not started
 * yet.
 */
#include "audiomaker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace audiomaker {

namespace {

constexpr int samplerate = 22050; // what espeak-ng writes; the mix needs one rate
// Spoken tracks are trimmed to this many seconds; tunes alone are at most 18 seconds and need no
// trim.
constexpr double longest = 20.0;

struct tool
{
    const char *program;
    const char *package;
};
const tool tools[] = {{"espeak-ng", "espeak-ng"}, {"sox", "sox"}, {"lame", "lame"}};

// Starts one program and waits up to 10 s for it to start and 2 minutes for it to finish. Output
// channels are merged, so a failure message can quote what the program printed, cut to 400
// characters. On a timeout the process is killed and waited for, so the QProcess is not destroyed
// while the child still runs.
bool run(const QString &program, const QStringList &arguments, QString *error)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // lame and espeak-ng read their Chinese arguments through the locale.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) {
        *error = QStringLiteral("cannot start %1: %2").arg(program, process.errorString());
        return false;
    }
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        *error = QStringLiteral("%1 did not finish").arg(program);
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = QStringLiteral("%1 failed (exit code %2): %3")
                     .arg(program)
                     .arg(process.exitCode())
                     .arg(QString::fromLocal8Bit(process.readAll()).trimmed().left(400));
        return false;
    }
    return true;
}

// sox arguments for a little pentatonic tune of about `seconds`.
QStringList tune(QRandomGenerator &rng, double seconds, double volume)
{
    static const int steps[] = {0, 2, 4, 7, 9}; // C D E G A
    // The root lies 0 to 4 semitones above middle C, and each note is one beat of 0.22 to 0.33 s,
    // or two beats with a 1-in-4 chance.
    const double root = 261.63 * std::pow(2.0, rng.bounded(5) / 12.0);
    const char *instrument = rng.bounded(2) ? "pluck" : "sine";
    const double beat = 0.22 + rng.bounded(12) / 100.0;
    QStringList args;
    int degree = 5 + rng.bounded(3); // index into two octaves of the scale
    double elapsed = 0;
    while (elapsed < seconds - 1e-6) {
        // When fewer than two beats remain, the last note takes the whole remainder, so the notes
        // add up to exactly seconds.
        const bool last = elapsed + 2 * beat > seconds;
        double length = last ? seconds - elapsed : beat * (1 + (rng.bounded(4) == 0));
        if (last)
            degree = 5; // home to the root
        // A degree maps to a scale step plus whole octaves: degree 7 is steps[2] = 4 semitones
        // plus 12, so 16 semitones above the root. Degree 5 is the root an octave up.
        const double frequency
            = root * std::pow(2.0, (steps[degree % 5] + 12 * (degree / 5)) / 12.0);
        if (!args.isEmpty())
            args << QStringLiteral(":");
        // Each note is its own effects chain, separated by ":", with a 10-ms fade-in, a fade-out
        // over its last 60 % and the given volume.
        args << QStringLiteral("synth") << QString::number(length, 'f', 3)
             << QString::fromLatin1(instrument) << QString::number(frequency, 'f', 2)
             << QStringLiteral("fade") << QStringLiteral("q") << QStringLiteral("0.01")
             << QString::number(length, 'f', 3) << QString::number(length * 0.6, 'f', 3)
             << QStringLiteral("vol") << QString::number(volume, 'f', 2);
        elapsed += length;
        // A random walk of -2 to +2 scale steps, kept between degrees 1 and 9 so it never leaves
        // the table's two octaves.
        degree = std::clamp(degree + int(rng.bounded(5)) - 2, 1, 9);
    }
    return args;
}

const char *const speechlines[] = {
    "小朋友们，一起来听吧！", "宝宝乖乖，安静听一听。", "跟着音乐拍拍手，我们一起唱。",
    "听完故事要早点睡觉哦。", "今天也要开开心心的！",
};

bool make(const track &t, const QString &workdir, int index, QString *error)
{
    // Folds the 64-bit seed into the 32 bits that QRandomGenerator takes by XOR-ing its halves.
    QRandomGenerator rng(quint32(t.seed ^ (t.seed >> 32)));
    // Scratch names come from the track's index, so tracks encoded at the same time in one work
    // directory never share a file.
    const QString stem = QDir(workdir).filePath(QString::number(index));
    const QString speech = stem + QStringLiteral("-speech.wav");
    const QString music = stem + QStringLiteral("-tune.wav");
    const QString mixed = stem + QStringLiteral("-mix.wav");
    const QString encoded = stem + QStringLiteral(".mp3");
    // sox output options placed before the output file: one rate, mono, 16 bit, so the speech and
    // the tune can be mixed.
    const QStringList raw {QStringLiteral("-r"), QString::number(samplerate), QStringLiteral("-c"),
                           QStringLiteral("1"),  QStringLiteral("-b"),        QStringLiteral("16")};

    QString source = music;
    if (t.spoken) {
        QString spokentitle = t.title;
        // Drops full-width parenthesised notes before reading, so "龟兔赛跑（故事）" is spoken as "龟兔赛跑",
        // followed by a randomly chosen line.
        spokentitle.remove(QRegularExpression(QStringLiteral("（[^）]*）")));
        const QString text = spokentitle + QStringLiteral("。")
            + QString::fromUtf8(speechlines[rng.bounded(int(std::size(speechlines)))]);
        if (!run(QStringLiteral("espeak-ng"),
                 {QStringLiteral("-v"), QStringLiteral("cmn"), QStringLiteral("-s"),
                  QStringLiteral("150"), QStringLiteral("-w"), speech, text},
                 error))
            return false;
        // Tunes under speech last 8 to 16 s at volume 0.3; tunes alone last 4 to 18 s at 0.7.
        const double seconds = 8 + rng.bounded(9);
        if (!run(QStringLiteral("sox"),
                 QStringList {QStringLiteral("-n")} + raw + QStringList {music}
                     + tune(rng, seconds, 0.3),
                 error))
            return false;
        // The voice over the tune; never longer than the longest track.
        if (!run(QStringLiteral("sox"),
                 {QStringLiteral("-m"), QStringLiteral("-v"), QStringLiteral("0.9"), speech,
                  QStringLiteral("-v"), QStringLiteral("0.5"), music, mixed, QStringLiteral("trim"),
                  QStringLiteral("0"), QString::number(longest), QStringLiteral("gain"),
                  QStringLiteral("-n"), QStringLiteral("-1")},
                 error))
            return false;
        // From here on the mixed file is encoded instead of the bare tune.
        source = mixed;
    } else {
        const double seconds = 4 + rng.bounded(15);
        if (!run(QStringLiteral("sox"),
                 QStringList {QStringLiteral("-n")} + raw + QStringList {music}
                     + tune(rng, seconds, 0.7),
                 error))
            return false;
    }
    if (!run(QStringLiteral("lame"),
             // 44.1 kHz: GStreamer's mpg123 decoder (1.22) prints a critical for
             // the LAME header frame of a 22.05 kHz (MPEG-2) file at every start.
             {QStringLiteral("--quiet"), QStringLiteral("-m"), QStringLiteral("m"),
              QStringLiteral("--resample"), QStringLiteral("44.1"),
              QStringLiteral("-b"), QStringLiteral("64"), QStringLiteral("--id3v2-only"),
              QStringLiteral("--id3v2-utf16"), QStringLiteral("--tt"), t.title,
              QStringLiteral("--ta"), QStringLiteral("阳光叶"), source, encoded},
             error))
        return false;
    // A file that was never made for this kind of track just fails to remove, which is ignored.
    for (const QString &scratch : {speech, music, mixed})
        QFile::remove(scratch);

    // std::filesystem::rename moves without copying only within one file system, which is why the
    // work directory has to share it with the targets.
    QDir().mkpath(QFileInfo(t.target).absolutePath());
    std::error_code ec;
    std::filesystem::rename(encoded.toStdString(), t.target.toStdString(), ec);
    if (ec) {
        *error = QStringLiteral("cannot move %1 into place: %2")
                     .arg(t.target, QString::fromStdString(ec.message()));
        return false;
    }
    return true;
}

} // namespace

QStringList missingtools()
{
    QStringList missing;
    for (const tool &t : tools)
        if (QStandardPaths::findExecutable(QString::fromLatin1(t.program)).isEmpty())
            missing << QStringLiteral("%1 (Debian package %2)")
                           .arg(QString::fromLatin1(t.program), QString::fromLatin1(t.package));
    return missing;
}

bool wantsspeech(const QString &title)
{
    // Any one of these words anywhere in the title is enough: "小燕子（童声）" and "洗澡歌" are read out,
    // "摇篮曲" is not.
    for (const char *word : {"故事", "歌", "童声"})
        if (title.contains(QString::fromUtf8(word)))
            return true;
    return false;
}

bool encode(const QList<track> &tracks, const QString &workdir, int parallel,
            const std::function<void(const QString &)> &log, QString *error)
{
    const QStringList missing = missingtools();
    if (!missing.isEmpty()) {
        *error = QStringLiteral("missing tools: ") + missing.join(QStringLiteral(", "));
        return false;
    }
    // The tasks capture everything by reference; waitForDone below keeps tracks, the mutex and
    // firsterror alive until every task has returned.
    QThreadPool pool;
    pool.setMaxThreadCount(std::max(1, parallel));
    QMutex mutex;
    QString firsterror;
    std::atomic<bool> failed = false;
    for (int i = 0; i < tracks.size(); ++i) {
        pool.start([&, i] {
            // Tasks that start after a failure return at once; tasks already running still finish.
            if (failed)
                return;
            QString message;
            if (!make(tracks.at(i), workdir, i, &message)) {
                QMutexLocker lock(&mutex);
                // exchange lets only the first failing task write firsterror, even when several
                // fail together.
                if (!failed.exchange(true))
                    firsterror = QStringLiteral("%1: %2").arg(tracks.at(i).target, message);
                return;
            }
            if (log) {
                // Held so the log callback is never called from two threads at once.
                QMutexLocker lock(&mutex);
                log(QStringLiteral("  %1 %2").arg(QFileInfo(tracks.at(i).target).fileName(),
                                                  tracks.at(i).title));
            }
        });
    }
    pool.waitForDone();
    if (failed) {
        *error = firsterror;
        return false;
    }
    return true;
}

} // namespace audiomaker
