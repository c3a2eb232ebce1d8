#include "app/widget.h"
#include "catalogue/threadoneimgloader.h"
#include "library/threadmanager.h"
#include "net/netpolicy.h"
#include "platform/executable.h"
#include "platform/instances.h"
#include "report/installmarker.h"
#include "report/trailer.h"
#include "res/resources.h"
#include "web/flashcontrol.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cstring>

int main(int argc, char **argv)
{
    // The installer's registration run: store the marker and leave, no window.
    if (argc == 2 && std::strcmp(argv[1], "setup") == 0) {
        registerinstall();
        return 0;
    }

    // Nothing in this process starts other programs: the hosted views refuse
    // to open windows, external schemes and movie links on their own.

    // The player's movie scheme must be known before the application exists.
    registerflashscheme();
    QApplication app(argc, argv);

    // A later launch hands its argument to the running instance and leaves.
    const QByteArray ownname = QFile::encodeName(QFileInfo(ownexecutable()).fileName());
    if (countinstances(ownname) > 1) {
        if (argc >= 2 && argv[1][0] != '\0')
            handtoinstance(QByteArray(argv[1]));
        return 0;
    }

    // Every data file and folder is relative to the program's own folder.
    QString home = qEnvironmentVariable("SUNNYLEAF_HOME");
    if (home.isEmpty())
        home = QFileInfo(ownexecutable()).absolutePath();
    QDir::setCurrent(home);

    sunnyleaf_initresources();

    // Every request names the version this copy reports.
    QByteArray channel, version;
    if (readtrailer(&channel, &version))
        setagentversion(trailertext(version));

    Widget w;
    w.startprogressthread();
    w.managerthread = new threadmanager(&w);
    w.managerthread->start(QThread::InheritPriority);
    w.show();

    instanceserver server;
    QObject::connect(&server, &instanceserver::received, &w, &Widget::receivehandoff);
    if (server.publish())
        qInfo("listening for later launches");

    if (argc >= 2) {
        const QString path = QString::fromLocal8Bit(argv[1]);
        if (!path.isEmpty())
            w.playlocalfile(path);
    }

    QTimer::singleShot(2000, &w, &Widget::startupupdate);
    const int result = app.exec();
    // Thumbnail requests still running are dropped, not waited out.
    threadoneimgloader::stopall(1000);
    w.saveplaylist();
    return result;
}
