#pragma once

#include <QList>
#include <QMutex>
#include <QString>

#include <optional>

// One injected fault: "HOST:PATH=KIND", e.g. "resource:/mp3/*=truncate:100".
struct faultrule {
    // drip: the body one byte every `value` ms; huge: 2 GiB of zeros promised and sent;
    // endless: zeros with no length given, until the client goes;
    // redirect: "302 Found" with `location` (an address without '=') as its Location;
    // noranges: the whole file with 200 whatever Range asked, as a host without ranges;
    // changed: other validators (ETag, Last-Modified) than the file's, as if it changed
    // since, so an If-Range never matches; short: the answer ends `value` bytes (-1: half
    // of them) before the file does, its head saying so, while Content-Range still names
    // the whole file's size.
    enum class kind { status, delay, truncate, reset, drip, huge, endless, redirect, noranges, changed, shortened };

    QString host;        // portal, resource, image, update or "*"
    QString path;        // the exact path, or the prefix when prefix is set
    bool prefix = false;
    kind what = kind::status;
    int value = 0;       // status code, delay in ms, bytes to send (-1: half the body), drip interval
    QString location;    // where a redirect points
    QString text;        // the rule as given, for the log
    int times = -1;      // "KIND@N": only the first N matching requests; -1: all

    static std::optional<faultrule> parse(const QString &rule, QString *error = nullptr);
    bool matches(const QString &hostname, const QString &requestpath) const;
};

// The rules in force. Tests change them from their own thread while the hosts
// read them from theirs, hence the lock.
class faultlist {
public:
    void add(const faultrule &rule);
    void clear();
    // The first rule that hits any of the given spellings of the request's path;
    // a rule limited to N requests counts this one and is gone after the Nth.
    std::optional<faultrule> match(const QString &hostname, const QStringList &paths);

private:
    mutable QMutex mutex;
    QList<faultrule> rules;
};
