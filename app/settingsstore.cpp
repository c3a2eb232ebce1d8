#include "app/settingsstore.h"

#include <QSettings>

storedsettings readsettings()
{
    const QSettings settings(QStringLiteral("oakmirror"), QStringLiteral("soft"));
    storedsettings values;
    values.autorun = settings.value(QStringLiteral("autorun"), false).toBool();
    values.linkswf = settings.value(QStringLiteral("linkswf"), false).toBool();
    values.quitmode = settings.value(QStringLiteral("quitmode"), false).toBool();
    values.updatecheck = settings.value(QStringLiteral("updatecheck"), false).toBool();
    values.downthread = settings.value(QStringLiteral("downthread"), 0).toInt();
    return values;
}

void writesettings(const storedsettings &values)
{
    QSettings settings(QStringLiteral("oakmirror"), QStringLiteral("soft"));
    settings.setValue(QStringLiteral("autorun"), values.autorun);
    settings.setValue(QStringLiteral("linkswf"), values.linkswf);
    settings.setValue(QStringLiteral("quitmode"), values.quitmode);
    settings.setValue(QStringLiteral("updatecheck"), values.updatecheck);
    settings.setValue(QStringLiteral("downthread"), values.downthread);
}

bool readquitmode()
{
    const QSettings settings(QStringLiteral("oakmirror"), QStringLiteral("soft"));
    return settings.value(QStringLiteral("quitmode"), false).toBool();
}

void writequitmode(bool hide)
{
    QSettings settings(QStringLiteral("oakmirror"), QStringLiteral("soft"));
    settings.setValue(QStringLiteral("quitmode"), hide);
}
