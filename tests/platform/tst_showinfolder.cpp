#include "platform/showinfolder.h"
#include "tests/testmain.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

// Stands in for the desktop's file manager on a private session bus.
class fakefilemanager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList shown;
    QString startupid;

public slots:
    Q_SCRIPTABLE void ShowItems(const QStringList &uris, const QString &startup)
    {
        shown += uris;
        startupid = startup;
    }
};

// "打开文件夹": the file manager selects the file, and without one the folder
// is opened.
class tst_showinfolder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void filemanagershows();
    void nofilemanager();
    void nofile();
    void nothingopens();

private:
    QProcess bus;
    QStringList opened;
    // What the stand-in desktop answers.
    bool canopen = true;
    fakefilemanager manager;
};

void tst_showinfolder::initTestCase()
{
    // A bus of our own, never the user's.
    bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    QVERIFY(bus.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(bus.canReadLine(), 5000);
    const QByteArray address = bus.readLine().trimmed();
    QVERIFY(!address.isEmpty());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    setexternalopener([this](const QUrl &url) {
        opened.append(url.toLocalFile());
        return canopen;
    });
}

void tst_showinfolder::cleanupTestCase()
{
    bus.kill();
    bus.waitForFinished(5000);
}

void tst_showinfolder::filemanagershows()
{
    // The file manager answers on a connection of its own, as a separate
    // program would.
    QDBusConnection other = QDBusConnection::connectToBus(QString::fromUtf8(qgetenv("DBUS_SESSION_BUS_ADDRESS")),
                                                          "filemanager");
    QVERIFY(other.isConnected());
    QVERIFY(other.registerObject("/org/freedesktop/FileManager1", &manager, QDBusConnection::ExportScriptableSlots));
    QVERIFY(other.registerService("org.freedesktop.FileManager1"));
    opened.clear();
    showinfolder("/tmp/下载 文件/故事.swf", "/tmp/下载 文件");
    QTRY_COMPARE(manager.shown, QStringList{QUrl::fromLocalFile("/tmp/下载 文件/故事.swf").toString()});
    QCOMPARE(opened, QStringList());
    other.unregisterService("org.freedesktop.FileManager1");
    other.unregisterObject("/org/freedesktop/FileManager1");
    QDBusConnection::disconnectFromBus("filemanager");
}

void tst_showinfolder::nofilemanager()
{
    opened.clear();
    manager.shown.clear();
    showinfolder("/tmp/a/b.swf", "/tmp/a");
    QTRY_COMPARE(opened, QStringList{"/tmp/a"});
    QCOMPARE(manager.shown, QStringList());
}

void tst_showinfolder::nofile()
{
    opened.clear();
    showinfolder(QString(), "/tmp/a");
    QCOMPARE(opened, QStringList{"/tmp/a"});
}

void tst_showinfolder::nothingopens()
{
    // Neither a file manager nor anything else: the caller hears of the
    // folder, to tell the user where it is.
    opened.clear();
    canopen = false;
    QStringList told;
    QTest::ignoreMessage(QtWarningMsg, "nothing opens /tmp/a");
    showinfolder("/tmp/a/b.swf", "/tmp/a", [&told](const QString &folder) { told.append(folder); });
    QTRY_COMPARE(told, QStringList{"/tmp/a"});
    QCOMPARE(opened, QStringList{"/tmp/a"});
    canopen = true;
}

SUNNYLEAF_TEST_GUILESS_MAIN(tst_showinfolder)
#include "tst_showinfolder.moc"
