#pragma once

#include "web/swfmovie.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineUrlSchemeHandler>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QWebEngineProfile;
class QWebEngineUrlRequestJob;

namespace flashhost {

inline constexpr char scheme[] = "sunnyleaf";
// The player page and everything it loads live under this origin.
QUrl pageurl();
QUrl movieurl(int serial, bool inner = false);

// The profile of every Flash control, with the scheme handler installed.
QWebEngineProfile *profile();

// Inactivity limit of a movie download, and the limit of the whole transfer.
inline constexpr int transfertimeoutms = 30000;
inline constexpr int downloadlimitms = 5 * 60 * 1000;

} // namespace flashhost

// The bytes of one movie: read from disk or fetched, prepared on the first
// request from the player, and kept for later requests (a restart reloads).
// Reading a local file and preparing run on the thread pool; what they bring
// back after the object is gone is dropped.
class movieload : public QObject
{
    Q_OBJECT

public:
    movieload(int serial, const QString &source, QNetworkAccessManager *network,
              std::function<bool()> loopnow, QObject *parent = nullptr);
    ~movieload() override;

    int serial() const { return number; }
    static movieload *find(int serial);
    void serve(QWebEngineUrlRequestJob *job, bool inner);

    // Where SOURCE points: a remote URL, or a local file (relative to the
    // current folder).
    static QUrl resolve(const QString &source);

signals:
    // Before the preparation starts on the thread pool.
    void preparing();
    void prepared(swfmovie::mode how, int total, double rate);
    void failed(const QString &why);

private:
    void arrived(const QByteArray &bytes);
    void fail(const QString &why);
    void answer();
    void startpreparing();

    struct waiting
    {
        QPointer<QWebEngineUrlRequestJob> job;
        bool inner = false;
    };

    int number;
    QString source;
    std::function<bool()> loopnow;
    QNetworkReply *reply = nullptr;
    QTimer deadline;
    QByteArray raw;
    bool havebytes = false;
    bool broken = false;
    bool ispreparing = false;
    bool isprepared = false;
    swfmovie::prepared result;
    QList<waiting> jobs;
};

// Serves the player page, Ruffle, the channel script and the movies.
class flashschemehandler : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT

public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob *job) override;
};

// The page of a Flash control: it stays on the player page and opens nothing.
class flashpage : public QWebEnginePage
{
    Q_OBJECT

public:
    explicit flashpage(QObject *parent = nullptr);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList &oldfiles,
                            const QStringList &types) override;
    void javaScriptAlert(const QUrl &origin, const QString &message) override;
    bool javaScriptConfirm(const QUrl &origin, const QString &message) override;
    bool javaScriptPrompt(const QUrl &origin, const QString &message, const QString &defaultvalue,
                          QString *result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                  int line, const QString &source) override;
};
