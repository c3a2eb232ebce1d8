#pragma once

#include <QByteArray>

// The one-time code of an install report: 64 bytes derived from the 16-byte
// install code T and a fresh GUID, from which the receiver recovers T.
constexpr int reportcodesize = 64;

// A new GUID as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hex.
QByteArray newguidtext();

// The 64-byte code for T, built around the given GUID text (zero-padded to 64
// bytes; an empty text leaves G all zeros). Empty when T is not 16 bytes.
QByteArray makereportcode(const QByteArray &installcode, const QByteArray &guidtext);

// Printable form of the code in the report body: 128 upper-case hex digits.
QByteArray printablereportcode(const QByteArray &code);

// The receiving side: recover T from a 64-byte code, or fail (false) when the
// digest or the two copies of the GUID digest disagree.
bool decodereportcode(const QByteArray &code, QByteArray *installcode);

// A whole report body "tid=...&version=...&code=HEX" taken apart and checked.
struct decodedreport
{
    bool ok = false;
    QByteArray channel;
    QByteArray version;
    QByteArray installcode;
};
decodedreport decodereportbody(const QByteArray &body);
