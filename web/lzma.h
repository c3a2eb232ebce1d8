#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The most a stream may be asked to decode: the largest movie.
inline constexpr qsizetype largestlzmaoutput = qsizetype(64) << 20;

// Decodes a raw LZMA stream (the form inside "ZWS" movies): five property
// bytes, then the range-coded data, with liblzma's decoder under a memory
// limit. Stops after OUTSIZE bytes (at most largestlzmaoutput). Returns an
// empty array when the stream is damaged, cut short or ends early.
QByteArray lzmadecode(const QByteArray &properties, QByteArrayView data, qsizetype outsize);

// The same, appending to OUT (what it held stays in front). False when the
// stream is damaged; OUT then holds a part of it.
bool lzmadecodeinto(QByteArray &out, const QByteArray &properties, QByteArrayView data, qsizetype outsize);
