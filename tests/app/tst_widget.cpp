#include "app/promotetitle.h"
#include "app/widget.h"
#include "res/resources.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QPushButton>
#include <QtTest>

class tst_widget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void window();
    void formobjects_data();
    void formobjects();
    void toolstyles();
    void accordion_data();
    void accordion();
    void titledrag_data();
    void titledrag();
};

namespace {

QImage iconimage(const QIcon &icon)
{
    return icon.pixmap(QSize(35, 18)).toImage();
}

QtMessageHandler defaulthandler = nullptr;

// The offscreen platform keeps the window mask but says on every paint that it
// cannot apply it.
void quietmasks(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("does not support setting window masks")))
        return;
    defaulthandler(type, context, message);
}

} // namespace

void tst_widget::initTestCase()
{
    // Chained in front of the test log's own handler, which is installed by now.
    defaulthandler = qInstallMessageHandler(quietmasks);
}

void tst_widget::cleanupTestCase()
{
    qInstallMessageHandler(defaulthandler);
}

void tst_widget::window()
{
    Widget w;
    QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(w.windowFlags() & Qt::WindowType_Mask, Qt::Window);
    QCOMPARE(w.windowTitle(), QString("阳光叶儿歌播放器"));
    QVERIFY(w.minimumWidth() >= 930);
    QVERIFY(w.minimumHeight() >= 700);

    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.size(), QSize(930, 700));

    // The painted mask cuts the corners and keeps the inside.
    QTRY_VERIFY(!w.mask().isEmpty());
    QVERIFY(!w.mask().contains(QPoint(0, 0)));
    QVERIFY(!w.mask().contains(QPoint(929, 699)));
    QVERIFY(w.mask().contains(QPoint(465, 350)));
    QVERIFY(w.mask().contains(QPoint(465, 0)));
}

void tst_widget::formobjects_data()
{
    // Width or height -1: the layout decides.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("classname");
    QTest::addColumn<QSize>("size");

    QTest::newRow("title") << "title" << "promotetitle" << QSize(-1, 20);
    QTest::newRow("tool") << "tool" << "promotetitle" << QSize(-1, 91);
    for (const char *name : {"setting", "min", "normal", "max"})
        QTest::newRow(name) << name << "QPushButton" << QSize(37, 24);
    for (const char *name : {"toolplay", "toolpage", "toolyinyue", "toolgushi", "toolzhishi", "toolyouxi", "toolxiazai"})
        QTest::newRow(name) << name << "QPushButton" << QSize(62, 77);
    QTest::newRow("searchedit") << "searchedit" << "QLineEdit" << QSize(-1, 24);
    QTest::newRow("searchbutton") << "searchbutton" << "QPushButton" << QSize(32, 24);
    QTest::newRow("scrollArea") << "scrollArea" << "QScrollArea" << QSize(181, -1);
    QTest::newRow("listcontrol") << "listcontrol" << "QWidget" << QSize(181, -1);
    QTest::newRow("jinpinhead") << "jinpinhead" << "QWidget" << QSize(-1, 24);
    QTest::newRow("yinyue") << "yinyue" << "QPushButton" << QSize(-1, 24);
    QTest::newRow("stackedWidget") << "stackedWidget" << "QStackedWidget" << QSize(-1, -1);
    QTest::newRow("version") << "version" << "QLabel" << QSize(-1, -1);
    QTest::newRow("update") << "update" << "QPushButton" << QSize(-1, -1);
}

void tst_widget::formobjects()
{
    QFETCH(QString, name);
    QFETCH(QString, classname);
    QFETCH(QSize, size);

    Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    auto *child = w.findChild<QWidget *>(name);
    QVERIFY2(child, qPrintable(name));
    QVERIFY(child->inherits(qPrintable(classname)));
    QVERIFY(child->isVisible());
    if (size.width() >= 0)
        QCOMPARE(child->width(), size.width());
    if (size.height() >= 0)
        QCOMPARE(child->height(), size.height());
}

void tst_widget::toolstyles()
{
    // The form's tool-button styles and the ones the code rebuilds when it
    // resets the tool bar must agree, or a reset would change the look.
    Widget w;
    QMap<QString, QString> formstyles;
    for (auto it = w.toolmap.cbegin(); it != w.toolmap.cend(); ++it)
        formstyles[it.key()] = it.value()->styleSheet();
    QCOMPARE(formstyles.size(), 7);

    w.resettoolbuttons();
    for (auto it = w.toolmap.cbegin(); it != w.toolmap.cend(); ++it)
        QCOMPARE(it.value()->styleSheet(), formstyles.value(it.key()));
}

void tst_widget::accordion_data()
{
    // Heads clicked in order; the group then open ("" for none); the pictures
    // of the heads 儿歌, 故事, 游戏, 音频 afterwards.
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("opengroup");
    QTest::addColumn<QStringList>("pictures");

    const QStringList closed = {"1.41", "1.51", "1.61", "1.41"};
    QTest::newRow("start collapsed") << QStringList() << "" << closed;
    QTest::newRow("song opens") << QStringList{"yinyue"} << "yinyuegroup"
                                << QStringList{"1.42", "1.51", "1.61", "1.41"};
    QTest::newRow("open song head does nothing") << QStringList{"yinyue", "yinyue"} << "yinyuegroup"
                                                 << QStringList{"1.42", "1.51", "1.61", "1.41"};
    QTest::newRow("story replaces song") << QStringList{"yinyue", "gushi"} << "gushigroup"
                                         << QStringList{"1.41", "1.52", "1.61", "1.41"};
    QTest::newRow("game") << QStringList{"youxi"} << "youxigroup"
                          << QStringList{"1.41", "1.51", "1.62", "1.41"};
    QTest::newRow("audio replaces game") << QStringList{"youxi", "yinpin"} << "audiogroup"
                                         << QStringList{"1.41", "1.51", "1.61", "1.42"};
}

void tst_widget::accordion()
{
    QFETCH(QStringList, clicks);
    QFETCH(QString, opengroup);
    QFETCH(QStringList, pictures);

    Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    for (const QString &head : std::as_const(clicks)) {
        auto *button = w.findChild<QPushButton *>(head);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    for (const char *name : {"yinyuegroup", "gushigroup", "youxigroup", "audiogroup"}) {
        auto *group = w.findChild<QWidget *>(name);
        QVERIFY(group);
        QCOMPARE(group->isVisible(), opengroup == name);
    }

    const char *const heads[] = {"yinyue", "gushi", "youxi", "yinpin"};
    for (int i = 0; i < 4; ++i) {
        auto *head = w.findChild<QPushButton *>(heads[i]);
        QVERIFY(head);
        const QString file = ":/res/listicon/" + pictures.at(i) + ".png";
        QVERIFY2(QFile::exists(file), qPrintable(file));
        QVERIFY2(iconimage(head->icon()) == iconimage(QIcon(file)),
                 qPrintable(head->objectName() + " should show " + file));
    }
}

void tst_widget::titledrag_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QPoint>("moved");

    QTest::newRow("left drag moves") << Qt::LeftButton << QPoint(30, 15);
    QTest::newRow("right drag stays") << Qt::RightButton << QPoint(0, 0);
}

void tst_widget::titledrag()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(QPoint, moved);

    Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *title = w.findChild<promotetitle *>("title");
    QVERIFY(title);
    const QPoint start = w.pos();

    QTest::mousePress(title, button, {}, QPoint(300, 10));
    QTest::mouseMove(title, QPoint(330, 25));
    QTest::mouseRelease(title, button, {}, QPoint(330, 25));

    QTRY_COMPARE(w.pos(), start + moved);
}

int main(int argc, char **argv)
{
    // Synthetic drags cannot drive a window manager's move, so the test keeps
    // away from any display server.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    sunnyleaf_initresources();
    tst_widget test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_widget.moc"
