#pragma once

#include <QtGlobal>

// How the player moves through the playlist, by the numbers the mode menu has
// always used: the plain mode plays the list through once.
enum class playmode { plain = 1, singleloop = 2, listloop = 3, random = 4 };

// Which playlist row plays next, by play mode. Pure, so the table of modes
// can be checked without a player.
namespace playorder {

// `cur` is the current row, -1 when none is current; `count` the number of
// rows. Returns -1 for an empty playlist, else a row in 0..count-1. With no
// current row every mode but random starts at row 0. The random mode seeds
// its generator with `seconds` (the time in whole seconds), so two choices
// within the same second agree.
int nextrow(playmode mode, int cur, int count, qint64 seconds);
int previousrow(playmode mode, int cur, int count, qint64 seconds);

// The time in whole seconds the random mode seeds with.
qint64 nowseconds();

} // namespace playorder
