/*
 * Holds the one registered tilehost in a file-level pointer, null until setcurrent gives one.
 */
#include "catalogue/tilehost.h"

namespace {
tilehost *registered = nullptr;
}

tilehost *tilehost::current()
{
    return registered;
}

void tilehost::setcurrent(tilehost *host)
{
    registered = host;
}
