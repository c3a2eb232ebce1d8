/*
 * Publishes a program version to the update host's folder. The version must be seven characters
 * that parse as four numbers, which leaves one digit each when they are dot-separated, as in
 * 1.0.0.1. The program is then read and signed with the release key, and the program, its
 * signature and the version file are written in that order through save.
 */
#include "programoffer.h"

#include "update/releasesignature.h"
#include "update/releaseversion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// A QSaveFile shows the file only once committed; a failed open, short write or failed commit sets
// the error to the path and the file's message.
bool save(const QString &path, const QByteArray &data, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace

bool writeprogramoffer(const programoffer &offer, const std::function<void(const QString &)> &log,
                       QString *error)
{
    // The client takes nothing else.
    if (offer.version.size() != 7 || !releaseversion::parse(offer.version)) {
        *error = QStringLiteral("the offered version must be four numbers in exactly 7 characters (1.0.0.1), got \"%1\"")
                     .arg(offer.version);
        return false;
    }
    QFile program(offer.program);
    if (!program.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2 (build the program first)").arg(offer.program, program.errorString());
        return false;
    }
    const QByteArray bytes = program.readAll();
    // Signing takes the version as well as the bytes, so the version file written below must carry
    // the same string.
    const QByteArray signature = releasesignature::signprogram(bytes, offer.version, offer.privatekey);
    if (signature.isEmpty()) {
        *error = QStringLiteral("cannot sign with the release key %1").arg(offer.privatekey);
        return false;
    }
    const QDir dir(offer.updatedir);
    // mkpath also creates missing parents and succeeds when the folder already exists.
    if (!dir.mkpath(QStringLiteral("."))) {
        *error = QStringLiteral("%1: cannot create the folder").arg(offer.updatedir);
        return false;
    }
    // The program and its signature first: a host never names a version
    // whose program is not there yet.
    if (!save(dir.filePath(QStringLiteral("sunnyleafnew")), bytes, error)
        || !save(dir.filePath(QStringLiteral("sunnyleafnew.sig")), signature, error)
        || !save(dir.filePath(QStringLiteral("versionnew.txt")), offer.version.toLatin1(), error))
        return false;
    // The log callback is optional; an empty one is skipped.
    if (log)
        log(QStringLiteral("the update host offers version %1: sunnyleafnew (%2 bytes) and its signature as that version")
                .arg(offer.version)
                .arg(bytes.size()));
    return true;
}
