#pragma once

#include <QProcess>
#include <QString>

// Waits for a started devhost to say it is ready and returns the resource
// host's address it printed; empty when it never got there.
inline QString devhostresourcebase(QProcess &host)
{
    QString base;
    while (host.waitForReadyRead(10000)) {
        bool ready = false;
        while (host.canReadLine()) {
            const QString line = QString::fromUtf8(host.readLine()).trimmed();
            if (line.startsWith(QLatin1String("SUNNYLEAF_RESOURCE_HOST=")))
                base = line.section(QLatin1Char('='), 1);
            ready = ready || line == QLatin1String("ready");
        }
        if (ready)
            break;
    }
    return base;
}
