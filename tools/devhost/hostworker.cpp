#include "hostworker.h"

#include "httpconnection.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>

hostworker::hostworker(faultlist *faults, statsrecorder *stats)
    : faultrules(faults), recorder(stats)
{
}

hostworker::~hostworker()
{
    // Closing stops new connections; the servers and connections are children of this object and
    // are deleted with it.
    for (QTcpServer *server : servers)
        server->close();
}

bool hostworker::listen(const QList<hostcontext> &hosts, const QString &logname, QString *error)
{
    if (!logname.isEmpty()) {
        logfile.setFileName(logname);
        if (!logfile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
            *error = QStringLiteral("cannot open the log file %1: %2").arg(logname, logfile.errorString());
            return false;
        }
    }
    for (const hostcontext &host : hosts) {
        // Each context sits in its own heap block, so the pointer captured by the accept lambda
        // stays valid while contexts grows.
        contexts.push_back(std::make_unique<hostcontext>(host));
        hostcontext *context = contexts.back().get();
        auto *server = new QTcpServer(this);
        servers.append(server);
        if (!server->listen(QHostAddress::LocalHost, context->port)) {
            *error = QStringLiteral("cannot listen on 127.0.0.1:%1 for the %2 host: %3")
                         .arg(context->port).arg(context->name, server->errorString());
            return false;
        }
        // With a wanted port of 0 the system picks one, and serverPort() reports it so ports()
        // returns the real numbers.
        context->port = server->serverPort();
        connect(server, &QTcpServer::newConnection, this,
                [this, server, context] { accept(server, context); });
    }
    return true;
}

QList<quint16> hostworker::ports() const
{
    QList<quint16> result;
    for (const auto &context : contexts)
        result.append(context->port);
    return result;
}

void hostworker::accept(QTcpServer *server, const hostcontext *context)
{
    // Drains every pending connection, since one newConnection signal may stand for several; each
    // httpconnection takes the socket and deletes itself when done.
    while (QTcpSocket *socket = server->nextPendingConnection())
        new httpconnection(socket, context, this);
}

void hostworker::log(const QString &line)
{
    if (logfile.isOpen()) {
        logfile.write(line.toUtf8() + '\n');
        logfile.flush();
    } else {
        std::fprintf(stderr, "%s\n", line.toUtf8().constData());
        std::fflush(stderr);
    }
    emit logged(line);
}
