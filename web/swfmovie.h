#pragma once

#include <QByteArray>
#include <QString>

// Reads a movie (plain, zlib or LZMA) and prepares it for the player: an
// action block in frame 1 of ActionScript 1/2 movies exposes the root
// timeline's real frame state through ExternalInterface callbacks, and the
// last frame halts unless looping is asked for.
namespace swfmovie {

// Callback names the inserted block registers on the player element.
inline constexpr char statecallback[] = "sunnyleafstate"; // "current,total,loaded", current from 1
inline constexpr char gotocallback[] = "sunnyleafgoto";   // (frame from 1, keep playing)
inline constexpr char playcallback[] = "sunnyleafplay";
inline constexpr char stopcallback[] = "sunnyleafstop";
inline constexpr char loopcallback[] = "sunnyleafloop";   // (bool)

// The largest movie prepared, as a file and uncompressed. Real children's
// movies stay far below it (a long game is a few MiB), and preparing holds
// about three copies.
inline constexpr qsizetype largestmovie = qsizetype(64) << 20;
// A header counts frames in 16 bits; a root timeline with more ShowFrame
// tags is built to exhaust the player.
inline constexpr int mostframes = 65535;

struct info
{
    bool valid = false;
    QString error;
    char compression = 0; // 'F', 'C' or 'Z'
    int version = 0;
    double framerate = 0;
    int framecount = 0;   // from the header
    int showframes = 0;   // ShowFrame tags on the root timeline
    bool as3 = false;
    bool scripted = false; // carries ActionScript 1/2 of its own
    bool truncated = false; // ends inside a tag; what came whole is kept
    QByteArray plain;     // the whole movie as an uncompressed "FWS" file
    qsizetype tagsoffset = 0;
};

// Uncompresses and walks the root timeline. Fails on a movie over the limits
// above before holding more than one uncompressed copy.
info read(const QByteArray &movie);

enum class mode {
    bridged,  // real frame state from the movie itself
    wrapped,  // an old scripted movie loaded into level 1 of a small shell
    derived,  // frame state follows the playing time
};

struct prepared
{
    mode how = mode::derived;
    QByteArray movie;   // what the player loads
    QByteArray inner;   // wrapped only: the original, served at innerurl
    int version = 0;
    int framecount = 0;
    double framerate = 0;
    bool as3 = false;
    bool readable = true; // false: not a movie the player could show
    QString note;       // why the frame state is derived, or why unreadable
};

// INNERURL is where a wrapped movie's original will be served.
prepared prepare(const QByteArray &movie, bool loop, const QString &innerurl);

} // namespace swfmovie
