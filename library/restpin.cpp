/*
 * Hashes and checks a four-digit PIN with PBKDF2-HMAC-SHA256 through OpenSSL. hash() draws a fresh
 * salt and joins the scheme, the iteration count, the salt and the hash with '$'. verify() parses
 * that string back, derives again with the stored salt and count, and compares the results. A
 * string that parse() refuses matches nothing.
 */
#include "library/restpin.h"

#include <QByteArray>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {

const QString scheme = QStringLiteral("pbkdf2-sha256");
constexpr int iterations = 100000;
// A stored count above this is not ours: refused rather than computed.
constexpr int maxiterations = 500000;
constexpr int saltbytes = 16;
constexpr int hashbytes = 32;

QByteArray derive(const QString &pin, const QByteArray &salt, int rounds)
{
    const QByteArray secret = pin.toUtf8();
    QByteArray out(hashbytes, '\0');
    if (PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), rounds, EVP_sha256(), hashbytes,
                          reinterpret_cast<unsigned char *>(out.data()))
        != 1)
        return {};
    return out;
}

struct parsed
{
    int rounds = 0;
    QByteArray salt;
    QByteArray hash;
};

bool parse(const QString &stored, parsed *out)
{
    // Over-long strings are refused before they are split.
    if (stored.size() > 256)
        return false;
    const QStringList parts = stored.split(QLatin1Char('$'));
    // There must be exactly four '$'-separated parts, and the first must be the scheme name.
    if (parts.size() != 4 || parts.at(0) != scheme)
        return false;
    bool ok = false;
    out->rounds = parts.at(1).toInt(&ok);
    if (!ok || out->rounds < 1 || out->rounds > maxiterations)
        return false;
    const auto decode = [](const QString &text, QByteArray *bytes) {
        // AbortOnBase64DecodingErrors turns invalid base64 into a failure rather than skipping the
        // bad characters.
        auto result = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        *bytes = *result;
        return bool(result);
    };
    // An empty salt, or a hash of any size but hashbytes, is refused, so verify() always compares
    // exactly hashbytes.
    return decode(parts.at(2), &out->salt) && !out->salt.isEmpty() && decode(parts.at(3), &out->hash)
           && out->hash.size() == hashbytes;
}

} // namespace

namespace restpin {

bool wellformed(const QString &pin)
{
    if (pin.size() != 4)
        return false;
    for (const QChar c : pin) {
        // Only ASCII digits pass; digits from other scripts fail.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString hash(const QString &pin)
{
    if (!wellformed(pin))
        return {};
    QByteArray salt(saltbytes, '\0');
    // A failed RAND_bytes gives an empty result instead of a hash.
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), saltbytes) != 1)
        return {};
    const QByteArray derived = derive(pin, salt, iterations);
    if (derived.isEmpty())
        return {};
    return scheme + QLatin1Char('$') + QString::number(iterations) + QLatin1Char('$')
           + QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') + QString::fromLatin1(derived.toBase64());
}

bool verify(const QString &pin, const QString &stored)
{
    parsed found;
    if (!wellformed(pin) || !parse(stored, &found))
        return false;
    const QByteArray derived = derive(pin, found.salt, found.rounds);
    // The size check rejects a failed derive(), which returns empty. CRYPTO_memcmp takes the same
    // time wherever the bytes differ.
    return derived.size() == hashbytes && CRYPTO_memcmp(derived.constData(), found.hash.constData(), hashbytes) == 0;
}

bool isset(const QString &stored)
{
    parsed found;
    return parse(stored, &found);
}

} // namespace restpin
