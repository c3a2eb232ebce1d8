#pragma once

#include <QSettings>
#include <QString>

#include <memory>

// The settings files are a few hundred bytes; one bigger than this is not
// read.
inline constexpr qint64 maxsettingsfile = 1 << 20;

// Where the native format keeps the user's settings of `organization` and
// `application`: <config folder>/<organization>/<application>.conf.
QString settingspath(const QString &organization, const QString &application);

// The user's settings of `organization` and `application`: every part of
// the program opens them here. A file that is not a regular file of at most
// maxsettingsfile bytes (a pipe, a link, a device, a huge file) is moved
// aside first, as <file>.damaged-<date-time>, and the settings start from
// their defaults: reading a pipe would hold the window for ever, and a huge
// file costs several times its size. Only that one file is read, no
// organisation-wide or system-wide ones.
std::unique_ptr<QSettings> opensettings(const QString &organization, const QString &application);
