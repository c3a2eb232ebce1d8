#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QFile>
#include <QMutex>
#include <QString>

#include <functional>

// Keeps the statistics posts: each body becomes one line of the stats file
// and stays in memory for tests. A checker, when set, judges each body (for
// example by decoding the report); its verdict goes into the request log.
class statsrecorder {
public:
    using checker = std::function<QString(const QByteArray &body)>;

    // An empty file name keeps the bodies in memory only.
    bool open(const QString &file, QString *error);
    void close();
    // Called on the hosts' thread; the checker must not touch the caller's objects.
    void setchecker(checker check);

    // Returns the checker's verdict, empty without a checker.
    QString record(const QByteArray &body);
    QByteArrayList lines() const;

private:
    mutable QMutex mutex;
    QFile file;
    QByteArrayList bodies;
    checker check;
};
