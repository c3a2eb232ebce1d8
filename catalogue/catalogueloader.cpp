#include "catalogue/catalogueloader.h"

catalogueloader::catalogueloader(QObject *parent)
    : QObject(parent)
{
    runner = new QObject;
    runner->moveToThread(&thread);
    connect(&thread, &QThread::finished, runner, &QObject::deleteLater);
    thread.setObjectName(QStringLiteral("catalogueloader"));
    thread.start(QThread::LowPriority);
}

catalogueloader::~catalogueloader()
{
    stopping = true;
    thread.quit();
    thread.wait();
}

void catalogueloader::summarise(const QList<directoryentry> &entries, int pagesize)
{
    QMetaObject::invokeMethod(runner, [this, entries, pagesize] {
        catalogue::summarise(
            entries, pagesize, [this](int index, const categorysummary &s) { emit summary(index, s); }, &stopping);
        if (!stopping)
            emit summariesdone();
    }, Qt::QueuedConnection);
}

quint64 catalogueloader::requestplaylist(int dir)
{
    const quint64 id = ++lastid;
    QMetaObject::invokeMethod(runner, [this, id, dir] {
        // A newer click replaced this one before it ran.
        if (stopping || id != lastid)
            return;
        std::optional<playlisttable> rows = catalogue::categoryplaylist(dir);
        emit playlist(id, dir, rows.has_value(), rows ? std::move(*rows) : playlisttable());
    }, Qt::QueuedConnection);
    return id;
}
