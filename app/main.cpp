#include "app/widget.h"
#include "report/installmarker.h"
#include "res/resources.h"
#include "platform/executable.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <cstring>

int main(int argc, char **argv)
{
    // The installer's registration run: store the marker and leave, no window.
    if (argc == 2 && std::strcmp(argv[1], "setup") == 0) {
        registerinstall();
        return 0;
    }

    QApplication app(argc, argv);
    sunnyleaf_initresources();

    // Every data file and folder is relative to the program's own folder.
    QString home = qEnvironmentVariable("SUNNYLEAF_HOME");
    if (home.isEmpty())
        home = QFileInfo(ownexecutable()).absolutePath();
    QDir::setCurrent(home);

    Widget w;
    w.show();
    return app.exec();
}
