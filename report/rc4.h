#pragma once

#include <QByteArray>

// The RC4 stream cipher; each call starts from a fresh state, so the same call
// both enciphers and deciphers.
QByteArray rc4(const QByteArray &key, const QByteArray &data);
