#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The decisions of the update check, as pure functions.
namespace updatecheck {

// Paths on the update host.
inline const QString versionpath = QStringLiteral("/versionnew.txt");
inline const QString notespath = QStringLiteral("/updatecontent.txt");
inline const QString cataloguepath = QStringLiteral("/Data.db");
inline const QString cataloguesignaturepath = QStringLiteral("/Data.db.sig");
inline const QString programpath = QStringLiteral("/sunnyleafnew");
inline const QString signaturepath = QStringLiteral("/sunnyleafnew.sig");

// A downloaded catalogue or program smaller than this is thrown away.
constexpr qint64 minimumsize = 10000;
// The version text and the notes are short; a longer reply is not one of them.
constexpr qint64 maxversionbytes = 1024;
constexpr qint64 maxnotesbytes = 64 << 10;
constexpr qint64 maxsignaturebytes = 1024;
// ... and each has this long, however slowly it arrives.
constexpr int shortfilems = 60000;

// The flow's pauses, in ms. Tests of the flow shorten them; the program
// keeps these.
struct pauses
{
    // From the update button to the version check, and from start-up when
    // the check runs unseen.
    int afterbutton = 5000;
    int afterstart = 10000;
    // From the version check to the catalogue's download.
    int beforecatalogue = 1000;
    // From the catalogue to the program's download: in the dialog, and after
    // the question a hidden check asks.
    int beforeprogram = 2000;
    int afterquestion = 5000;
};
const pauses &currentpauses();
void setpauses(const pauses &p);

// Whether the portal's reply to the loading page turns advertisements on: a
// missing page is answered with a text carrying "404-" after its second
// character; an empty reply (nothing fetched) counts as on.
bool advertisementsenabled(const QString &reply);

// The reply of the version file as text.
QString versiontext(const QByteArray &reply);

// Whether the host offers a newer program than the running one: the trailer
// was read, the text is exactly seven characters, and both it and the
// trailer's version field (up to its first NUL) are four numbers, the offered
// ones later in order. An older or equal version, or one that is not four
// numbers, is no update: a signed old release is never taken back.
bool newerprogram(const QString &version, bool trailerread, const QByteArray &trailerversion);

// The notes of a GBK text: one per line, each with its line break; only an
// empty rest after the last line break is skipped.
QStringList notes(const QByteArray &gbk);
// The label of note `number` (from 1).
QString notelabel(int number, const QString &note);

// The bar's value (0..1000) for a transfer; -1 while the total is unknown.
int progressvalue(qint64 now, qint64 total);

// The running program's 32 trailer bytes with the first seven bytes of the
// version field replaced by the version text in the local 8-bit encoding (a
// zero byte where it is shorter). Byte 15, the channel id and the install
// code stay. Empty when `trailer` is not 32 bytes.
QByteArray graftversion(const QByteArray &trailer, const QString &version);

} // namespace updatecheck
