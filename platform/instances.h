#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

// Running processes of the current user whose executable file name equals
// name exactly (case-sensitive, no path). The caller is among them; one that
// has exited and waits to be reaped is not.
int countinstances(const QByteArray &name);

// The first instance publishes itself here; a later launch connects and hands
// over its argument's bytes followed by one zero byte. A connection is dropped
// when it sends more than maxbytes before its zero byte, or has not sent it
// within the deadline, so idle or flooding clients hold nothing for long; one
// from a process of another user is dropped unread.
class instanceserver : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype maxbytes = 64 * 1024;
    static constexpr int deadlinems = 5000;

    explicit instanceserver(QObject *parent = nullptr);
    ~instanceserver() override;

    // Takes the per-user claim to be the first instance (a lock file beside
    // the socket), held until this object goes; false while another live
    // process holds it.
    bool claim();
    // Starts listening under the per-user name, replacing a socket left
    // there; false when that failed.
    bool publish();
    // The deadline for connections accepted from now on.
    void setdeadline(int ms);

signals:
    // The bytes handed over, without the terminating zero; empty for a
    // launch without argument.
    void received(const QByteArray &argument);

private:
    void acceptconnection();

    QLocalServer *server;
    std::unique_ptr<QLockFile> lock;
    int deadline = deadlinems;
};

// Whether path names a regular file (after symbolic links) that this process
// may read. Looks without opening: a named pipe would block the opener.
bool isreadableregularfile(const QString &path);

// The socket the first instance listens on: in the user's private runtime
// folder, named after the program's file name. Empty without such a folder.
QString instanceservername();

enum class handoffresult {
    // The first instance has handled the argument.
    handled,
    // A first instance took the connection but did not confirm in time.
    unanswered,
    // Nobody listened, through every retry.
    unreachable,
    // A process of another user listened there: it was told nothing.
    stranger,
};

// Hands bytes (plus a zero byte) to the first instance and waits until it has
// handled them; an empty argument (a lone zero byte) brings its window back.
// The connection is retried for timeoutms, the answer awaited for as long
// again.
handoffresult handtoinstance(const QByteArray &argument, int timeoutms = 5000);

// The road of a launch that counted other instances. Hands the argument over
// and returns false; or, when no first instance can be reached (a stranger's
// socket counts as none), claims `server` and returns true: this launch is
// the first instance now. Of two launches at the same moment one claims, and
// the other hands over to it.
bool takeoverifunreachable(instanceserver &server, const QByteArray &argument, int timeoutms = 5000);
