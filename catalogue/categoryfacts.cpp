/*
 * Holds a fixed table of facts about particular category numbers and answers lookups by scanning
 * it. Numbers the table lacks get defaults: no play list group, not an album, and four tiles a
 * row.
 */
#include "catalogue/categoryfacts.h"

#include <iterator>

namespace categoryfacts {

namespace {

using enum playlistgroup;

// Each dir appears once. find returns the first match, so a second entry for the same dir would
// never be reached.
constexpr fact facts[] = {
    // Songs.
    {5, songs, false, 4},
    {9, songs, false, 4},
    {10, songs, false, 4},
    {11, songs, false, 4},
    {34, songs, false, 4},
    {36, songs, false, 4},
    // Stories.
    {6, stories, false, 4},
    {7, stories, false, 4},
    {8, stories, false, 4},
    {15, stories, false, 4},
    // Wider first pages.
    {12, none, false, 5},
    {13, none, false, 5},
    {32, none, false, 5},
    {33, none, false, 5},
    {35, none, false, 5},
    // Audio albums.
    {232, none, true, 4},
    {233, none, true, 4},
    {234, none, true, 4},
};

} // namespace

const fact *find(int dir)
{
    // A linear scan over the small constant table.
    for (const fact &f : facts) {
        if (f.dir == dir)
            return &f;
    }
    return nullptr;
}

playlistgroup groupof(int dir)
{
    const fact *f = find(dir);
    return f ? f->group : none;
}

bool isalbum(int dir)
{
    const fact *f = find(dir);
    return f && f->album;
}

int firstpagetiles(int dir)
{
    const fact *f = find(dir);
    return f ? f->firstpagetiles : 4;
}

} // namespace categoryfacts
