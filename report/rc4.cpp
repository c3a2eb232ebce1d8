/*
 * RC4: the key schedule permutes a 256-byte state using the key, then each data byte is XORed with
 * the next keystream byte.
 */
#include "report/rc4.h"

#include <array>
#include <utility>

QByteArray rc4(const QByteArray &key, const QByteArray &data)
{
    // An empty key gives back the data unchanged; it also keeps the modulo below from dividing by
    // zero.
    if (key.isEmpty())
        return data;
    std::array<unsigned char, 256> s;
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + static_cast<unsigned char>(key[i % key.size()])) & 0xff;
        std::swap(s[i], s[j]);
    }
    QByteArray out = data;
    for (qsizetype n = 0, i = 0, j = 0; n < out.size(); ++n) {
        i = (i + 1) & 0xff;
        j = (j + s[i]) & 0xff;
        std::swap(s[i], s[j]);
        out[n] = static_cast<char>(out[n] ^ s[(s[i] + s[j]) & 0xff]);
    }
    return out;
}
