// Writes or shows the 32-byte trailer of an executable.
//   trailertool write FILE CHANNEL VERSION HEXCODE   appends the trailer
//   trailertool read FILE                            prints the trailer fields
#include "report/trailer.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

int main(int argc, char **argv)
{
    // arguments() needs the application object. args[0] is the program name, so "write" has six
    // entries and "read" has three.
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream out(stdout);
    QTextStream err(stderr);

    if (args.size() == 6 && args[1] == QLatin1String("write")) {
        // Each pair of hex digits becomes one byte: the 32 digits the usage text asks for give the
        // 16 code bytes.
        const QByteArray code = QByteArray::fromHex(args[5].toLatin1());
        const QByteArray trailer = maketrailer(args[3].toLocal8Bit(), args[4].toLocal8Bit(), code);
        // An empty trailer is how maketrailer refuses the fields. Exit code 2 marks bad arguments
        // and 1 marks a file failure.
        if (trailer.isEmpty()) {
            err << "trailertool: channel must be at most 8 bytes, version at most 7, code 16 bytes (32 hex digits)\n";
            return 2;
        }
        QFile f(args[2]);
        // Append mode writes past the current end of the file. Checking flush catches a write
        // still held in QFile's buffer that cannot reach the disk.
        if (!f.open(QIODevice::Append) || f.write(trailer) != trailer.size() || !f.flush()) {
            err << "trailertool: cannot append to " << args[2] << ": " << f.errorString() << "\n";
            return 1;
        }
        out << "trailer written to " << args[2] << "\n";
        return 0;
    }
    if (args.size() == 3 && args[1] == QLatin1String("read")) {
        QByteArray channel, version, code;
        // The channel and version come from one call and the code from another, and both must
        // succeed before anything is printed.
        if (!readtrailer(args[2], &channel, &version) || !readinstallcode(args[2], &code)) {
            err << "trailertool: cannot read the trailer of " << args[2] << "\n";
            return 1;
        }
        // The code is printed as lower-case hex, the same form that "write" accepts as HEXCODE.
        out << "channel=" << QString::fromLocal8Bit(trailertext(channel)) << "\n"
            << "version=" << QString::fromLocal8Bit(trailertext(version)) << "\n"
            << "code=" << QString::fromLatin1(code.toHex()) << "\n";
        return 0;
    }
    err << "usage: trailertool write FILE CHANNEL VERSION HEXCODE | trailertool read FILE\n";
    return 2;
}
