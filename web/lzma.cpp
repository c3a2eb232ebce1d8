#include "web/lzma.h"

#include <QList>

#include <algorithm>

namespace {

constexpr int probbits = 11;
constexpr quint16 probinit = 1 << (probbits - 1);
constexpr int moverbits = 5;
constexpr quint32 topvalue = 1u << 24;

class rangedecoder
{
public:
    rangedecoder(QByteArrayView data) : in(data)
    {
        if (next() != 0)
            damaged = true;
        for (int i = 0; i < 4; ++i)
            code = (code << 8) | next();
        if (code == range)
            damaged = true;
    }

    bool damaged = false;
    bool exhausted() const { return pos > in.size(); }

    int bit(quint16 &prob)
    {
        const quint32 bound = (range >> probbits) * prob;
        int result;
        if (code < bound) {
            prob = quint16(prob + (((1u << probbits) - prob) >> moverbits));
            range = bound;
            result = 0;
        } else {
            prob = quint16(prob - (prob >> moverbits));
            code -= bound;
            range -= bound;
            result = 1;
        }
        normalize();
        return result;
    }

    quint32 direct(int count)
    {
        quint32 result = 0;
        while (count-- > 0) {
            range >>= 1;
            code -= range;
            const quint32 t = 0u - (code >> 31);
            code += range & t;
            if (code == range)
                damaged = true;
            normalize();
            result = (result << 1) + (t + 1);
        }
        return result;
    }

private:
    quint32 next()
    {
        // Reading past the end is noted, not fatal: the caller checks.
        const quint32 b = pos < in.size() ? quint8(in.at(pos)) : 0;
        ++pos;
        return b;
    }
    void normalize()
    {
        if (range < topvalue) {
            range <<= 8;
            code = (code << 8) | next();
        }
    }

    QByteArrayView in;
    qsizetype pos = 0;
    quint32 range = 0xffffffffu;
    quint32 code = 0;
};

quint32 bittree(rangedecoder &rc, quint16 *probs, int bits)
{
    quint32 m = 1;
    for (int i = 0; i < bits; ++i)
        m = (m << 1) + quint32(rc.bit(probs[m]));
    return m - (1u << bits);
}

quint32 reversetree(rangedecoder &rc, quint16 *probs, int bits)
{
    quint32 m = 1, symbol = 0;
    for (int i = 0; i < bits; ++i) {
        const quint32 b = quint32(rc.bit(probs[m]));
        m = (m << 1) + b;
        symbol |= b << i;
    }
    return symbol;
}

struct lengthdecoder
{
    quint16 choice = probinit;
    quint16 choice2 = probinit;
    quint16 low[16][8];
    quint16 mid[16][8];
    quint16 high[256];

    lengthdecoder()
    {
        std::fill(&low[0][0], &low[0][0] + 16 * 8, probinit);
        std::fill(&mid[0][0], &mid[0][0] + 16 * 8, probinit);
        std::fill(high, high + 256, probinit);
    }

    quint32 decode(rangedecoder &rc, unsigned posstate)
    {
        if (!rc.bit(choice))
            return bittree(rc, low[posstate], 3);
        if (!rc.bit(choice2))
            return 8 + bittree(rc, mid[posstate], 3);
        return 16 + bittree(rc, high, 8);
    }
};

} // namespace

QByteArray lzmadecode(const QByteArray &properties, QByteArrayView data, qsizetype outsize)
{
    if (properties.size() < 5 || outsize < 0)
        return {};
    unsigned d = quint8(properties.at(0));
    if (d >= 9 * 5 * 5)
        return {};
    const unsigned lc = d % 9;
    d /= 9;
    const unsigned lp = d % 5;
    const unsigned pb = d / 5;

    QList<quint16> literals(qsizetype(0x300) << (lc + lp), probinit);
    quint16 ismatch[12 << 4], isrep[12], isrepg0[12], isrepg1[12], isrepg2[12], isrep0long[12 << 4];
    quint16 posslot[4][64], posdecoders[115], align[16];
    for (auto *table : {ismatch, isrep0long})
        std::fill(table, table + (12 << 4), probinit);
    for (auto *table : {isrep, isrepg0, isrepg1, isrepg2})
        std::fill(table, table + 12, probinit);
    std::fill(&posslot[0][0], &posslot[0][0] + 4 * 64, probinit);
    std::fill(posdecoders, posdecoders + 115, probinit);
    std::fill(align, align + 16, probinit);
    lengthdecoder lengths, replengths;

    QByteArray out;
    out.reserve(std::min<qsizetype>(outsize, qsizetype(64) << 20));
    rangedecoder rc(data);
    quint32 rep0 = 0, rep1 = 0, rep2 = 0, rep3 = 0;
    unsigned state = 0;

    while (out.size() < outsize) {
        if (rc.damaged || rc.exhausted())
            return {};
        const unsigned posstate = unsigned(out.size()) & ((1u << pb) - 1);
        if (!rc.bit(ismatch[(state << 4) + posstate])) {
            const unsigned prev = out.isEmpty() ? 0 : quint8(out.back());
            const unsigned litstate
                = ((unsigned(out.size()) & ((1u << lp) - 1)) << lc) + (prev >> (8 - lc));
            quint16 *probs = literals.data() + 0x300 * litstate;
            unsigned symbol = 1;
            if (state >= 7) {
                if (rep0 >= quint32(out.size()))
                    return {};
                unsigned matchbyte = quint8(out.at(out.size() - rep0 - 1));
                do {
                    const unsigned matchbit = (matchbyte >> 7) & 1;
                    matchbyte <<= 1;
                    const unsigned b = unsigned(rc.bit(probs[((1 + matchbit) << 8) + symbol]));
                    symbol = (symbol << 1) | b;
                    if (matchbit != b)
                        break;
                } while (symbol < 0x100);
            }
            while (symbol < 0x100)
                symbol = (symbol << 1) | unsigned(rc.bit(probs[symbol]));
            out.append(char(symbol - 0x100));
            state = state < 4 ? 0 : (state < 10 ? state - 3 : state - 6);
            continue;
        }

        quint32 length;
        if (rc.bit(isrep[state])) {
            if (out.isEmpty())
                return {};
            if (!rc.bit(isrepg0[state])) {
                if (!rc.bit(isrep0long[(state << 4) + posstate])) {
                    state = state < 7 ? 9 : 11;
                    out.append(out.at(out.size() - rep0 - 1));
                    continue;
                }
            } else {
                quint32 distance;
                if (!rc.bit(isrepg1[state])) {
                    distance = rep1;
                } else {
                    if (!rc.bit(isrepg2[state])) {
                        distance = rep2;
                    } else {
                        distance = rep3;
                        rep3 = rep2;
                    }
                    rep2 = rep1;
                }
                rep1 = rep0;
                rep0 = distance;
            }
            length = replengths.decode(rc, posstate);
            state = state < 7 ? 8 : 11;
        } else {
            rep3 = rep2;
            rep2 = rep1;
            rep1 = rep0;
            length = lengths.decode(rc, posstate);
            state = state < 7 ? 7 : 10;

            const unsigned lenstate = std::min<quint32>(length, 3);
            const quint32 slot = bittree(rc, posslot[lenstate], 6);
            if (slot < 4) {
                rep0 = slot;
            } else {
                const int directbits = int(slot >> 1) - 1;
                quint32 distance = (2 | (slot & 1)) << directbits;
                if (slot < 14) {
                    distance += reversetree(rc, posdecoders + distance - slot, directbits);
                } else {
                    distance += rc.direct(directbits - 4) << 4;
                    distance += reversetree(rc, align, 4);
                }
                rep0 = distance;
            }
            if (rep0 == 0xffffffffu)
                break; // end marker
            if (rep0 >= quint32(out.size()))
                return {};
        }
        length += 2;
        const qsizetype count = std::min<qsizetype>(length, outsize - out.size());
        const qsizetype from = out.size() - rep0 - 1;
        for (qsizetype i = 0; i < count; ++i)
            out.append(out.at(from + i));
    }
    if (rc.damaged || out.size() != outsize)
        return {};
    return out;
}
