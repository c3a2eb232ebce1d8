// Plays another local user at the instance socket; the tests start it under
// another uid (setpriv), with the right to enter the user's private folder.
//   strangerpeer listen PATH       listens at PATH (taking the name), prints
//                                  "ready", then for each connection
//                                  "closed:<bytes>" with all it received once
//                                  the other side has gone
//   strangerpeer send PATH TEXT    connects, sends TEXT and a zero byte, and
//                                  prints "answer:<bytes>" once the other
//                                  side has closed

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <cstdio>

namespace {

void say(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args.at(1) == QLatin1String("listen")) {
        QLocalServer::removeServer(args.at(2));
        QLocalServer server;
        server.setSocketOptions(QLocalServer::WorldAccessOption);
        if (!server.listen(args.at(2))) {
            say("cannot listen: " + server.errorString().toUtf8());
            return 2;
        }
        QObject::connect(&server, &QLocalServer::newConnection, &server, [&server] {
            while (QLocalSocket *socket = server.nextPendingConnection()) {
                auto *bytes = new QByteArray;
                QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, bytes] { *bytes += socket->readAll(); });
                QObject::connect(socket, &QLocalSocket::disconnected, socket, [socket, bytes] {
                    *bytes += socket->readAll();
                    say("closed:" + *bytes);
                    delete bytes;
                    socket->deleteLater();
                });
            }
        });
        say("ready");
        return app.exec();
    }
    if (args.size() >= 4 && args.at(1) == QLatin1String("send")) {
        QLocalSocket socket;
        socket.connectToServer(args.at(2));
        if (!socket.waitForConnected(10000)) {
            say("cannot connect: " + socket.errorString().toUtf8());
            return 2;
        }
        socket.write(args.at(3).toUtf8() + '\0');
        QByteArray answer;
        QObject::connect(&socket, &QLocalSocket::readyRead, &socket, [&] { answer += socket.readAll(); });
        QObject::connect(&socket, &QLocalSocket::disconnected, &app, [&] {
            answer += socket.readAll();
            say("answer:" + answer);
            QCoreApplication::quit();
        });
        // The other side keeps nobody for ever; neither does this.
        QTimer::singleShot(30000, &app, [] { say("no end"); QCoreApplication::exit(3); });
        return app.exec();
    }
    say("usage: strangerpeer listen PATH | send PATH TEXT");
    return 1;
}
