#pragma once

#include <QByteArray>
#include <QString>

// A file of web.qrc (the player page, the unreachable page, the script behind
// window.external) by its name there; empty when it is not there.
QByteArray webresource(const QString &name);
