#include "update/selfupdate.h"

#include "platform/processtree.h"
#include "report/trailer.h"
#include "update/updatecheck.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace selfupdate {

namespace {

// A word the shell takes literally, whatever the path holds.
QString quoted(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

} // namespace

QString downloadpath(const QString &program)
{
    return program + QStringLiteral(".tmp");
}

bool appendtrailer(const QString &program, const QString &download, const QString &version, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QFile old(program);
    if (!old.open(QIODevice::ReadOnly) || old.size() < trailersize || !old.seek(old.size() - trailersize))
        return fail(QStringLiteral("cannot read the trailer of %1").arg(program));
    const QByteArray trailer = updatecheck::graftversion(old.read(trailersize), version);
    if (trailer.isEmpty())
        return fail(QStringLiteral("short trailer in %1").arg(program));
    QFile target(download);
    if (!target.open(QIODevice::ReadWrite | QIODevice::Append))
        return fail(QStringLiteral("cannot open %1: %2").arg(download, target.errorString()));
    const qint64 before = target.size();
    if (target.write(trailer) != trailer.size() || !target.flush()) {
        target.resize(before);
        return fail(QStringLiteral("cannot append to %1: %2").arg(download, target.errorString()));
    }
    target.close();
    QFile::setPermissions(download, old.permissions() | QFile::ExeOwner | QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

QString swapscript(qint64 pid, const QList<qint64> &helpers, const QString &program, const QString &download)
{
    const QString folder = QFileInfo(program).absolutePath();
    const QString name = QFileInfo(program).fileName();
    const QString fresh = QFileInfo(download).fileName();
    const QString id = QString::number(pid);
    QString all = id;
    for (qint64 helper : helpers)
        all += QLatin1Char(' ') + QString::number(helper);
    // The old program is killed, not asked to quit: nothing of its own
    // shutdown (playlist, catalogue swap) runs. Its helper processes (the
    // web engine's) go with it, or they would stay behind without it. Its
    // death is awaited for at most five seconds, then about a second more,
    // as a launch counts the instances still running. mv on one file system
    // is a rename: the program's name never points at nothing.
    return QStringLiteral("kill -KILL %5 2>/dev/null\n"
                          "n=0\n"
                          "while kill -0 %1 2>/dev/null && [ $n -lt 50 ]; do sleep 0.1; n=$((n+1)); done\n"
                          "sleep 1\n"
                          "cd %2 || exit 1\n"
                          "chmod u+x %3 || exit 1\n"
                          "mv -f %3 %4 || exit 1\n"
                          "./%4 </dev/null >/dev/null 2>&1 &\n"
                          "exit 0\n")
        .arg(id, quoted(folder), quoted(fresh), quoted(name), all);
}

bool startswap(qint64 pid, const QString &program, const QString &download)
{
    QProcess shell;
    shell.setProgram(QStringLiteral("/bin/sh"));
    shell.setArguments({QStringLiteral("-c"), swapscript(pid, descendantprocesses(pid), program, download)});
    shell.setStandardInputFile(QProcess::nullDevice());
    shell.setStandardOutputFile(QProcess::nullDevice());
    shell.setStandardErrorFile(QProcess::nullDevice());
    return shell.startDetached();
}

} // namespace selfupdate
