#include "net/netpolicy.h"

#include "net/netfetch.h"

#include "buildconfig.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMutex>
#include <QNetworkReply>
#include <QPointer>
#include <QThread>
#include <QUrl>

#include <array>

Q_DECLARE_LOGGING_CATEGORY(netlog)

namespace {

// Sized for what each kind really carries (a thumbnail is tens of kilobytes,
// a children's movie a few megabytes, a catalogue or a program some tens),
// with room to spare; nothing is meant to come near them. A redirect that is
// followed at all stays on the scheme, host and port it was asked of: a
// catalogue row or a host must not send the client anywhere else.
std::array<netlimits, netkindcount> table = {{
    // thumbnail: a redirect is stored as it came, never followed.
    {15000, 60000, 4ll << 20, QNetworkRequest::ManualRedirectPolicy, 0},
    // movie
    {30000, 5 * 60000, 64ll << 20, QNetworkRequest::SameOriginRedirectPolicy, 5},
    // report: the answer is never read.
    {30000, 60000, 64ll << 10, QNetworkRequest::ManualRedirectPolicy, 0},
    // portal pages: the advertisement check reads text.
    {15000, 30000, 1ll << 20, QNetworkRequest::SameOriginRedirectPolicy, 5},
    // update files: the catalogue and the program, written to disk.
    {30000, 30 * 60000, 512ll << 20, QNetworkRequest::SameOriginRedirectPolicy, 5},
    // downloads: a movie written to disk.
    {30000, 60 * 60000, 256ll << 20, QNetworkRequest::SameOriginRedirectPolicy, 5},
}};
QMutex tablelock;

QByteArray agentversion = QByteArrayLiteral(SUNNYLEAF_BUILD_VERSION);
QMutex agentlock;

QPointer<netpolicy> guimanager;

} // namespace

netlimits limitsof(netkind kind)
{
    const QMutexLocker lock(&tablelock);
    return table[std::size_t(kind)];
}

void setlimits(netkind kind, const netlimits &limits)
{
    const QMutexLocker lock(&tablelock);
    table[std::size_t(kind)] = limits;
}

const char *kindname(netkind kind)
{
    static const char *const names[netkindcount] = {"thumbnail", "movie", "report",
                                                    "portal", "update", "download"};
    return names[std::size_t(kind)];
}

QByteArray useragent()
{
    const QMutexLocker lock(&agentlock);
    return "sunnyleaf/" + agentversion + " (Linux)";
}

void setagentversion(const QByteArray &version)
{
    if (version.isEmpty())
        return;
    const QMutexLocker lock(&agentlock);
    agentversion = version;
}

netpolicy::netpolicy(QObject *parent)
    : QNetworkAccessManager(parent)
{
    // Redirects and timeouts are set per request; nothing is cached on disk.
    setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    setTransferTimeout(0);
}

netpolicy::~netpolicy() = default;

netpolicy *netpolicy::shared()
{
    Q_ASSERT(QCoreApplication::instance()
             && QThread::currentThread() == QCoreApplication::instance()->thread());
    if (!guimanager)
        guimanager = new netpolicy(QCoreApplication::instance());
    return guimanager;
}

QNetworkRequest netpolicy::request(netkind kind, const QUrl &url)
{
    QNetworkRequest request(url);
    const netlimits limits = limitsof(kind);
    request.setHeader(QNetworkRequest::UserAgentHeader, useragent());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, int(limits.redirects));
    request.setMaximumRedirectsAllowed(limits.maxredirects);
    // The fetch keeps its own inactivity timer, which also covers uploads.
    request.setTransferTimeout(0);
    return request;
}

QNetworkReply *netpolicy::createRequest(Operation op, const QNetworkRequest &request, QIODevice *outgoing)
{
    // Only the hosts' own protocols: the manager would read file: and qrc:
    // addresses as readily.
    const QString scheme = request.url().scheme();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return QNetworkAccessManager::createRequest(op, request, outgoing);
    qCWarning(netlog).noquote() << "refused a request for" << request.url().toString().left(200)
                                << "(only http and https)";
    // No address at all: the manager answers with an error reply at once.
    QNetworkRequest refused(request);
    refused.setUrl(QUrl());
    return QNetworkAccessManager::createRequest(op, refused, outgoing);
}

// The caller's headers on the kind's request; the agent stays the policy's.
static QNetworkRequest dress(netkind kind, const QNetworkRequest &given)
{
    QNetworkRequest dressed = netpolicy::request(kind, given.url());
    for (const QByteArray &name : given.rawHeaderList()) {
        if (name.compare("User-Agent", Qt::CaseInsensitive) != 0)
            dressed.setRawHeader(name, given.rawHeader(name));
    }
    return dressed;
}

netfetch *netpolicy::get(netkind kind, const QUrl &url, QObject *owner)
{
    return get(kind, request(kind, url), owner);
}

netfetch *netpolicy::get(netkind kind, const QNetworkRequest &given, QObject *owner)
{
    return new netfetch(kind, QNetworkAccessManager::get(dress(kind, given)), this, owner);
}

netfetch *netpolicy::post(netkind kind, const QNetworkRequest &given, const QByteArray &body,
                          QObject *owner)
{
    return new netfetch(kind, QNetworkAccessManager::post(dress(kind, given), body), this, owner);
}
