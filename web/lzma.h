#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Decodes a raw LZMA stream (the form inside "ZWS" movies): five property
// bytes, then the range-coded data. Stops at the end marker or after
// OUTSIZE bytes. Returns an empty array when the stream is damaged.
QByteArray lzmadecode(const QByteArray &properties, QByteArrayView data, qsizetype outsize);

// The same, appending to OUT (what it held stays in front). False when the
// stream is damaged; OUT then holds a part of it.
bool lzmadecodeinto(QByteArray &out, const QByteArray &properties, QByteArrayView data, qsizetype outsize);
