#include "library/localcopy.h"

#include "library/userlibrary.h"

#include <QFileInfo>

namespace localcopy {

QString usable(const QString &path)
{
    if (path.isEmpty())
        return {};
    // A download is written to a temporary name and renamed whole, so an
    // empty file is no finished download (a disk that filled up, a hand
    // that emptied it): the host still has the item.
    const QFileInfo file(path);
    if (!file.isAbsolute() || !file.isFile() || file.size() <= 0)
        return {};
    return file.absoluteFilePath();
}

QString of(const QString &url)
{
    const ContentItem record = userlibrary::finddownload(url);
    if (record.name == QLatin1String("error"))
        return {};
    return usable(record.path);
}

} // namespace localcopy
