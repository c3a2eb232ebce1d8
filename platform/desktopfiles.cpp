#include "platform/desktopfiles.h"

#include "platform/packagedinstall.h"
#include "platform/regularfile.h"
#include "platform/userfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

// mimeapps.list is a small file; anything bigger is not edited.
constexpr qint64 maxmimeapps = 256 * 1024;

const QString defaultgroup = QStringLiteral("[Default Applications]");

QString basefolder(const char *variable, const QString &fallback)
{
    const QString given = qEnvironmentVariable(variable);
    if (!given.isEmpty() && QDir::isAbsolutePath(given))
        return QDir::cleanPath(given);
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty() || !QDir::isAbsolutePath(home))
        return QString();
    return QDir::cleanPath(home + QLatin1Char('/') + fallback);
}

// A link at `path` is replaced by the new file; its target stays as it was.
bool writewhole(const QString &path, const QByteArray &bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    return replacefile(path, bytes);
}

// The file's lines, or false when it cannot be read, is too big or is no
// regular file (a pipe would hold the dialog for ever). A missing file has
// no lines.
bool readlines(const QString &path, QStringList *lines)
{
    lines->clear();
    if (!QFileInfo::exists(path))
        return true;
    const regularfile file = readregularfile(path, maxmimeapps);
    if (!file.ok)
        return false;
    *lines = QString::fromUtf8(file.bytes).split(QLatin1Char('\n'));
    if (!lines->isEmpty() && lines->constLast().isEmpty())
        lines->removeLast();
    return true;
}

bool isgroup(const QString &line)
{
    return line.startsWith(QLatin1Char('['));
}

bool iskey(const QString &line, const QString &key)
{
    const int equals = line.indexOf(QLatin1Char('='));
    return equals > 0 && line.left(equals).trimmed() == key;
}

QString mimeappspath(const userfolders &folders)
{
    return folders.config + QStringLiteral("/mimeapps.list");
}

QString applicationpath(const userfolders &folders)
{
    return folders.data + QStringLiteral("/applications/") + QLatin1String(desktopid);
}

// Sets (or with an empty value removes) `key` in [Default Applications].
// Lines of other groups and keys stay as they are.
QStringList withdefault(QStringList lines, const QString &key, const QString &value)
{
    int group = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).trimmed() == defaultgroup) {
            group = i;
            break;
        }
    }
    if (group < 0) {
        if (value.isEmpty())
            return lines;
        if (!lines.isEmpty() && !lines.constLast().trimmed().isEmpty())
            lines.append(QString());
        lines << defaultgroup << key + QLatin1Char('=') + value;
        return lines;
    }
    int end = group + 1;
    while (end < lines.size() && !isgroup(lines.at(end).trimmed()))
        ++end;
    bool placed = false;
    for (int i = end - 1; i > group; --i) {
        if (!iskey(lines.at(i), key))
            continue;
        if (value.isEmpty() || placed) {
            lines.removeAt(i);
        } else {
            lines[i] = key + QLatin1Char('=') + value;
            placed = true;
        }
    }
    if (!placed && !value.isEmpty())
        lines.insert(group + 1, key + QLatin1Char('=') + value);
    return lines;
}

QByteArray joined(const QStringList &lines)
{
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

} // namespace

userfolders userfolders::current()
{
    return {basefolder("XDG_CONFIG_HOME", QStringLiteral(".config")),
            basefolder("XDG_DATA_HOME", QStringLiteral(".local/share"))};
}

QString execargument(const QString &program)
{
    if (program.isEmpty() || !QDir::isAbsolutePath(program))
        return QString();
    for (const QChar c : program) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QString();
    }
    // Inside double quotes these four need a backslash; the value is then a
    // string, where a backslash is written twice.
    QString quoted;
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$'))
            quoted += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\\'))
            quoted += QStringLiteral("\\\\\\");
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString autostartentry(const QString &program, bool enabled)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=阳光叶儿歌播放器\n"
                          "Exec=%1\n"
                          "Icon=sunnyleaf\n"
                          "Terminal=false\n"
                          "Hidden=%2\n")
        .arg(execargument(program), enabled ? QStringLiteral("false") : QStringLiteral("true"));
}

QString applicationentry(const QString &program)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=阳光叶儿歌播放器\n"
                          "Comment=儿歌、故事、动画和益智游戏\n"
                          "Exec=%1 %f\n"
                          "Icon=sunnyleaf\n"
                          "Terminal=false\n"
                          "Categories=AudioVideo;Education;\n"
                          "MimeType=%2;\n")
        .arg(execargument(program), QLatin1String(swfmimetype));
}

bool writeautostart(const userfolders &folders, const QString &program, bool enabled)
{
    if (folders.config.isEmpty() || execargument(program).isEmpty())
        return false;
    const QString path = folders.config + QStringLiteral("/autostart/") + QLatin1String(desktopid);
    return writewhole(path, autostartentry(program, enabled).toUtf8());
}

namespace {

// The whole value of `mimetype` in [Default Applications].
QString defaultvalue(const QStringList &lines, const QString &mimetype)
{
    bool ingroup = false;
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (isgroup(trimmed))
            ingroup = trimmed == defaultgroup;
        else if (ingroup && iskey(line, mimetype))
            return line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    }
    return QString();
}

} // namespace

QString defaultapplication(const userfolders &folders, const QString &mimetype)
{
    QStringList lines;
    if (folders.config.isEmpty() || !readlines(mimeappspath(folders), &lines))
        return QString();
    return defaultvalue(lines, mimetype).section(QLatin1Char(';'), 0, 0).trimmed();
}

association associateswf(const userfolders &folders, const QString &program)
{
    if (folders.config.isEmpty() || folders.data.isEmpty() || execargument(program).isEmpty())
        return association::failed;
    const QString entrypath = applicationpath(folders);
    const QByteArray entry = applicationentry(program).toUtf8();
    const QString mimetype = QLatin1String(swfmimetype);
    const QString id = QLatin1String(desktopid);

    // A packaged program's entry is the package's, under the same id in the
    // system's folder; a copy in the user's would outlive the package.
    // A link there is not ours to keep: it is replaced by the entry.
    const bool entryright = packagedprogram(QFileInfo(program).absolutePath())
                            || (!QFileInfo(entrypath).isSymLink()
                                && readregularfile(entrypath, entry.size()).bytes == entry);
    if (entryright && defaultapplication(folders, mimetype) == id)
        return association::unchanged;

    // The default is only set once the entry it names is in place.
    QStringList lines;
    if (!readlines(mimeappspath(folders), &lines))
        return association::failed;
    if (!entryright && !writewhole(entrypath, entry))
        return association::failed;
    if (!writewhole(mimeappspath(folders), joined(withdefault(lines, mimetype, id + QLatin1Char(';')))))
        return association::failed;
    return association::written;
}

association dissociateswf(const userfolders &folders)
{
    if (folders.config.isEmpty())
        return association::failed;
    const QString mimetype = QLatin1String(swfmimetype);
    QStringList lines;
    if (!readlines(mimeappspath(folders), &lines))
        return association::failed;
    // Only our own name leaves the list; applications after it move up.
    QStringList rest = defaultvalue(lines, mimetype).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const qsizetype before = rest.size();
    rest.removeIf([](const QString &id) { return id.trimmed() == QLatin1String(desktopid); });
    if (rest.size() == before)
        return association::unchanged;
    const QString value = rest.isEmpty() ? QString() : rest.join(QLatin1Char(';')) + QLatin1Char(';');
    if (!writewhole(mimeappspath(folders), joined(withdefault(lines, mimetype, value))))
        return association::failed;
    return association::written;
}
