#pragma once

#include <QByteArray>
#include <QString>

// Ed25519 signatures of the release key: raw 32-byte public keys and raw
// 64-byte signatures, as the update host serves them. A catalogue's signature
// covers its bytes; a program's covers the version it is offered as and the
// SHA-256 of its bytes, so the signature of one release cannot be served
// again under another version.
namespace releasesignature {

constexpr int publickeysize = 32;
constexpr int signaturesize = 64;
// A program larger than this is never read for a check.
constexpr qint64 maxsignedsize = 512ll << 20;

// The release key compiled into this program.
QByteArray releasekey();

// Whether `signature` is the signature of the bytes of `path` under
// `publickey`. False for a missing or oversized file, a key or signature of
// the wrong size, or any failure of the check itself.
bool verifyfile(const QString &path, const QByteArray &signature,
                const QByteArray &publickey = releasekey());
bool verify(const QByteArray &data, const QByteArray &signature,
            const QByteArray &publickey = releasekey());

// What a program's signature covers:
// "sunnyleaf-program\n" + version + "\n" + SHA-256 in lower-case hex + "\n".
QByteArray programmessage(const QString &version, const QByteArray &sha256);
// The SHA-256 of the file at `path`, read in pieces; empty for a missing,
// empty or oversized file.
QByteArray filesha256(const QString &path);
// Whether `signature` signs the program at `path` offered as `version`.
bool verifyprogram(const QString &path, const QString &version, const QByteArray &signature,
                   const QByteArray &publickey = releasekey());

// Signing, for the tools and tests that hold a private key in PEM form.
// Empty on failure.
QByteArray sign(const QByteArray &data, const QString &privatekeypem);
// The signature of the program `bytes` offered as `version`.
QByteArray signprogram(const QByteArray &bytes, const QString &version, const QString &privatekeypem);
// The raw public key of a PEM private key; empty on failure.
QByteArray publickeyof(const QString &privatekeypem);

} // namespace releasesignature
