// The receiving side's decoder of install reports on arbitrary bodies.

#include "report/reportcode.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const decodedreport r = decodereportbody(body);
    // A report that decodes carries a whole install code.
    if (r.ok && r.installcode.size() != 16)
        std::abort();
    return 0;
}
