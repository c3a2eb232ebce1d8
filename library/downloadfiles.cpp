/*
 * Decides where a download lives and what it is called. Kind maps to folder, extension and host
 * prefix; safename and uniquename turn a display name into a free file name; ispartname accepts a
 * stored part path only if it fits exactly that scheme. removeleftovers clears stray part and temp
 * files from the same folders, and sizetext formats sizes for display.
 */
#include "library/downloadfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

namespace downloadfiles {

QString folderof(itemkind cat)
{
    switch (cat) {
    case itemkind::song:
        return QStringLiteral("download/儿歌/");
    case itemkind::story:
        return QStringLiteral("download/故事/");
    case itemkind::game:
        return QStringLiteral("download/游戏/");
    case itemkind::track:
        return QStringLiteral("download/音频/");
    default:
        return QString();
    }
}

QString extensionof(itemkind cat)
{
    // Every kind but track gets ".swf", kinds without a folder included.
    return cat == itemkind::track ? QStringLiteral(".mp3") : QStringLiteral(".swf");
}

QString hostprefixof(itemkind cat)
{
    return cat == itemkind::track ? QStringLiteral("/mp3file") : QString();
}

bool ispartname(const QString &part, itemkind cat)
{
    const QString folder = folderof(cat);
    // Example: "download/音频/x.part" passes this check for track but not for story, whose folder
    // differs.
    if (folder.isEmpty() || !part.startsWith(folder) || !part.endsWith(partextension))
        return false;
    const QString base = part.mid(folder.size(), part.size() - folder.size() - partextension.size());
    // The base must come back from safename unchanged: "download/故事/../x.part" gives base "../x",
    // which safename alters, so it is refused.
    return !base.isEmpty() && safename(base, 0) == base;
}

QString safename(const QString &name, int reserve)
{
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // A valid surrogate pair is copied whole, so characters beyond the BMP survive; only
        // unpaired halves are replaced.
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            out += c;
            out += name.at(++i);
            continue;
        }
        const char16_t u = c.unicode();
        // Below 0x20 and 0x7f are control characters.
        const bool bad = u == '/' || u == '\\' || u < 0x20 || u == 0x7f || c.isSurrogate();
        out += bad ? QLatin1Char('_') : c;
    }
    if (out.startsWith(QLatin1Char('.')))
        out[0] = QLatin1Char('_');
    // Empty only when `name` was empty, since each character maps to at least one.
    if (out.isEmpty())
        out = QStringLiteral("_");

    // Most file systems allow 255 bytes per name; the extension and a
    // uniqueness suffix must still fit.
    const qsizetype limit = qMax(1, 255 - reserve);
    if (out.toUtf8().size() > limit) {
        qsizetype bytes = 0;
        qsizetype keep = 0;
        while (keep < out.size()) {
            // Cuts by whole characters, never inside a pair. Example: reserve 16 gives limit 239;
            // 100 three-byte characters (300 bytes) keep 79 of them (237 bytes), since an 80th
            // would make 240.
            const qsizetype step = out.at(keep).isHighSurrogate() ? 2 : 1;
            const qsizetype size = out.mid(keep, step).toUtf8().size();
            if (bytes + size > limit)
                break;
            bytes += size;
            keep += step;
        }
        out.truncate(keep);
    }
    return out;
}

QString uniquename(const QString &folder, const QString &base, const QString &extension)
{
    // A link counts as taken even when it leads nowhere: nothing is
    // written through one.
    auto used = [](const QString &path) {
        const QFileInfo file(path);
        // isSymLink catches a dangling link that exists() reports as absent.
        return file.exists() || file.isSymLink();
    };
    auto taken = [&](const QString &candidate) {
        // The .part and .tmp names are checked too, so a new download never takes the name of
        // another one's part.
        return used(folder + candidate + extension) || used(folder + candidate + partextension)
               || used(folder + candidate + QStringLiteral(".tmp"));
    };
    if (!taken(base))
        return base;
    // Numbering starts at 2 and only a free candidate ends the loop.
    for (int n = 2;; ++n) {
        const QString candidate = base + QStringLiteral(" (%1)").arg(n);
        if (!taken(candidate))
            return candidate;
    }
}

void removeleftovers(const QStringList &keep)
{
    QSet<QString> kept;
    for (const QString &part : keep)
        kept.insert(QFileInfo(part).absoluteFilePath());
    for (itemkind cat : {itemkind::song, itemkind::story, itemkind::game, itemkind::track}) {
        const QDir folder(folderof(cat));
        const QFileInfoList leftovers = folder.entryInfoList({QStringLiteral("*.tmp"), QStringLiteral("*") + partextension},
                                                             QDir::Files | QDir::Hidden | QDir::NoSymLinks);
        for (const QFileInfo &file : leftovers) {
            if (!kept.contains(file.absoluteFilePath()))
                QFile::remove(file.filePath());
        }
    }
}

QString sizetext(qint64 bytes)
{
    if (bytes < 0)
        bytes = 0;
    if (bytes >= 1000000) {
        // Example: 12345678 gives "12345", then "12.345M"; at a million or more there are at least
        // four digits, so the insert position is valid.
        QString digits = QString::number(bytes / 1000);
        digits.insert(digits.size() - 3, QLatin1Char('.'));
        return digits + QLatin1Char('M');
    }
    // Example: 999999 gives 999K, 512 gives 0K.
    return QString::number((bytes % 1000000) / 1000) + QLatin1Char('K');
}

} // namespace downloadfiles
