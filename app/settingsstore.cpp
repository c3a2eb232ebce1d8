#include "app/settingsstore.h"

#include "platform/settingsfile.h"

namespace {

std::unique_ptr<QSettings> store()
{
    return opensettings(QStringLiteral("oakmirror"), QStringLiteral("soft"));
}

} // namespace

storedsettings readsettings()
{
    const auto settings = store();
    storedsettings values;
    values.autorun = settings->value(QStringLiteral("autorun"), false).toBool();
    values.linkswf = settings->value(QStringLiteral("linkswf"), false).toBool();
    values.quitmode = settings->value(QStringLiteral("quitmode"), false).toBool();
    values.updatecheck = settings->value(QStringLiteral("updatecheck"), false).toBool();
    values.downthread = settings->value(QStringLiteral("downthread"), 0).toInt();
    return values;
}

void writesettings(const storedsettings &values)
{
    const auto settings = store();
    settings->setValue(QStringLiteral("autorun"), values.autorun);
    settings->setValue(QStringLiteral("linkswf"), values.linkswf);
    settings->setValue(QStringLiteral("quitmode"), values.quitmode);
    settings->setValue(QStringLiteral("updatecheck"), values.updatecheck);
    settings->setValue(QStringLiteral("downthread"), values.downthread);
}

bool readquitmode()
{
    return store()->value(QStringLiteral("quitmode"), false).toBool();
}

void writequitmode(bool hide)
{
    store()->setValue(QStringLiteral("quitmode"), hide);
}
