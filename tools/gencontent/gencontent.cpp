/*
 * Builds a demo world on disk from a seed. It checks the options, builds the demo catalogue, and
 * writes Data.db. Unless only the catalogue is wanted, it also writes the update host's Data.db
 * with an optional signature, MP3 tracks, SWF movies, PNG thumbnails and host pages, then removes
 * files an earlier run left behind. Audio encodes on a std::async thread and movies on a thread
 * pool, while thumbnails and pages are made on the calling thread. Both workers are joined before
 * pruning. Every file this run writes is added to `written` on the calling thread, so prune spares
 * exactly those.
 */
#include "gencontent.h"

#include "audiomaker.h"
#include "democatalogue.h"
#include "hostpages.h"
#include "moviemaker.h"
#include "thumbnails.h"

#include "update/releasesignature.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMutex>
#include <QSet>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThreadPool>

#include <atomic>
#include <filesystem>
#include <future>
#include <system_error>

namespace {

// Makes the parent folder, writes into a QTemporaryFile beside `path`, then renames it over
// `path`. On any failure it sets *error, which must not be null, and returns false; the temporary
// file still has auto-remove on, so its destructor deletes it.
bool writefile(const QString &path, const QByteArray &data, QString *error)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        *error = QStringLiteral("%1: cannot create the folder").arg(path);
        return false;
    }
    // A temporary name, then a rename over the old file: readers never see a
    // half-written file. No fsync (QSaveFile would do one per file, which
    // triples the run time); a lost world is simply generated again.
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open() || file.write(data) != data.size() || !file.flush()) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    // Owner read/write plus read for group and others, the mode the file keeps once it is renamed
    // to `path`.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    std::error_code ec;
    // The error_code overload reports failure through `ec` instead of throwing; on POSIX the
    // rename replaces an existing `path` in one step.
    std::filesystem::rename(file.fileName().toStdString(), path.toStdString(), ec);
    if (ec) {
        *error = QStringLiteral("%1: cannot rename into place (%2)")
                     .arg(path, QString::fromStdString(ec.message()));
        return false;
    }
    // The data now lives at `path`; auto-remove is switched off so the destructor leaves it alone.
    file.setAutoRemove(false);
    return true;
}

// Removes files under `root` that this run did not write, then empty folders.
int prune(const QString &root, const QSet<QString> &keep)
{
    int removed = 0;
    QDirIterator files(root, QDir::Files | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = QFileInfo(files.next()).absoluteFilePath();
        // `keep` holds absolute paths, so each entry is made absolute before the lookup; only
        // removals that succeed are counted.
        if (!keep.contains(path) && QFile::remove(path))
            ++removed;
    }
    QDirIterator dirs(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                      QDirIterator::Subdirectories);
    QStringList folders;
    while (dirs.hasNext())
        folders << dirs.next();
    // Longest paths first puts children before their parents, e.g. "a/b/c" (5 characters) before
    // "a/b" (3), so a parent emptied by its child's removal is removed too.
    std::sort(folders.begin(), folders.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &folder : folders)
        QDir().rmdir(folder); // only succeeds when empty
    return removed;
}

} // namespace

bool generateworld(const genoptions &options, const std::function<void(const QString &)> &rawlog,
                   gensummary *summary, QString *error)
{
    QElapsedTimer clock;
    clock.start();
    QMutex logmutex;
    // Called from both this thread and the audio thread, so the mutex keeps caller callbacks from
    // overlapping.
    auto log = [&](const QString &line) {
        if (!rawlog)
            return;
        QMutexLocker lock(&logmutex);
        rawlog(line);
    };
    // Filled as the run goes and copied to *summary only on success.
    gensummary done;
    QString failure;
    // Returns false so each check can be written as `return fail(...)`; the message is kept only
    // when the caller passed `error`.
    auto fail = [&](const QString &message) {
        if (error)
            *error = message;
        return false;
    };

    if (options.out.isEmpty())
        return fail(QStringLiteral("no output folder given"));
    // The version is written as-is, as Latin-1, into versionnew.txt.
    if (options.version.size() != 7)
        return fail(QStringLiteral("the version must be exactly 7 characters, got \"%1\"")
                        .arg(options.version));
    // Thumbnails draw text with Qt's GUI classes; catalogue-only runs draw nothing and skip this
    // check.
    if (!options.catalogueonly && !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return fail(QStringLiteral("drawing thumbnails needs a QGuiApplication"));

    if (!options.catalogueonly) {
        // Before anything is written, so a failed run leaves an old world alone.
        const QStringList missing = audiomaker::missingtools();
        if (!missing.isEmpty())
            return fail(QStringLiteral("cannot make the MP3 tracks, missing: ")
                        + missing.join(QStringLiteral(", ")));
    }

    const QDir out(QFileInfo(options.out).absoluteFilePath());
    if (!out.mkpath(QStringLiteral(".")))
        return fail(QStringLiteral("%1: cannot create the folder").arg(out.path()));
    log(QStringLiteral("output folder %1").arg(out.path()));

    const democatalogue catalogue = builddemocatalogue({options.seed, options.items});
    for (const demoitem &item : catalogue.items) {
        // `rows` counts only rows the main Data.db gets; `updaterows` counts all. Example: 10
        // items, 2 of them newer, gives rows 8, updaterows 10 and "2 more" in the log.
        done.rows += !item.newer;
        ++done.updaterows;
    }
    log(QStringLiteral("catalogue: %1 rows in %2 categories, %3 more on the update host")
            .arg(done.rows)
            .arg(catalogue.categories.size())
            .arg(done.updaterows - done.rows));

    // The client's own Data.db, without the newer rows.
    if (!writedatadb(out.filePath(QStringLiteral("Data.db")), catalogue, false, &failure))
        return fail(failure);
    log(QStringLiteral("wrote Data.db (%1 bytes)")
            .arg(QFileInfo(out.filePath(QStringLiteral("Data.db"))).size()));

    // A catalogue-only run ends here: no host folders, no media and no pruning.
    if (options.catalogueonly) {
        done.seconds = clock.elapsed() / 1000.0;
        if (summary)
            *summary = done;
        return true;
    }

    const QString updatedir = out.filePath(QStringLiteral("hosts/update"));
    const QString resourcedir = out.filePath(QStringLiteral("hosts/resource"));
    const QString imagedir = out.filePath(QStringLiteral("hosts/image"));
    const QString portaldir = out.filePath(QStringLiteral("hosts/portal"));
    if (!QDir().mkpath(updatedir) || !QDir().mkpath(resourcedir))
        return fail(QStringLiteral("%1: cannot create the host folders").arg(out.path()));

    const QString updatedb = QDir(updatedir).filePath(QStringLiteral("Data.db"));
    if (!writedatadb(updatedb, catalogue, true, &failure))
        return fail(failure);
    log(QStringLiteral("wrote hosts/update/Data.db (%1 rows)").arg(done.updaterows));
    // The client keeps a refreshed catalogue only when the release key signs it.
    const QString updatesig = updatedb + QStringLiteral(".sig");
    if (options.privatekey.isEmpty()) {
        // Drops a signature left by an earlier run, which would not match the database just
        // written.
        QFile::remove(updatesig);
        log(QStringLiteral("no release key given: hosts/update/Data.db is unsigned, and the client refuses it"));
    } else {
        QFile db(updatedb);
        const QByteArray signature
            = db.open(QIODevice::ReadOnly) ? releasesignature::sign(db.readAll(), options.privatekey) : QByteArray();
        if (signature.isEmpty())
            return fail(QStringLiteral("cannot sign hosts/update/Data.db with the release key %1").arg(options.privatekey));
        if (!writefile(updatesig, signature, &failure))
            return fail(failure);
        log(QStringLiteral("wrote hosts/update/Data.db.sig"));
    }

    QSet<QString> written;
    auto keep
        = [&written](const QString &path) { written.insert(QFileInfo(path).absoluteFilePath()); };

    // Audio first: the encoders are separate processes and run while the
    // movies and pictures are drawn here.
    QList<audiomaker::track> tracks;
    for (const demoitem &item : catalogue.items) {
        if (!item.ismp3())
            continue;
        const QString target = resourcedir + item.url();
        // Each track's seed mixes the run seed with its point, so tracks differ from each other
        // but repeat for the same seed.
        tracks.append({item.name, target, mixseed(options.seed, quint64(item.point)),
                       audiomaker::wantsspeech(item.name)});
        keep(target);
    }
    // Lives under resourcedir; if a run is cut short, the next run removes it in the stale-folder
    // sweep below.
    QTemporaryDir workdir(resourcedir + QStringLiteral("/.gencontent-XXXXXX"));
    if (!workdir.isValid())
        return fail(QStringLiteral("%1: cannot create a work folder (%2)")
                        .arg(resourcedir, workdir.errorString()));
    log(QStringLiteral("encoding %1 MP3 tracks, %2 at a time")
            .arg(tracks.size())
            .arg(options.parallelencodes));
    QString audiofailure;
    // Runs on its own thread and captures by reference; `tracks`, `workdir` and `audiofailure`
    // must outlive it, which their earlier declarations ensure.
    std::future<bool> audio = std::async(std::launch::async, [&] {
        return audiomaker::encode(tracks, workdir.path(), options.parallelencodes, log,
                                  &audiofailure);
    });

    // Movies are pure computation: a pool of their own. Thumbnails stay on this
    // thread, where text rendering is known to be safe.
    QMutex moviemutex;
    QString moviefailure;
    std::atomic<bool> moviefailed = false;
    QThreadPool moviepool;
    for (const demoitem &item : catalogue.items) {
        // Relisted rows point at another row's files, so each movie is made once, by the row that
        // owns it.
        if (!item.isswf() || item.relisted)
            continue;
        const QString path = resourcedir + item.url();
        keep(path);
        ++done.movies;
        // The item and path are copied into each task; after the first failure, the remaining
        // tasks return without writing.
        moviepool.start([&, item, path] {
            QString message;
            if (moviefailed || writefile(path, moviemaker::movie(item, options.seed), &message))
                return;
            QMutexLocker lock(&moviemutex);
            // exchange lets only the first failing task store its message.
            if (!moviefailed.exchange(true))
                moviefailure = message;
        });
    }
    // From here on an early return leaves through the destructors of the pool
    // and the future, which wait for the workers; everything the workers use
    // is declared before them and outlives them.
    auto finishaudio = [&] { return audio.valid() ? audio.get() : true; };

    if (!writefile(out.filePath(QStringLiteral("waitlogo.swf")), moviemaker::waitlogo(), &failure))
        return fail(failure);
    log(QStringLiteral("wrote waitlogo.swf (%1 frames)").arg(moviemaker::waitlogoframes));

    for (const demoitem &item : catalogue.items) {
        // Rows without a picture, and relisted rows, get no thumbnail.
        if (item.pic().isEmpty() || item.relisted)
            continue;
        const QString path = imagedir + item.pic();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!thumbnails::draw(item, options.seed).save(&buffer, "PNG"))
            return fail(QStringLiteral("%1: cannot encode the PNG").arg(path));
        if (!writefile(path, png, &failure))
            return fail(failure);
        keep(path);
        ++done.thumbnails;
    }
    log(QStringLiteral("wrote %1 thumbnails under hosts/image/pic").arg(done.thumbnails));

    QByteArray notes;
    {
        // The update notes are stored as GBK bytes; hasError is checked once after every line has
        // been encoded.
        QStringEncoder gbk("GBK");
        if (!gbk.isValid())
            return fail(QStringLiteral("this Qt has no GBK encoder"));
        for (const QString &line : hostpages::updatenotes(catalogue))
            notes += QByteArray(gbk.encode(line + QLatin1Char('\n')));
        if (gbk.hasError())
            return fail(QStringLiteral("an update note does not fit GBK"));
    }
    const QList<QPair<QString, QByteArray>> pages {
        {updatedir + QStringLiteral("/versionnew.txt"), options.version.toLatin1()},
        {updatedir + QStringLiteral("/updatecontent.txt"), notes},
        {updatedir + QStringLiteral("/soft.html"), hostpages::featured(catalogue, options.version)},
        {portaldir + QStringLiteral("/index.html"), hostpages::portalindex(catalogue)},
        {portaldir + QStringLiteral("/desk/adm/loading.html"), hostpages::loading()},
        {portaldir + QStringLiteral("/desk/adm/listad.html"), hostpages::sidead()},
    };
    for (const auto &[path, data] : pages) {
        if (!writefile(path, data, &failure))
            return fail(failure);
        log(QStringLiteral("wrote %1").arg(out.relativeFilePath(path)));
    }

    // Movies are joined before audio; a movie failure is reported even when audio also failed.
    moviepool.waitForDone();
    if (moviefailed)
        return fail(moviefailure);
    log(QStringLiteral("wrote %1 SWF movies under hosts/resource/swf").arg(done.movies));
    // get() may be called only once on a future; valid() guards a second call.
    if (!finishaudio())
        return fail(audiofailure);
    done.tracks = int(tracks.size());
    log(QStringLiteral("encoded %1 MP3 tracks under hosts/resource/mp3").arg(done.tracks));

    // This run's work folder goes first, so the sweep below finds only those left by interrupted
    // runs.
    workdir.remove();
    // Work folders of runs that were cut short.
    for (const QFileInfo &stale :
         QDir(resourcedir)
             .entryInfoList({QStringLiteral(".gencontent-*")}, QDir::Dirs | QDir::Hidden))
        QDir(stale.absoluteFilePath()).removeRecursively();
    // Only the media folders are pruned; Data.db, the pages and waitlogo.swf are overwritten in
    // place instead.
    for (const QString &root :
         {resourcedir + QStringLiteral("/swf"), resourcedir + QStringLiteral("/mp3"),
          imagedir + QStringLiteral("/pic")})
        done.pruned += prune(root, written);
    if (done.pruned)
        log(QStringLiteral("removed %1 files of an earlier run").arg(done.pruned));

    done.seconds = clock.elapsed() / 1000.0;
    if (summary)
        *summary = done;
    return true;
}
