#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// MP3 tracks made with Debian's espeak-ng, sox and lame.
namespace audiomaker {

struct track
{
    QString title;
    QString target; // final .mp3 path
    quint64 seed = 0;
    bool spoken = false; // the title read out over a soft tune; otherwise only the tune
};

// Programs missing from PATH, with the Debian package that brings each.
QStringList missingtools();

// Tracks are titled "…（故事）" and so on; titles of stories and songs are read out.
bool wantsspeech(const QString &title);

// Encodes every track, at most `parallel` at once, into temporary files in
// `workdir` (on the same file system as the targets) renamed into place.
// Stops at the first failure and describes it in `error`.
bool encode(const QList<track> &tracks, const QString &workdir, int parallel,
            const std::function<void(const QString &)> &log, QString *error);

} // namespace audiomaker
