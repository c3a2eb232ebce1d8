#pragma once

#include <QByteArray>
#include <QColor>

// Movies for measuring frame pacing from outside: every frame fills the whole
// stage with a colour of its own, so a watcher of one pixel sees each frame
// shown as one change and can tell which frame it is.
namespace pacingmovie {

// Frame numbers from 0 up to 4095 have a shade; each channel holds four bits
// of the number in the middle of its step of 16, so a blend or rounding of a
// few levels still reads back as the same frame.
constexpr int maxframes = 4096;

inline QRgb shade(int frame)
{
    const auto level = [frame](int shift) { return ((frame >> shift) & 15) * 16 + 8; };
    return qRgb(level(8), level(4), level(0));
}

// The frame whose shade this is, or -1 for a colour no frame has (a page
// still blank, the letterbox, a picture over the movie).
inline int frameof(QRgb colour)
{
    int frame = 0;
    for (const int channel : {qRed(colour), qGreen(colour), qBlue(colour)}) {
        const int offset = channel % 16;
        if (offset < 4 || offset > 12)
            return -1;
        frame = frame << 4 | channel / 16;
    }
    return frame;
}

// An uncompressed SWF of FRAMES frames at RATE frames per second.
QByteArray movie(double rate, int frames);

} // namespace pacingmovie
