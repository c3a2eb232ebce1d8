#include "app/cursorblink.h"
#include "app/widget.h"
#include "catalogue/threadoneimgloader.h"
#include "net/netpolicy.h"
#include "platform/executable.h"
#include "platform/instances.h"
#include "platform/quitsignals.h"
#include "report/installmarker.h"
#include "report/trailer.h"
#include "res/resources.h"
#include "web/engineoptions.h"
#include "web/flashcontrol.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>

#include <cstring>

namespace {
Q_LOGGING_CATEGORY(lcstartup, "sunnyleaf.app", QtWarningMsg)
}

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
    // One renderer for our own pages, and the cheapest way to draw them.
    applyengineoptions();
    QApplication app(argc, argv);

    // A path names a file where the launch was made, which is neither the
    // running instance's folder nor, after the change below, our own.
    QString given;
    if (argc >= 2 && argv[1][0] != '\0')
        given = QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[1]));

    // A later launch hands its argument to the running instance and leaves.
    // One that reaches no first instance, not even after its retries, takes
    // that part itself rather than leaving nobody running.
    instanceserver server;
    const QByteArray ownname = QFile::encodeName(QFileInfo(ownexecutable()).fileName());
    if (countinstances(ownname) > 1 || !server.claim()) {
        if (!takeoverifunreachable(server, given.toLocal8Bit()))
            return 0;
        qCInfo(lcstartup, "no first instance answered: this launch is the first");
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

    // A logout, a closed terminal or Ctrl-C quits like the window does, so the
    // playlist below is saved. One that comes while the window is being built
    // waits for the event loop, or is noted when a dialog's loop took it.
    quitsignals terminations;
    bool quitasked = false;
    QObject::connect(&terminations, &quitsignals::received, &app, [&quitasked](int number) {
        qCInfo(lcstartup, "signal %d: quitting", number);
        quitasked = true;
        QCoreApplication::quit();
    });
    if (!terminations.install())
        qWarning("termination signals are not handled; a logout loses the playlist");

    // An unattended window must not keep the program busy with a blinking cursor.
    cursorblink blink;

    Widget w;
    w.startprogressthread();
    w.startscheduler();
    w.show();

    QObject::connect(&server, &instanceserver::received, &w, &Widget::receivehandoff);
    if (server.publish())
        qCInfo(lcstartup, "listening for later launches");

    if (!given.isEmpty())
        w.playgivenfile(given);

    QTimer::singleShot(2000, &w, &Widget::startupupdate);
    const int result = quitasked ? 0 : app.exec();
    // Thumbnail requests still running are dropped, not waited out.
    threadoneimgloader::stopall(1000);
    w.saveplaylist();
    return result;
}
