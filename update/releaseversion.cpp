/*
 * Parses versions of four dot-separated decimal numbers with a hand-written scanner, and orders
 * two versions by comparing the parsed arrays.
 */
#include "update/releaseversion.h"

namespace releaseversion {

std::optional<numbers> parse(QStringView text)
{
    numbers out{};
    int part = 0;
    int digits = 0;
    quint32 value = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text.at(i) == QLatin1Char('.')) {
            if (digits == 0 || part == 4)
                return std::nullopt;
            out[std::size_t(part++)] = value;
            digits = 0;
            value = 0;
            continue;
        }
        const char16_t c = text.at(i).unicode();
        // Nine digits always fit; QString::toUInt would take signs and spaces.
        if (c < u'0' || c > u'9' || ++digits > 9)
            return std::nullopt;
        // Nine digits reach at most 999999999, which is well below the quint32 limit of
        // 4294967295, so this never overflows.
        value = value * 10 + quint32(c - u'0');
    }
    if (part != 4)
        return std::nullopt;
    return out;
}

bool newer(QStringView offered, QStringView running)
{
    const std::optional<numbers> offer = parse(offered);
    const std::optional<numbers> have = parse(running);
    return offer && have && *offer > *have;
}

} // namespace releaseversion
