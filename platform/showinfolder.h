#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Opens `url` with what the desktop has for it. False when nothing on the
// desktop can open it; a program that starts and then fails is not seen.
bool openexternal(const QUrl &url);
// Replaces the desktop's opener (tests); an empty function restores it.
void setexternalopener(std::function<bool(const QUrl &url)> opener);

// Shows a file in the desktop's file manager, selected, through
// org.freedesktop.FileManager1.ShowItems on the session bus. When there is no
// bus, no file, or no file manager answers, `folder` is opened instead, and
// when nothing opens it either, `unopened` is called with it. Returns at
// once; the answer comes later.
void showinfolder(const QString &file, const QString &folder,
                  std::function<void(const QString &folder)> unopened = {});
