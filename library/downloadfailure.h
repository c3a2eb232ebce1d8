#pragma once

#include "net/netfetch.h"

#include <QList>
#include <QString>

// Why a download ended without its file.
enum class downloadcause {
    none,
    cancelled,    // the user stopped it: nothing to tell
    diskfull,     // no space or quota left for the file
    toolarge,     // over the download limit, or more than the file system takes
    notfound,     // the host has no such file (404, 410)
    refused,      // another answer than the file
    unreachable,  // no answer came: no connection, a reset or silence before it
    interrupted,  // the body was cut short or stalled on the way
    cannotwrite,  // the folder or the file could not be made or written
    cannotrecord, // the user library would not take the record
    unavailable,  // the catalogue row names no file on the resource host
};

// What a transfer's end comes to. `status` is the HTTP status of the answer
// (0 when none came), `fault` what a failed write met.
downloadcause causeoffetch(netfetch::outcome result, int status, filefault fault);
downloadcause causeofstatus(int status);
downloadcause causeoffile(filefault fault);

// The few words that say why, as the user reads them: "磁盘空间不足". Empty
// for none and cancelled.
QString causetext(downloadcause cause);

struct failednotice
{
    QString name;
    downloadcause cause = downloadcause::none;
};

// The message for downloads that failed while nobody looked, gathered: one
// line per cause in the order they came, "下载失败：<名称>（<原因>）", the
// names of one cause joined by "、", three at most, then "等N个".
QString failuremessage(const QList<failednotice> &failures);
