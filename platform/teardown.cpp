/*
 * Walks every descendant of the owner, found recursively, and cuts its connections to the owner.
 */
#include "platform/teardown.h"

#include <QObject>

void disconnectchildren(QObject *owner)
{
    const QList<QObject *> descendants = owner->findChildren<QObject *>();
    for (QObject *child : descendants)
        QObject::disconnect(child, nullptr, owner, nullptr);
}
