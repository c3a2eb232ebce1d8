#pragma once

#include <QString>

#include <cstring>

// The system's own words for an errno value, as the user's locale spells them.
inline QString systemerror(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}
