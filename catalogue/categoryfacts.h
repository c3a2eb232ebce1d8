#pragma once

// What the client knows about particular category numbers, in one table:
// which play list a category belongs to, whether it holds audio albums, and
// how many tiles its first page shows in a row.
namespace categoryfacts {

// The play list a song or story click queues as a whole.
enum class playlistgroup { none, songs, stories };

struct fact
{
    int dir;
    playlistgroup group;
    bool album;
    int firstpagetiles;
};

// The entry for `dir`; nullptr for a category the table does not name.
const fact *find(int dir);

playlistgroup groupof(int dir);
bool isalbum(int dir);
// Tiles per row on the category's first page (4 unless the table says 5).
int firstpagetiles(int dir);

} // namespace categoryfacts
