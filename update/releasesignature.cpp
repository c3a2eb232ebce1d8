/*
 * Signs and checks Ed25519 signatures through OpenSSL's EVP interface. Checks take a raw 32-byte
 * public key and a raw 64-byte signature, while signing loads an Ed25519 private key from a PEM
 * file. Program signatures cover the text built by programmessage, so verifyprogram hashes the
 * file on disk and signprogram hashes bytes in memory, and both then hand that same text to verify
 * or sign. The small deleter structs let unique_ptr free each OpenSSL object on every early
 * return.
 */
#include "update/releasesignature.h"

#include "releasekey.h"

#include <QCryptographicHash>
#include <QFile>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace releasesignature {

namespace {

struct pkeyfree {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct ctxfree {
    void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
};
struct biofree {
    void operator()(BIO *bio) const { BIO_free(bio); }
};
using pkeyptr = std::unique_ptr<EVP_PKEY, pkeyfree>;
using ctxptr = std::unique_ptr<EVP_MD_CTX, ctxfree>;

// Reads at most 64 << 10 = 65536 bytes of the PEM file and parses them from a memory BIO. Any key
// that is not Ed25519 yields null, so sign and publickeyof fail instead of using another
// algorithm.
pkeyptr loadprivate(const QString &pemfile)
{
    QFile file(pemfile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray pem = file.read(64 << 10);
    std::unique_ptr<BIO, biofree> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    if (!bio)
        return {};
    pkeyptr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        return {};
    return key;
}

// Sizes are checked first so that EVP_PKEY_new_raw_public_key always gets exactly 32 bytes and the
// one-shot verify gets exactly 64. Ed25519 in EVP takes no digest (the null md) and checks the
// whole message in a single EVP_DigestVerify call.
bool verifybytes(const unsigned char *data, size_t size, const QByteArray &signature,
                 const QByteArray &publickey)
{
    if (signature.size() != signaturesize || publickey.size() != publickeysize)
        return false;
    pkeyptr key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                            reinterpret_cast<const unsigned char *>(publickey.constData()),
                                            publickeysize));
    ctxptr ctx(EVP_MD_CTX_new());
    if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // EVP_DigestVerify gives 1 for a good signature, 0 for a bad one and a negative value on
    // error. Only 1 counts, so an error also reads as "not verified".
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                            signaturesize, data, size)
           == 1;
}

} // namespace

QByteArray releasekey()
{
    // The hex key is fixed at build time. A key that does not decode to 32 bytes fails the size
    // check in verifybytes, so every check made with it returns false.
    return QByteArray::fromHex(SUNNYLEAF_RELEASE_KEY_HEX);
}

bool verify(const QByteArray &data, const QByteArray &signature, const QByteArray &publickey)
{
    return verifybytes(reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()),
                       signature, publickey);
}

bool verifyfile(const QString &path, const QByteArray &signature, const QByteArray &publickey)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // 512ll << 20 is 536870912 bytes. An empty file is also refused before mapping, so an empty
    // message never verifies.
    const qint64 size = file.size();
    if (size <= 0 || size > maxsignedsize)
        return false;
    // Ed25519 checks the message in one piece; a mapping spares a copy.
    const uchar *bytes = file.map(0, size);
    if (!bytes)
        return false;
    const bool ok = verifybytes(bytes, size_t(size), signature, publickey);
    // QFile::unmap takes a non-const pointer; the mapping is released on both the true and the
    // false result.
    file.unmap(const_cast<uchar *>(bytes));
    return ok;
}

QByteArray programmessage(const QString &version, const QByteArray &sha256)
{
    // The fixed first line, the version in UTF-8, then the 32-byte hash as 64 lower-case hex
    // digits, each followed by a newline. Because the version is part of the signed text, a
    // signature verifies only for the exact version string it was made with.
    return "sunnyleaf-program\n" + version.toUtf8() + '\n' + sha256.toHex() + '\n';
}

QByteArray filesha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0 || file.size() > maxsignedsize)
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData on the device reads the file in pieces, so a large program is never held in memory
    // whole. A read error gives an empty result, just like a missing file.
    if (!hash.addData(&file))
        return {};
    return hash.result();
}

bool verifyprogram(const QString &path, const QString &version, const QByteArray &signature,
                   const QByteArray &publickey)
{
    const QByteArray sha256 = filesha256(path);
    // An empty hash (a missing, empty or oversized file) returns false before any signature check.
    return !sha256.isEmpty() && verify(programmessage(version, sha256), signature, publickey);
}

QByteArray sign(const QByteArray &data, const QString &privatekeypem)
{
    const pkeyptr key = loadprivate(privatekeypem);
    ctxptr ctx(EVP_MD_CTX_new());
    if (!key || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return {};
    // Qt::Uninitialized skips the zero fill because EVP_DigestSign writes all 64 bytes. length
    // goes in as the buffer size and comes out as the bytes written, and any count other than 64
    // is refused.
    QByteArray signature(signaturesize, Qt::Uninitialized);
    size_t length = size_t(signature.size());
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &length,
                       reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()))
            != 1
        || length != size_t(signaturesize))
        return {};
    return signature;
}

QByteArray signprogram(const QByteArray &bytes, const QString &version, const QString &privatekeypem)
{
    // Empty bytes are refused to match filesha256, which gives no hash for an empty file; a
    // signature made here for empty bytes could never pass verifyprogram.
    if (bytes.isEmpty())
        return {};
    return sign(programmessage(version, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256)), privatekeypem);
}

QByteArray publickeyof(const QString &privatekeypem)
{
    const pkeyptr key = loadprivate(privatekeypem);
    QByteArray raw(publickeysize, Qt::Uninitialized);
    size_t length = size_t(raw.size());
    // The key test comes first, so a failed load never reaches EVP_PKEY_get_raw_public_key. The
    // length is in/out, as in sign.
    if (!key || EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char *>(raw.data()), &length) != 1
        || length != size_t(publickeysize))
        return {};
    return raw;
}

} // namespace releasesignature
