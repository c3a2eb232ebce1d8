#pragma once

#include "pictures.h"

#include <QImage>
#include <QMap>
#include <QString>

#include <vector>

namespace drawres {

// Every picture on its usual ground, enlarged when small, under a mock-up of
// the main window, a dialog, a download row and the playlist built from them.
QImage contactSheet(const std::vector<Picture> &pictures, const QMap<QString, QImage> &drawn);

} // namespace drawres
