#pragma once

#include <QList>
#include <QString>

// The last steps of the self-update: the running program's trailer goes onto
// the downloaded one with the new version, and a detached shell swaps the
// files once this process is gone.
namespace selfupdate {

// The file the new program is downloaded to, beside `program`, so the swap is
// one rename on one file system: "<program>.tmp".
QString downloadpath(const QString &program);

// Appends the trailer of `program` with `version` written into its version
// field to `download`, and gives `download` the program's permissions (at
// least executable by its owner). False, with nothing appended, when either
// file cannot be read or written.
bool appendtrailer(const QString &program, const QString &download, const QString &version,
                   QString *error = nullptr);

// The script that ends process `pid` and the processes `helpers` (its
// descendants: they would outlive it), waits about a second, renames
// `download` over `program` (both in one folder), keeps it executable and
// starts it.
QString swapscript(qint64 pid, const QList<qint64> &helpers, const QString &program, const QString &download);

// Runs the script for `pid` and its descendants in a /bin/sh of its own
// session, so it outlives them. False when the shell could not be started.
bool startswap(qint64 pid, const QString &program, const QString &download);

} // namespace selfupdate
