#pragma once

#include <QFile>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QTcpServer;
class faultlist;
class statsrecorder;

// What a connection needs to know about the host it belongs to.
struct hostcontext {
    QString name;           // portal, resource, image or update
    QString root;           // canonical content folder, empty when it is missing
    bool mp3alias = false;  // "/mp3file/x" serves "/x"
    bool stats = false;     // takes the statistics posts
    quint16 port = 0;       // wanted port, then the bound one
};

// The four listening hosts and their connections. Lives on its own thread so
// the hosts keep answering while a test's thread blocks.
class hostworker : public QObject {
    Q_OBJECT
public:
    hostworker(faultlist *faults, statsrecorder *stats);
    ~hostworker() override;

    bool listen(const QList<hostcontext> &hosts, const QString &logfile, QString *error);
    QList<quint16> ports() const;

    faultlist *faults() const { return faultrules; }
    statsrecorder *stats() const { return recorder; }
    void log(const QString &line);
    void recorded(const QByteArray &body) { emit statsrecorded(body); }

signals:
    void logged(const QString &line);
    void statsrecorded(const QByteArray &body);

private:
    void accept(QTcpServer *server, const hostcontext *context);

    faultlist *faultrules;
    statsrecorder *recorder;
    // Connections keep pointers into this, so it never reallocates after listen().
    std::vector<std::unique_ptr<hostcontext>> contexts;
    QList<QTcpServer *> servers;
    QFile logfile;
};
