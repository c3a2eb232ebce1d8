#pragma once

#include <QString>

#include <functional>

// Writes the demo world: the catalogue, the media on the resource and image
// hosts, the update host's files and the portal's pages.
struct genoptions
{
    QString out;
    QString version; // exactly 7 characters
    qint64 items = 0; // about this many catalogue rows; 0 for the everyday size
    bool catalogueonly = false;
    // PEM file of the release key that signs the update host's catalogue;
    // empty leaves it unsigned, and the client then refuses it.
    QString privatekey;
    quint64 seed = 1;
    int parallelencodes = 2;
};

struct gensummary
{
    int rows = 0; // rows of the main catalogue
    int updaterows = 0; // rows of the update host's catalogue
    int movies = 0;
    int thumbnails = 0;
    int tracks = 0;
    int pruned = 0; // files of an earlier run that the catalogue no longer names
    double seconds = 0;
};

// One line per step goes to `log` (it may be called from worker threads, one
// call at a time). Returns false with `error` set on the first failure.
// Media need a QGuiApplication for the thumbnails' text.
bool generateworld(const genoptions &options, const std::function<void(const QString &)> &log,
                   gensummary *summary, QString *error);
