#include "res/resources.h"

#include <QtCore/qglobal.h>

// Q_INIT_RESOURCE names the initialiser that rcc generated for res.qrc; it
// must be used outside any namespace.
void sunnyleaf_initresources()
{
    Q_INIT_RESOURCE(res);
}

void sunnyleaf_cleanupresources()
{
    Q_CLEANUP_RESOURCE(res);
}
