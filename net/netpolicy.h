#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

class netfetch;
class QUrl;

// What a request is for; each kind has its own limits.
enum class netkind { thumbnail, movie, report, portal, update, download };
constexpr int netkindcount = 6;

struct netlimits {
    int idlems = 0;        // nothing arrived or left for this long: the request fails
    int deadlinems = 0;    // the whole request, headers to last byte
    qint64 maxbody = 0;    // bytes of body at most; a larger Content-Length fails at once
    // Followed only to the same scheme, host and port, or not at all.
    QNetworkRequest::RedirectPolicy redirects = QNetworkRequest::SameOriginRedirectPolicy;
    int maxredirects = 0;
};

// The limits in force for a kind.
netlimits limitsof(netkind kind);
// Replaces the limits of a kind for the rest of the process (tests shorten them).
void setlimits(netkind kind, const netlimits &limits);
// The kind's name for the log ("thumbnail", ...).
const char *kindname(netkind kind);

// "sunnyleaf/<version> (Linux)": the program and the version it reports.
QByteArray useragent();
// The version the agent names; the start-up sets the trailer's.
void setagentversion(const QByteArray &version);

// Every request of the client is made here: headers, redirects, timeouts and
// the body limit come from the kind. A manager serves the thread that made it;
// shared() is the GUI thread's. Where more than six transfers to one host must
// run at once, each makes a manager of its own (Qt opens at most six
// connections per host per manager).
class netpolicy : public QNetworkAccessManager
{
    Q_OBJECT

public:
    explicit netpolicy(QObject *parent = nullptr);
    ~netpolicy() override;

    // The GUI thread's manager; lives until the application ends.
    static netpolicy *shared();

    // A request for `url` dressed for `kind`.
    static QNetworkRequest request(netkind kind, const QUrl &url);

    // Starts a GET or a POST. The fetch belongs to `owner` when one is given
    // and to this manager otherwise, so it outlives whatever asked for it.
    netfetch *get(netkind kind, const QUrl &url, QObject *owner = nullptr);
    netfetch *get(netkind kind, const QNetworkRequest &request, QObject *owner = nullptr);
    netfetch *post(netkind kind, const QNetworkRequest &request, const QByteArray &body,
                   QObject *owner = nullptr);

    // Requests made through this manager and not yet over.
    int running() const { return inflight; }

protected:
    // Every request, however made: anything but http and https fails at once.
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request,
                                 QIODevice *outgoing = nullptr) override;

private:
    friend class netfetch;
    int inflight = 0;
};
