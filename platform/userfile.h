#pragma once

#include <QByteArray>
#include <QString>

// Files the program writes in the user's folders (settings, desktop entries,
// thumbnails, downloads). None is ever opened for writing through a link,
// and a file that replaces another is written beside it and renamed over
// the name, so a link found there is replaced and its target stays as it was.

// What a failed write comes to, in terms the user can be told.
enum class filefault {
    none,
    diskfull,   // no space or quota left
    toolarge,   // over what the file system takes for one file
    denied,     // no permission, or a read-only file system
    notregular, // a link, a pipe, a device or a folder is in the way
    other,
};

// The fault of a system error number; other for any not listed.
filefault faultoferror(int code);

// One file written from the start: made new, or emptied when it is a
// regular file already. Writes go straight to the file, so a failure is
// seen at the write that meets it, with the system's own words.
class userfile
{
public:
    explicit userfile(const QString &path);
    // Closes; the file stays.
    ~userfile();
    userfile(const userfile &) = delete;
    userfile &operator=(const userfile &) = delete;

    // `newonly`: fails when anything (a link included) has the name already.
    // Without it an existing regular file is emptied; anything else there is
    // refused. Never waits for a pipe's reader.
    bool open(bool newonly);
    // Opens what is there (or makes it new) without emptying it, for a file
    // that continues an earlier one; the same refusals as open().
    bool openkeeping();
    // Cuts the file to `size` bytes and writes on from there.
    bool cutat(qint64 size);
    bool isopen() const { return fd >= 0; }
    bool write(const char *data, qint64 size);
    bool write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    // Onto the disk, then closed; false when either failed.
    bool close(bool sync = false);
    // Closes and removes the name.
    void remove();

    QString path() const { return name; }
    filefault fault() const { return why; }
    // The system's words for the last failure ("No space left on device").
    QString errortext() const { return text; }

private:
    void failed(int code);
    bool openwith(int mode);

    QString name;
    int fd = -1;
    filefault why = filefault::none;
    QString text;
};

// Writes `bytes` as the whole of `path` through a new file beside it, renamed
// over the name once it is on the disk. A file that was there keeps its
// permissions. `error` gets the system's words when it fails.
bool replacefile(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Moves `path` out of the way as path.damaged-<yyyyMMdd-HHmmss>, with -2, -3
// ... when that name is taken; never over another file, and a link is moved
// as a link. The new name, or empty when the file stays where it is.
QString setaside(const QString &path);
