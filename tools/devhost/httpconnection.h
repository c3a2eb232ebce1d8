#pragma once

#include "faultrule.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <optional>

class QTcpSocket;
class hostworker;
struct hostcontext;

// One client connection: reads requests one after another (keep-alive) and
// answers each in turn, streaming files only as fast as the socket drains.
class httpconnection : public QObject {
    Q_OBJECT
public:
    httpconnection(QTcpSocket *socket, const hostcontext *host, hostworker *worker);

private:
    enum class state { head, body, delaying, sending, closing };
    struct header {
        QByteArray name;
        QByteArray value;
    };

    void onreadyread();
    void onbyteswritten();
    void ondisconnected();
    void onidle();
    void touch();
    void processbuffer();
    bool parsehead(const QByteArray &head);
    void dispatch();
    void answer();
    void control(const QString &path);
    void post();
    void servefile();
    void answerstatus(int code, const QByteArray &content = {}, QList<header> extra = {});
    void sendhead(int code, const QList<header> &extra, qint64 length);
    void pump();
    void finish();
    void reset();
    void abandon(const QString &why);
    void writelog(const QString &statustext, const QString &extranote = {});

    QTcpSocket *socket;
    const hostcontext *host;
    hostworker *worker;
    QTimer idle;
    QByteArray inbuf;
    state now = state::head;

    // The request being answered.
    QByteArray method;
    QByteArray target;
    bool http10 = false;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    qint64 contentlength = 0;
    QByteArray body;
    QStringList segments;     // the path below the host's folder, alias removed
    std::optional<faultrule> fault;

    // Its response.
    int status = 0;
    bool keepalive = true;
    qint64 limit = -1;        // body bytes to send before closing; -1: all of it
    qint64 sent = 0;
    qint64 remaining = 0;
    QFile file;
    bool zeros = false;       // the body is zeros, not the file
    QTimer dripping;          // the next byte of a drip
    QString note;
};
