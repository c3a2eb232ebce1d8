#pragma once

#include "catalogue/catalogue.h"
#include "library/playlisttable.h"

#include <QList>
#include <QObject>
#include <QThread>

#include <atomic>

// Reads from the catalogue on a thread of its own what would hold up the
// window on a big file: the category pages' summaries at start-up and a
// category's whole play list at a click. Requests run one after another in the
// order made; results come back as signals on the owner's thread. Destroying
// the loader stops what is running at its next row and waits for it.
class catalogueloader : public QObject
{
    Q_OBJECT

public:
    explicit catalogueloader(QObject *parent = nullptr);
    ~catalogueloader() override;

    // Emits summary() for every entry, in order, then summariesdone().
    void summarise(const QList<directoryentry> &entries, int pagesize);
    // Emits playlist() with the request's id; ids grow from 1.
    quint64 requestplaylist(int dir);

signals:
    void summary(int index, const categorysummary &summary);
    void summariesdone();
    // `opened` false when the file could not be opened (rows empty then).
    // The rows come packed, so the window takes them over as they are.
    void playlist(quint64 id, int dir, bool opened, const playlisttable &rows);

private:
    QThread thread;
    QObject *runner = nullptr; // lives on `thread`
    std::atomic<bool> stopping{false};
    std::atomic<quint64> lastid{0};
};
