#pragma once

#include "democatalogue.h"

#include <QByteArray>

// Animated SWF movies for the catalogue's songs, stories and games, and the
// placeholder movie shown while audio plays.
namespace moviemaker {

constexpr double framerate = 15.0;

// Frame count of an item's movie: 45 to 300 frames, games up to 450.
int framecount(const demoitem &item, quint64 seed);
QByteArray movie(const demoitem &item, quint64 seed);

constexpr int waitlogoframes = 30;
QByteArray waitlogo();

} // namespace moviemaker
