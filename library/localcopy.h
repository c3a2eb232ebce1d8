#pragma once

#include <QString>

// The one answer to "does this row play from this machine": the file the
// download record of catalogue row `url` names, when it is a regular file
// with something in it; empty otherwise (no record, the file gone, emptied or
// replaced by a folder), and the row then plays from its host as any other.
// Every start of a catalogue row asks here, whichever page it came from.
namespace localcopy {

QString of(const QString &url);
// The same judgement of a recorded path.
QString usable(const QString &path);

} // namespace localcopy
