// The floor of the idle figures: a bare Qt window of the client's size that
// does nothing once shown.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare window"));
    window.resize(928, 698);
    window.show();
    return app.exec();
}
