#pragma once

#include "democatalogue.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Pages and small text files of the portal and update hosts.
namespace hostpages {

// The featured page: UTF-8, inline styles and pictures only.
QByteArray featured(const democatalogue &catalogue, const QString &version);
QByteArray portalindex(const democatalogue &catalogue);
// Shown for six seconds before playback. Must never contain "404-", which
// would switch the advertisements off.
QByteArray loading();
// The 180 x 150 side advertisement.
QByteArray sidead();

QStringList updatenotes(const democatalogue &catalogue);

} // namespace hostpages
