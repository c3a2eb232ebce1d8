#pragma once

#include <QtGlobal>

// What a catalogue or library record is: its `cat` column. The values are the
// numbers Data.db and userinfo.db store. A row may hold a number no kind
// names; it passes through unchanged and answers false to every question
// below (its tile shows nothing).
enum class itemkind : qint32 {
    track = 0, // an audio track (MP3)
    song = 1,
    story = 2,
    game = 3,
    album = 4, // an audio album: its url lists its tracks
    listrow = 5,
};

// The kind a stored number stands for, and the number stored for a kind:
// used where rows are read and written, nowhere else.
constexpr itemkind kindfromstored(qint32 number)
{
    return static_cast<itemkind>(number);
}

constexpr qint32 storedkind(itemkind kind)
{
    return static_cast<qint32>(kind);
}

// Songs, stories and games: SWF movies, each kind with its download folder.
constexpr bool ismovie(itemkind kind)
{
    return kind == itemkind::song || kind == itemkind::story || kind == itemkind::game;
}

// The kinds whose tiles show a thumbnail: the movies and the albums.
constexpr bool haspicture(itemkind kind)
{
    return ismovie(kind) || kind == itemkind::album;
}

// The kinds the search results sort into tabs, and that a tile's menu acts
// on: the movies and the audio tracks.
constexpr bool isplayable(itemkind kind)
{
    return ismovie(kind) || kind == itemkind::track;
}
