#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Decodes a raw LZMA stream (the form inside "ZWS" movies): five property
// bytes, then the range-coded data. Stops at the end marker or after
// OUTSIZE bytes. Returns an empty array when the stream is damaged.
QByteArray lzmadecode(const QByteArray &properties, QByteArrayView data, qsizetype outsize);
