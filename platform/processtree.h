#pragma once

#include <QList>

// The processes below `pid` (children, their children, ...), from /proc.
// The web engine's helper processes are among the program's: whoever ends the
// program by force must end them too, or they outlive it.
QList<qint64> descendantprocesses(qint64 pid);
