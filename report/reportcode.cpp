/*
 * Builds and checks the one-time code of an install report. makereportcode takes d1 as the digest
 * of the GUID text and d2 = md5(T + d1), then enciphers T + d1 + d1 under d2. It interleaves d2
 * into the output so that decodereportcode can take out the key, decipher, and check both copies
 * of d1 against each other and d2 against the recovered bytes. decodereportbody takes apart the
 * form body that sendinstallreport builds.
 */
#include "report/reportcode.h"

#include "report/rc4.h"

#include <QCryptographicHash>
#include <QUuid>

#include <cctype>

namespace {

QByteArray md5(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5);
}

} // namespace

QByteArray newguidtext()
{
    const QUuid id = QUuid::createUuid();
    if (id.isNull())
        return {};
    return id.toByteArray(QUuid::WithBraces).toUpper();
}

QByteArray makereportcode(const QByteArray &installcode, const QByteArray &guidtext)
{
    if (installcode.size() != 16)
        return {};
    // G is always 64 bytes long: a 38-character GUID text gets 26 NULs appended.
    QByteArray g = guidtext.left(reportcodesize);
    g.resize(reportcodesize, '\0');
    const QByteArray d1 = md5(g);
    const QByteArray d2 = md5(installcode + d1);
    // T + d1 + d1 is 16 + 16 + 16 bytes, so e is 48 bytes.
    const QByteArray e = rc4(d2, installcode + d1 + d1);

    QByteArray code(reportcodesize, '\0');
    // Bytes 0 to 31 alternate e[0..15] with d2, for example code[5] = d2[2]; bytes 32 to 63 then
    // hold e[16..47], so code[32] = e[16].
    for (int k = 0; k < 16; ++k) {
        code[2 * k] = e[k];
        code[2 * k + 1] = d2[k];
    }
    for (int k = 16; k < 48; ++k)
        code[16 + k] = e[k];
    return code;
}

QByteArray printablereportcode(const QByteArray &code)
{
    return code.toHex().toUpper();
}

bool decodereportcode(const QByteArray &code, QByteArray *installcode)
{
    if (code.size() != reportcodesize)
        return false;
    QByteArray d2(16, '\0');
    QByteArray e(48, '\0');
    for (int k = 0; k < 16; ++k) {
        e[k] = code[2 * k];
        d2[k] = code[2 * k + 1];
    }
    for (int k = 16; k < 48; ++k)
        e[k] = code[16 + k];
    const QByteArray plain = rc4(d2, e);
    const QByteArray t = plain.left(16);
    const QByteArray d1 = plain.mid(16, 16);
    // Both copies of d1 must agree, and d2 must equal the digest of the recovered T and d1.
    if (plain.mid(32, 16) != d1 || md5(t + d1) != d2)
        return false;
    *installcode = t;
    return true;
}

decodedreport decodereportbody(const QByteArray &body)
{
    // The body is sent as built, not URL-encoded; the three fields come in order.
    decodedreport r;
    if (!body.startsWith("tid="))
        return r;
    // The search starts after the four-character "tid="; "&version=" is 9 characters long and
    // "&code=" is 6.
    const qsizetype v = body.indexOf("&version=", 4);
    if (v < 0)
        return r;
    const qsizetype c = body.indexOf("&code=", v + 9);
    if (c < 0)
        return r;
    r.channel = body.mid(4, v - 4);
    r.version = body.mid(v + 9, c - v - 9);
    const QByteArray hex = body.mid(c + 6).trimmed();
    // 128 hex digits make 64 bytes; each digit is checked first so that no malformed text reaches
    // fromHex.
    if (hex.size() != 2 * reportcodesize)
        return r;
    for (char ch : hex) {
        if (!std::isxdigit(static_cast<unsigned char>(ch)))
            return r;
    }
    r.ok = decodereportcode(QByteArray::fromHex(hex), &r.installcode);
    return r;
}
