#pragma once

#include <QString>
#include <QThread>
#include <QUrl>

class QEventLoop;

// Name of a thumbnail in the cache folder: the path of its address with every
// "/" turned into "#" ("/pic/2013/a.jpg" -> "#pic#2013#a.jpg").
QString cachefilename(const QString &picture);

// Fetches one thumbnail into the cache folder ("cache" in the current folder)
// on a thread of its own and says over() when it is done with the network.
//
// A picture already in the cache is never replaced, so a loader for a cached
// picture says over() at once and sends no request. A new picture goes to a
// temporary file of this loader's own and is renamed into place only if no
// other loader got there first. When the temporary file cannot be made (no
// cache folder) nothing is fetched and over() never comes. The request runs
// under the network policy's thumbnail limits, so every loader ends; a body
// that fails, is cut short or cannot be written leaves no file behind.
//
// Start it with startloader(): it deletes itself when its thread ends.
class threadoneimgloader : public QThread
{
    Q_OBJECT

public:
    // `url`: the picture's whole address, made by rowurl() from a row's pic.
    explicit threadoneimgloader(const QUrl &url, QObject *parent = nullptr);
    ~threadoneimgloader() override;

    // Ends every running loader (their requests are dropped, no over()) and
    // waits for their threads up to `waitms`. Called once the program quits.
    static void stopall(int waitms);

    // Starts a self-deleting loader for `url` whose over() reaches
    // `receiver`'s `slot` on the receiver's thread.
    template <typename Receiver, typename Slot>
    static threadoneimgloader *startloader(const QUrl &url, Receiver *receiver, Slot slot)
    {
        auto *loader = new threadoneimgloader(url);
        connect(loader, &threadoneimgloader::over, receiver, slot, Qt::QueuedConnection);
        connect(loader, &QThread::finished, loader, &QObject::deleteLater);
        loader->start(QThread::InheritPriority);
        return loader;
    }

signals:
    void over();

protected:
    void run() override;

private:
    QEventLoop *loop = nullptr;  // while the request runs; guarded by the registry's lock
    bool stopping = false;
    QUrl url;
};
