#include "web/lzma.h"

#include <lzma.h>

#include <algorithm>
#include <cstdlib>

namespace {

// The most a decoder may hold besides the output: the dictionary (never
// more than the output it serves) and the probability tables, which the
// largest lc + lp keep at a few MiB.
constexpr quint64 memorylimit = quint64(largestlzmaoutput) + (quint64(16) << 20);

// Frees the filter options liblzma allocated, and the stream, on every way out.
struct decoder
{
    lzma_stream stream = LZMA_STREAM_INIT;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};

    ~decoder()
    {
        lzma_end(&stream);
        std::free(filters[0].options);
    }
};

} // namespace

bool lzmadecodeinto(QByteArray &out, const QByteArray &properties, QByteArrayView data, qsizetype outsize)
{
    if (properties.size() < 5 || outsize < 0 || outsize > largestlzmaoutput)
        return false;
    decoder d;
    if (lzma_properties_decode(&d.filters[0], nullptr, reinterpret_cast<const uint8_t *>(properties.constData()),
                               5)
        != LZMA_OK)
        return false;
    // Nothing in a stream of OUTSIZE bytes reaches further back than that:
    // a larger declared dictionary would only be memory taken for nothing.
    auto *options = static_cast<lzma_options_lzma *>(d.filters[0].options);
    options->dict_size = std::max<quint32>(LZMA_DICT_SIZE_MIN,
                                           quint32(std::min<qsizetype>(outsize, options->dict_size)));
    if (lzma_raw_decoder_memusage(d.filters) > memorylimit)
        return false;
    if (lzma_raw_decoder(&d.stream, d.filters) != LZMA_OK)
        return false;

    // Positions count from BASE: what OUT held before is not part of the
    // stream.
    const qsizetype base = out.size();
    out.resize(base + outsize);
    d.stream.next_in = reinterpret_cast<const uint8_t *>(data.data());
    d.stream.avail_in = size_t(data.size());
    d.stream.next_out = reinterpret_cast<uint8_t *>(out.data() + base);
    d.stream.avail_out = size_t(outsize);
    lzma_ret status = LZMA_OK;
    // Stops at the declared length: whatever follows (an end marker, or
    // more data) is not read.
    while (d.stream.avail_out > 0 && status == LZMA_OK) {
        const size_t before = d.stream.avail_out;
        status = lzma_code(&d.stream, d.stream.avail_in > 0 ? LZMA_RUN : LZMA_FINISH);
        // Input used up and nothing more came out: the stream is cut short.
        if (status == LZMA_OK && d.stream.avail_in == 0 && d.stream.avail_out == before)
            break;
    }
    const qsizetype produced = outsize - qsizetype(d.stream.avail_out);
    out.resize(base + produced);
    // An end marker before the declared length is as wrong as a damaged
    // stream: the movie's header promised more.
    return produced == outsize && (status == LZMA_OK || status == LZMA_STREAM_END);
}

QByteArray lzmadecode(const QByteArray &properties, QByteArrayView data, qsizetype outsize)
{
    QByteArray out;
    if (!lzmadecodeinto(out, properties, data, outsize))
        return {};
    return out;
}
