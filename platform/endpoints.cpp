/*
 * Gives each remote host's base address from its environment variable or, when that is unset or
 * empty, from the build-time value, with trailing slashes removed.
 */
#include "platform/endpoints.h"

#include "buildconfig.h"

#include <QByteArray>

namespace {

QString fromenv(const char *name, const char *builtin)
{
    QString value = qEnvironmentVariable(name);
    if (value.isEmpty())
        value = QString::fromUtf8(builtin);
    while (value.endsWith(u'/'))
        value.chop(1);
    return value;
}

} // namespace

namespace endpoints {

QString portalhost() { return fromenv("SUNNYLEAF_PORTAL_HOST", SUNNYLEAF_BUILD_PORTAL_HOST); }
QString resourcehost() { return fromenv("SUNNYLEAF_RESOURCE_HOST", SUNNYLEAF_BUILD_RESOURCE_HOST); }
QString imagehost() { return fromenv("SUNNYLEAF_IMAGE_HOST", SUNNYLEAF_BUILD_IMAGE_HOST); }
QString updatehost() { return fromenv("SUNNYLEAF_UPDATE_HOST", SUNNYLEAF_BUILD_UPDATE_HOST); }

} // namespace endpoints
