#pragma once

#include <QByteArray>
#include <QObject>

class QLocalServer;

// Running processes of the current user whose executable file name equals
// name exactly (case-sensitive, no path). The caller is among them.
int countinstances(const QByteArray &name);

// The first instance publishes itself here; a later launch connects and hands
// over its argument's bytes followed by one zero byte.
class instanceserver : public QObject
{
    Q_OBJECT

public:
    explicit instanceserver(QObject *parent = nullptr);
    ~instanceserver() override;

    // Starts listening under the per-user name; false when that failed.
    bool publish();

signals:
    // The bytes handed over, without the terminating zero.
    void received(const QByteArray &argument);

private:
    void acceptconnection();

    QLocalServer *server;
};

// The name the first instance listens under: per user and program name.
QString instanceservername();

// Hands bytes (plus a zero byte) to the first instance and waits until it has
// handled them; false when there was nobody to hand them to.
bool handtoinstance(const QByteArray &argument, int timeoutms = 5000);
