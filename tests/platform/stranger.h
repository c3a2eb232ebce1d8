#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

// Another local user for the single-instance tests: strangerpeer run as uid
// 65534, allowed into the private folders of ours (it stands for a user who
// got there somehow). Null, with the reason, where this process cannot
// switch users (it is not root, or setpriv is missing).
inline QProcess *startstranger(const QString &program, const QStringList &arguments, QObject *parent, QString *why)
{
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) {
        *why = QStringLiteral("setpriv is missing");
        return nullptr;
    }
    // Root owns a file it has just made.
    QFile probe(QDir::tempPath() + QStringLiteral("/sunnyleaf-whoami"));
    if (!probe.open(QIODevice::WriteOnly)) {
        *why = QStringLiteral("cannot tell the user");
        return nullptr;
    }
    const uint me = QFileInfo(probe).ownerId();
    probe.remove();
    if (me != 0) {
        *why = QStringLiteral("only root can act as another user");
        return nullptr;
    }
    auto *stranger = new QProcess(parent);
    stranger->setProcessChannelMode(QProcess::MergedChannels);
    stranger->start(setpriv, QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                         QStringLiteral("--clear-groups"), QStringLiteral("--inh-caps=+dac_override"),
                                         QStringLiteral("--ambient-caps=+dac_override"), program}
                                 + arguments);
    return stranger;
}
