#include "web/webresources.h"

#include <QFile>

// Outside any namespace: the resources are linked in from a static library.
static void initwebresources()
{
    Q_INIT_RESOURCE(web);
}

QByteArray webresource(const QString &name)
{
    static const bool registered = (initwebresources(), true);
    Q_UNUSED(registered);
    QFile file(QStringLiteral(":/web/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
