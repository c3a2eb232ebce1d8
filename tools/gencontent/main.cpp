// gencontent: writes the demo world that the development hosts serve.

#include "gencontent.h"

#include <QCommandLineParser>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Thumbnails draw text, which needs a GUI application but no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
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
    parser.addOptions({outoption, versionoption, itemsoption, catalogueoption, seedoption});
    parser.process(app);

    auto die = [](const QString &message) {
        std::fprintf(stderr, "gencontent: %s\n", qPrintable(message));
        return 1;
    };
    if (!parser.positionalArguments().isEmpty())
        return die(
            QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first()));

    genoptions options;
    options.out = parser.value(outoption);
    if (options.out.isEmpty())
        return die(QStringLiteral("--out DIR is required"));
    options.version = parser.value(versionoption);
    options.catalogueonly = parser.isSet(catalogueoption);
    bool ok = true;
    if (parser.isSet(itemsoption)) {
        options.items = parser.value(itemsoption).toLongLong(&ok);
        if (!ok || options.items <= 0)
            return die(QStringLiteral("--items needs a positive number"));
    }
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

    if (options.catalogueonly)
        std::printf("done in %.1f s: %d catalogue rows\n", summary.seconds, summary.rows);
    else
        std::printf("done in %.1f s: %d catalogue rows (%d on the update host), %d movies, "
                    "%d thumbnails, %d tracks\n",
                    summary.seconds, summary.rows, summary.updaterows, summary.movies,
                    summary.thumbnails, summary.tracks);
    return 0;
}
