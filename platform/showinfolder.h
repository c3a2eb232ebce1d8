#pragma once

#include <QString>

#include <functional>

// Shows a file in the desktop's file manager, selected, through
// org.freedesktop.FileManager1.ShowItems on the session bus. When there is no
// bus, no file, or no file manager answers, `folder` is opened with the
// desktop services instead. Returns at once; the answer comes later.
void showinfolder(const QString &file, const QString &folder);

// Replaces what the fallback does (tests); an empty function restores it.
void setshowfolderfallback(std::function<void(const QString &folder)> fallback);
