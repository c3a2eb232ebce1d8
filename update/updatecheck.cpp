/*
 * Turns the update host's replies and the running program's trailer into values the update flow
 * acts on, and keeps the flow's pauses in one file-level object that setpauses replaces whole.
 */
#include "update/updatecheck.h"

#include "report/trailer.h"
#include "update/releaseversion.h"

#include <QStringDecoder>

namespace updatecheck {

namespace {
// Read and set on the GUI thread only.
pauses flowpauses;
} // namespace

const pauses &currentpauses()
{
    return flowpauses;
}

void setpauses(const pauses &p)
{
    flowpauses = p;
}

bool advertisementsenabled(const QString &reply)
{
    // indexOf gives -1 when the text is absent, so only a "404-" at index 2 or later turns
    // advertisements off: "ab404-" gives 2, off; "404-x" gives 0, on.
    return !(reply.indexOf(QLatin1String("404-")) > 1);
}

QString versiontext(const QByteArray &reply)
{
    return QString::fromLocal8Bit(reply);
}

bool newerprogram(const QString &version, bool trailerread, const QByteArray &trailerversion)
{
    // Any length other than seven is rejected before the trailer's text is read.
    if (!trailerread || version.size() != 7)
        return false;
    return releaseversion::newer(version, QString::fromLocal8Bit(trailertext(trailerversion)));
}

QStringList notes(const QByteArray &gbk)
{
    QStringList lines;
    qsizetype start = 0;
    while (start < gbk.size()) {
        const qsizetype end = gbk.indexOf('\n', start);
        const qsizetype stop = end < 0 ? gbk.size() : end + 1;
        // A new decoder for each line, so a broken byte sequence in one line leaves no decoder
        // state behind for the next.
        QStringDecoder decoder("GBK");
        lines.append(decoder.decode(gbk.mid(start, stop - start)));
        start = stop;
    }
    return lines;
}

QString notelabel(int number, const QString &note)
{
    return QString::number(number) + QLatin1Char('.') + note;
}

int progressvalue(qint64 now, qint64 total)
{
    if (total <= 0 || now < 0)
        return -1;
    // now is clamped to total before scaling: 1500 of 1000 gives 1000, and 250 of 1000 gives 250.
    return int(qMin<qint64>(now, total) * 1000 / total);
}

QByteArray graftversion(const QByteArray &trailer, const QString &version)
{
    if (trailer.size() != trailersize)
        return {};
    QByteArray out = trailer;
    const QByteArray text = version.toLocal8Bit();
    for (int i = 0; i < 7; ++i)
        out[8 + i] = i < text.size() ? text.at(i) : '\0';
    return out;
}

} // namespace updatecheck
