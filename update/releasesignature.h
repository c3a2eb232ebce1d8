#pragma once

#include <QByteArray>
#include <QString>

// Ed25519 signatures over a whole program file: raw 32-byte public keys and
// raw 64-byte signatures, as the update host serves them.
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

// Signing, for the tools and tests that hold a private key in PEM form.
// Empty on failure.
QByteArray sign(const QByteArray &data, const QString &privatekeypem);
// The raw public key of a PEM private key; empty on failure.
QByteArray publickeyof(const QString &privatekeypem);

} // namespace releasesignature
