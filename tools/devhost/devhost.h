#pragma once

#include "faultrule.h"
#include "statsrecorder.h"

#include <QByteArrayList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>

class QThread;
class hostworker;

// Stands in for the client's four remote hosts: one loopback port each,
// static files from ROOT/<host>, the statistics post on the portal host, and
// faults on chosen paths. The hosts run on a thread of their own, so the
// owner may block (and use blocking sockets) while they answer.
class devhost : public QObject {
    Q_OBJECT
public:
    enum host { portal, resource, image, update };
    static constexpr int hostcount = 4;
    // 0 lets the system choose a free port.
    using portlist = std::array<quint16, hostcount>;

    explicit devhost(QObject *parent = nullptr);
    ~devhost() override;

    // Before start(). An empty log file name logs to stderr; an empty stats
    // file name keeps the posts in memory only.
    void setlogfile(const QString &file);
    void setstatsfile(const QString &file);
    // Judges each statistics post; called on the hosts' thread.
    void setreportchecker(statsrecorder::checker check);

    bool start(const QString &root, const portlist &ports = {});
    void stop();
    bool isrunning() const { return thread != nullptr; }
    QString errorstring() const { return error; }

    quint16 port(host h) const { return bound[h]; }
    QString baseurl(host h) const;           // "http://127.0.0.1:PORT"
    QStringList environment() const;         // "SUNNYLEAF_PORTAL_HOST=http://..." per host
    static QString hostname(host h);         // "portal", ...
    static QString environmentname(host h);  // "SUNNYLEAF_PORTAL_HOST", ...

    QByteArrayList statslines() const { return recorder.lines(); }
    bool addfault(const QString &rule, QString *error = nullptr);
    void clearfaults() { faults.clear(); }

signals:
    // Both arrive on the owner's thread.
    void logged(const QString &line);
    void statsrecorded(const QByteArray &body);

private:
    QString logname;
    QString statsname;
    QString error;
    faultlist faults;
    statsrecorder recorder;
    QThread *thread = nullptr;
    hostworker *worker = nullptr;
    portlist bound{};
};
