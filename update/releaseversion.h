#pragma once

#include <QStringView>

#include <array>
#include <optional>

// Program versions as the update host names them and the trailer holds
// them: four decimal numbers joined by dots ("1.0.0.1").
namespace releaseversion {

using numbers = std::array<quint32, 4>;

// The four numbers of `text`; nothing for any other text (signs, spaces,
// empty parts, more or fewer parts, a number of more than nine digits).
std::optional<numbers> parse(QStringView text);

// Whether `offered` is a later version than `running`, the numbers compared
// in order. False when either is not four numbers: an offer that cannot be
// ordered is never taken.
bool newer(QStringView offered, QStringView running);

} // namespace releaseversion
