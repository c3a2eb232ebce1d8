#include "app/closeflow.h"
#include "app/cursorblink.h"
#include "app/widget.h"
#include "catalogue/threadoneimgloader.h"
#include "chrome/popupdialog.h"
#include "net/netpolicy.h"
#include "platform/executable.h"
#include "platform/instances.h"
#include "platform/packagedinstall.h"
#include "platform/quitsignals.h"
#include "platform/runtimefolder.h"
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
#include <QThread>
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

    // Sockets, locks and the web engine's processes want a folder of the
    // user's own; without one they would guess in the shared /tmp.
    ensureruntimefolder();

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

    // A later launch hands its argument to the running instance and leaves;
    // without an argument it only brings that window back. One that reaches
    // no first instance, not even after its retries, takes that part itself
    // rather than leaving nobody running.
    instanceserver server;
    const QByteArray ownname = QFile::encodeName(QFileInfo(ownexecutable()).fileName());
    if (countinstances(ownname) > 1) {
        if (!takeoverifunreachable(server, given.toLocal8Bit()))
            return 0;
        qCInfo(lcstartup, "no first instance answered: this launch is the first");
    } else if (!server.claim()) {
        // No other process runs under our name, so whoever holds the claim
        // is no instance: it must not keep this launch from its window.
        qWarning("the instance lock is held, yet no other instance runs: starting anyway");
    }

    sunnyleaf_initresources();

    // Every data file and folder is relative to the program's own folder, or,
    // for a program the package manager owns (and may replace under us), to
    // a folder of the user's that its first start lays out.
    QString home = qEnvironmentVariable("SUNNYLEAF_HOME");
    const QString programfolder = QFileInfo(ownexecutable()).absolutePath();
    if (home.isEmpty() && packagedprogram(programfolder)) {
        home = packageduserfolder();
        const userlayout layout = layoutuserfolder(programfolder, home);
        if (!layout.ok) {
            qCCritical(lcstartup).noquote() << "cannot lay out the user's folder:" << layout.failure;
            popupdialog message(QStringLiteral("无法创建用户数据文件夹，程序无法启动：\n%1").arg(layout.failure), 1);
            message.exec();
            return 1;
        }
        // What the installer's registration run does for a program folder.
        if (layout.first) {
            qCInfo(lcstartup).noquote() << "first start of this user: laid out" << home;
            registerinstall();
        }
    }
    if (home.isEmpty())
        home = programfolder;
    QDir::setCurrent(home);

    // Every request names the version this copy reports.
    QByteArray channel, version;
    if (readtrailer(&channel, &version))
        setagentversion(trailertext(version));

    // A logout, a closed terminal or Ctrl-C quits like the window does, so the
    // playlist below is saved and a waiting catalogue put in place, however
    // early it comes. Every event loop running ends: the main loop, or before
    // it a start-up message's own (quitting the main loop does nothing while
    // it has not started); a loop started later returns at once. Start-up
    // then runs to its end without showing the window.
    quitsignals terminations;
    bool quitasked = false;
    QObject::connect(&terminations, &quitsignals::received, &app, [&quitasked](int number) {
        qCInfo(lcstartup, "signal %d: quitting", number);
        quitasked = true;
        QThread::currentThread()->exit(0);
    });
    if (!terminations.install())
        qWarning("termination signals are not handled; a logout loses the playlist");

    // An unattended window must not keep the program busy with a blinking cursor.
    cursorblink blink;

    Widget w;
    int result = 0;
    if (!quitasked) {
        w.startprogressthread();
        w.startscheduler();
        w.show();
        // Whether the hosts answer is learnt meanwhile; nothing waits for it.
        w.startreachability();

        QObject::connect(&server, &instanceserver::received, &w, &Widget::receivehandoff);
        if (server.publish())
            qCInfo(lcstartup, "listening for later launches");

        if (!given.isEmpty())
            w.playgivenfile(given);

        QTimer::singleShot(2000, &w, &Widget::startupupdate);
        result = app.exec();
    }
    // Thumbnail requests still running are dropped, not waited out.
    threadoneimgloader::stopall(1000);
    w.saveplaylist();
    // A close from outside or a quit signal: the catalogue that waits goes
    // in as on the quit road.
    w.closing()->ended();
    return result;
}
