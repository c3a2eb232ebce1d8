#pragma once

#include <QByteArray>
#include <QString>

// The last 32 bytes of the executable: channel id (8 bytes, NUL-padded),
// version (8 bytes, seven characters and a NUL) and the 16-byte install code.
constexpr int trailersize = 32;
constexpr int trailerfieldsize = 8;
constexpr int installcodesize = 16;

// Channel id and version fields, 8 raw bytes each. False unless both were read.
bool readtrailer(const QString &file, QByteArray *channel, QByteArray *version);
bool readtrailer(QByteArray *channel, QByteArray *version);

// The last 16 bytes. False unless all 16 were read.
bool readinstallcode(const QString &file, QByteArray *code);
bool readinstallcode(QByteArray *code);

// A field as text: its bytes up to the first NUL.
QByteArray trailertext(const QByteArray &field);

// The 32 trailer bytes for the given fields; empty when a field does not fit.
QByteArray maketrailer(const QByteArray &channel, const QByteArray &version, const QByteArray &code);
