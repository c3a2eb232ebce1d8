// Movie preparation on arbitrary bytes: no crash, no undefined behaviour, and
// whatever comes out prepared reads back as a movie.

#include "web/swfmovie.h"

#include <cstdint>
#include <cstdlib>

// Movies declaring more than this, up to the limit, are left out: each one
// takes a large fraction of a second to uncompress and would slow the search
// a hundredfold. The tests prepare such movies; past the limit they are
// refused at the header, and those are kept.
constexpr quint32 searched = 4u << 20;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size >= 8) {
        const quint32 declared = quint32(data[4]) | quint32(data[5]) << 8 | quint32(data[6]) << 16
            | quint32(data[7]) << 24;
        if (declared > searched && declared <= quint32(swfmovie::largestmovie))
            return -1;
    }
    const QByteArray movie = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const bool loop = size > 0 && (data[size - 1] & 1);
    const swfmovie::prepared p = swfmovie::prepare(movie, loop, QStringLiteral("sunnyleaf://flash/movie/1/inner.swf"));
    if (!p.readable || p.how == swfmovie::mode::derived)
        return 0;
    if (!swfmovie::read(p.movie).valid)
        std::abort();
    if (p.how == swfmovie::mode::wrapped && !swfmovie::read(p.inner).valid)
        std::abort();
    return 0;
}
