/*
 * Turns how a download ended (an HTTP status, a file fault or a fetch outcome) into one
 * downloadcause, gives each cause its translated text, and gathers many failures into one message.
 * causeoffetch defers to causeofstatus and causeoffile; failuremessage uses causetext both to skip
 * silent causes and to word each line.
 */
#include "library/downloadfailure.h"

#include <QCoreApplication>

namespace {

// Names shown per cause; the rest are counted.
constexpr int namesshown = 3;

} // namespace

downloadcause causeofstatus(int status)
{
    if (status == 200)
        return downloadcause::none;
    // Example: 410 is notfound, while 403 or 500 falls through to refused.
    if (status == 404 || status == 410)
        return downloadcause::notfound;
    return downloadcause::refused;
}

downloadcause causeoffile(filefault fault)
{
    switch (fault) {
    case filefault::none:
        return downloadcause::none;
    case filefault::diskfull:
        return downloadcause::diskfull;
    case filefault::toolarge:
        return downloadcause::toolarge;
    // Any fault other than none, diskfull and toolarge is cannotwrite.
    default:
        return downloadcause::cannotwrite;
    }
}

downloadcause causeoffetch(netfetch::outcome result, int status, filefault fault)
{
    switch (result) {
    case netfetch::outcome::running:
        return downloadcause::none;
    case netfetch::outcome::done:
        return causeofstatus(status);
    case netfetch::outcome::neterror:
    case netfetch::outcome::timedout:
        // Before an answer the host was not reached; after it, the file was
        // on its way.
        return status == 0 ? downloadcause::unreachable : downloadcause::interrupted;
    case netfetch::outcome::toolarge:
        return downloadcause::toolarge;
    case netfetch::outcome::writeerror: {
        const downloadcause cause = causeoffile(fault);
        // A write error whose fault reads none still becomes cannotwrite, so a failed write never
        // maps to none.
        return cause == downloadcause::none ? downloadcause::cannotwrite : cause;
    }
    case netfetch::outcome::aborted:
        return downloadcause::cancelled;
    }
    // Reached only for a value outside the enumerators.
    return downloadcause::cannotwrite;
}

QString causetext(downloadcause cause)
{
    // Every text is looked up under the "downloaditem" translation context.
    const auto tr = [](const char *text) { return QCoreApplication::translate("downloaditem", text); };
    switch (cause) {
    case downloadcause::none:
    case downloadcause::cancelled:
        return QString();
    case downloadcause::diskfull:
        return tr("磁盘空间不足");
    case downloadcause::toolarge:
        return tr("文件太大");
    case downloadcause::notfound:
        return tr("服务器上没有这个文件");
    case downloadcause::refused:
        return tr("服务器出错");
    case downloadcause::unreachable:
        return tr("无法连接服务器");
    case downloadcause::interrupted:
        return tr("网络连接中断");
    case downloadcause::cannotwrite:
        return tr("无法写入下载文件夹");
    case downloadcause::cannotrecord:
        return tr("无法记录下载");
    case downloadcause::unavailable:
        return tr("此内容暂不可用");
    }
    return QString();
}

QString failuremessage(const QList<failednotice> &failures)
{
    QList<downloadcause> order;
    QList<QStringList> names;
    for (const failednotice &failure : failures) {
        // Causes with no text (none, cancelled) add no line.
        if (causetext(failure.cause).isEmpty())
            continue;
        // `order` and `names` are parallel: each cause once, in first-seen order, and its names at
        // the same index.
        qsizetype at = order.indexOf(failure.cause);
        if (at < 0) {
            order.append(failure.cause);
            names.append(QStringList());
            at = order.size() - 1;
        }
        names[at].append(failure.name);
    }
    QStringList lines;
    for (qsizetype i = 0; i < order.size(); ++i) {
        const QStringList &all = names.at(i);
        QString who = all.mid(0, namesshown).join(QStringLiteral("、"));
        // Example: five names under one cause show the first three joined, then the count 5.
        if (all.size() > namesshown)
            who += QCoreApplication::translate("downloaditem", "等%1个").arg(all.size());
        lines.append(QCoreApplication::translate("downloaditem", "下载失败：") + who + QStringLiteral("（")
                     + causetext(order.at(i)) + QStringLiteral("）"));
    }
    // Empty when every failure was silent.
    return lines.join(QLatin1Char('\n'));
}
