#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The processes below `pid` (children, their children, ...), from /proc.
// The web engine's helper processes are among the program's: whoever ends the
// program by force must end them too, or they outlive it.
QList<qint64> descendantprocesses(qint64 pid);

// The fields of PROCDIR/stat (PROCDIR a "/proc/PID" folder) after the
// program's name, the state first; the name, in parentheses, may hold any
// byte. Empty when the line is not of that form; none when the file cannot be
// read (the process is gone).
std::optional<QList<QByteArray>> procstatfields(const QString &procdir);
