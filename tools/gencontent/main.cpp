// gencontent: writes the demo world that the development hosts serve.

#include "gencontent.h"
#include "pacingmovie.h"
#include "programoffer.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QSaveFile>

#include <cstdio>

// There are three modes, checked in this order: --pacing-movies, then --offer-update, otherwise a
// full generation. Each mode returns before the options of the later modes are read.
int main(int argc, char *argv[])
{
    // Thumbnails draw text, which needs a GUI application but no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform variable must be set before this constructor runs, because the platform plugin
    // is chosen when the application is built.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("gencontent"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes a complete demo world (catalogue, movies, tracks, thumbnails, "
                       "host pages) into a folder."));
    parser.addHelpOption();
    const QCommandLineOption outoption(QStringLiteral("out"),
                                       QStringLiteral("Folder to write (created or rewritten)."),
                                       QStringLiteral("dir"));
    const QCommandLineOption versionoption(
        QStringLiteral("version"),
        QStringLiteral("Program version offered by the update host, exactly 7 characters."),
        QStringLiteral("version"), QStringLiteral(GENCONTENT_DEFAULT_VERSION));
    const QCommandLineOption itemsoption(
        QStringLiteral("items"),
        QStringLiteral("About this many catalogue rows in total, mostly in the big song category."),
        QStringLiteral("n"));
    const QCommandLineOption catalogueoption(
        QStringLiteral("catalogue-only"),
        QStringLiteral("Write only Data.db: no media, no host files."));
    const QCommandLineOption seedoption(
        QStringLiteral("seed"), QStringLiteral("Seed for names, times, colours and shapes."),
        QStringLiteral("s"), QStringLiteral("1"));
    const QCommandLineOption offeroption(
        QStringLiteral("offer-update"),
        QStringLiteral("Only make the update host offer this program version (four numbers in 7 characters, "
                       "such as 1.0.0.1): versionnew.txt, the program sunnyleafnew and sunnyleafnew.sig, "
                       "its signature as that version, in an existing or new folder."),
        QStringLiteral("version"));
    const QCommandLineOption programoption(
        QStringLiteral("program"), QStringLiteral("The program offered (default: this build's)."),
        QStringLiteral("file"), QStringLiteral(GENCONTENT_DEFAULT_PROGRAM));
    const QCommandLineOption keyoption(
        QStringLiteral("key"),
        QStringLiteral("PEM file of the release key that signs the update host's catalogue and the offered "
                       "program (default: this build's)."),
        QStringLiteral("file"), QStringLiteral(GENCONTENT_DEFAULT_KEY));
    const QCommandLineOption pacingoption(
        QStringLiteral("pacing-movies"),
        QStringLiteral("Only write pacing-12.swf, pacing-24.swf and pacing-30.swf into this folder: 25 s "
                       "movies at 12, 24 and 30 frames per second whose every frame fills the stage with a "
                       "colour of its own, for measuring frame pacing."),
        QStringLiteral("dir"));
    parser.addOptions({outoption, versionoption, itemsoption, catalogueoption, seedoption, offeroption,
                       programoption, keyoption, pacingoption});
    // process() handles --help and unknown options itself and exits the program in those cases.
    parser.process(app);

    // die prints to stderr and returns 1, so each error path can write return die(...).
    auto die = [](const QString &message) {
        std::fprintf(stderr, "gencontent: %s\n", qPrintable(message));
        return 1;
    };
    if (!parser.positionalArguments().isEmpty())
        return die(
            QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first()));

    // Pacing mode needs no --out and ignores every generation option.
    if (parser.isSet(pacingoption)) {
        const QDir dir(parser.value(pacingoption));
        if (!QDir().mkpath(dir.path()))
            return die(QStringLiteral("cannot make the folder %1").arg(dir.path()));
        // The frame count is rate times 25 seconds: 300 frames at 12 fps, 600 at 24 and 750 at 30.
        constexpr int seconds = 25;
        for (const int rate : {12, 24, 30}) {
            // QSaveFile writes to a temporary file and replaces the target only on commit, so a
            // failed write leaves no partial movie behind.
            QSaveFile file(dir.filePath(QStringLiteral("pacing-%1.swf").arg(rate)));
            // Short-circuiting stops at the first failing step, and errorString reports that step.
            // Files already committed for earlier rates remain.
            if (!file.open(QIODevice::WriteOnly)
                || file.write(pacingmovie::movie(rate, rate * seconds)) < 0 || !file.commit())
                return die(QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString()));
            std::printf("%s\n", qPrintable(file.fileName()));
        }
        return 0;
    }

    genoptions options;
    options.out = parser.value(outoption);
    if (options.out.isEmpty())
        return die(QStringLiteral("--out DIR is required"));
    // Offer mode writes only into out/hosts/update, and ignores --version, --items, --seed and
    // --catalogue-only.
    if (parser.isSet(offeroption)) {
        const programoffer offer{QDir(options.out).filePath(QStringLiteral("hosts/update")),
                                 parser.value(offeroption), parser.value(programoption),
                                 parser.value(keyoption)};
        // The key falls back to a build-time default, which can be empty. The program is refused
        // here rather than being offered without a signature.
        if (offer.privatekey.isEmpty())
            return die(QStringLiteral("this build has no release key of its own: give --key FILE"));
        QString error;
        if (!writeprogramoffer(offer, [](const QString &line) { std::printf("%s\n", qPrintable(line)); }, &error))
            return die(error);
        return 0;
    }
    options.version = parser.value(versionoption);
    options.catalogueonly = parser.isSet(catalogueoption);
    options.privatekey = parser.value(keyoption);
    // ok is reused for both parses. options.items keeps 0 (the everyday size) unless --items is
    // given, and an explicit 0 or a negative value is rejected.
    bool ok = true;
    if (parser.isSet(itemsoption)) {
        options.items = parser.value(itemsoption).toLongLong(&ok);
        if (!ok || options.items <= 0)
            return die(QStringLiteral("--items needs a positive number"));
    }
    // --seed always has a value because it defaults to "1". Text that does not parse as an
    // unsigned number fails here.
    options.seed = parser.value(seedoption).toULongLong(&ok);
    if (!ok)
        return die(QStringLiteral("--seed needs a non-negative number"));

    gensummary summary;
    QString error;
    const bool done = generateworld(
        options,
        [](const QString &line) {
            std::printf("%s\n", qPrintable(line));
            std::fflush(stdout);
        },
        &summary, &error);
    if (!done)
        return die(error);

    // Catalogue-only runs write no media or host files, so only the row count is worth reporting.
    if (options.catalogueonly)
        std::printf("done in %.1f s: %d catalogue rows\n", summary.seconds, summary.rows);
    else
        std::printf("done in %.1f s: %d catalogue rows (%d on the update host), %d movies, "
                    "%d thumbnails, %d tracks\n",
                    summary.seconds, summary.rows, summary.updaterows, summary.movies,
                    summary.thumbnails, summary.tracks);
    return 0;
}
