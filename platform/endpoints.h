#pragma once

#include <QString>

// Base addresses (scheme, host and port, no trailing slash) of the four remote
// hosts. Fixed at build time; an environment variable of the same name
// (SUNNYLEAF_PORTAL_HOST, ...) overrides one at run time, which is how tests
// and the demo point the client at their own hosts.
namespace endpoints {

QString portalhost();
QString resourcehost();
QString imagehost();
QString updatehost();

} // namespace endpoints
