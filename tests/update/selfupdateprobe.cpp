// A small program that updates itself through the real update dialog: it
// notes its process id and trailer version in the file that
// SELFUPDATE_PROBE_MARK names, and with the argument "update" runs the flow
// and confirms the swap as soon as it is offered. Without it (as the swap
// starts the new program) it waits until it is ended.

#include "report/trailer.h"
#include "update/threadupdatewidget.h"

#include <QApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QByteArray channel, version;
    readtrailer(&channel, &version);
    QFile mark(qEnvironmentVariable("SELFUPDATE_PROBE_MARK"));
    if (!mark.open(QIODevice::Append))
        return 3;
    mark.write(QByteArray::number(QCoreApplication::applicationPid()) + ' ' + trailertext(version) + '\n');
    mark.close();

    if (app.arguments().value(1) != QLatin1String("update"))
        return app.exec();

    threadupdatewidget dialog(0);
    QObject::connect(&dialog, &threadupdatewidget::confirmoffered, &dialog, &threadupdatewidget::confirm,
                     Qt::QueuedConnection);
    QObject::connect(&dialog, &threadupdatewidget::failed, &app, [](const QString &text) {
        std::fprintf(stderr, "update failed: %s\n", qPrintable(text));
        QCoreApplication::exit(2);
    });
    dialog.show();
    dialog.run();
    return app.exec();
}
