#pragma once

#include <QString>

// Absolute path of the running program's own file, as the kernel reports it,
// so it is right whatever the current directory or argv[0] says.
QString ownexecutable();
