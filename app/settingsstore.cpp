/*
 * Reads and writes the program's settings and the rest-time group. Each function opens its own
 * settings object through store() and drops it on return, so no value outlives a call and the next
 * read sees what the last write left. Reads give a default for every absent key; the rest figures
 * also fall back to 0 when they are not whole numbers in range.
 */
#include "app/settingsstore.h"

#include "platform/settingsfile.h"

namespace {

// A new object on each call; the caller's unique_ptr destroys it when the function returns.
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

namespace {

// Any value that is not a whole number, is negative or is above `most` counts as 0. Example with
// most 240: "90" gives 90, "300" gives 0, "abc" gives 0.
int minutes(const QSettings &settings, const QString &key, int most)
{
    bool ok = false;
    const int value = settings.value(key, 0).toInt(&ok);
    return ok && value >= 0 && value <= most ? value : 0;
}

} // namespace

restsettings readrest()
{
    const auto settings = store();
    settings->beginGroup(QStringLiteral("rest"));
    restsettings values;
    values.rules.dailyminutes = minutes(*settings, QStringLiteral("dailyminutes"), maxrestminutes);
    values.rules.breakevery = minutes(*settings, QStringLiteral("breakevery"), maxrestminutes);
    values.rules.breakminutes = minutes(*settings, QStringLiteral("breakminutes"), maxbreakminutes);
    // At most 256 characters are taken from the stored text, however long it is.
    values.pin = settings->value(QStringLiteral("pin")).toString().left(256);
    return values;
}

void writerest(const restsettings &values)
{
    const auto settings = store();
    // The keys below land under the "rest" group, matching readrest.
    settings->beginGroup(QStringLiteral("rest"));
    settings->setValue(QStringLiteral("dailyminutes"), values.rules.dailyminutes);
    settings->setValue(QStringLiteral("breakevery"), values.rules.breakevery);
    settings->setValue(QStringLiteral("breakminutes"), values.rules.breakminutes);
    // An empty PIN leaves the stored one untouched, so there is no way to remove a PIN from here.
    if (!values.pin.isEmpty())
        settings->setValue(QStringLiteral("pin"), values.pin);
}
