// drawres: draws every compiled-in picture of the client into res/.
//
//   drawres <res folder> [--sheet <png>] [--list]
//   drawres --icons <folder>
//
// Writes PNG and JPEG files directly, and the list res.qrc; the one GIF goes
// through ImageMagick's `convert`, since Qt cannot write GIF. --sheet also composes a contact sheet
// with a mock-up of the window, to judge the pictures in place; --list prints
// a Markdown table of the pictures. --icons draws the program's icon for the
// desktop's hicolor theme: <folder>/<N>x<N>/apps/sunnyleaf.png for 64, 128
// and 256, and <folder>/scalable/apps/sunnyleaf.svg.

#include "canvas.h"
#include "pictures.h"
#include "sheet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QProcess>
#include <QSvgGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

using namespace drawres;

namespace {

// GIF has one-bit transparency: blend soft edges onto the colour the picture
// usually sits on, then keep a pixel only when it is mostly opaque.
QImage matteForGif(const QImage &src, const QColor &ground)
{
    QImage img = src.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb px = line[x];
            const int a = qAlpha(px);
            if (a == 0 || a == 255)
                continue;
            auto mix = [a](int c, int g) { return (c * a + g * (255 - a)) / 255; };
            line[x] = qRgba(mix(qRed(px), ground.red()), mix(qGreen(px), ground.green()),
                            mix(qBlue(px), ground.blue()), a >= 110 ? 255 : 0);
        }
    }
    return img;
}

bool write(const Picture &pic, const QImage &img, const QString &file, QTextStream &err)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (suffix == "gif") {
        QTemporaryDir tmp;
        const QString png = tmp.filePath("picture.png");
        if (!matteForGif(img, pic.backdrop).save(png, "PNG"))
            return false;
        QProcess convert;
        convert.start("convert", {png, file});
        if (!convert.waitForFinished(30000) || convert.exitStatus() != QProcess::NormalExit
            || convert.exitCode() != 0) {
            err << "convert failed for " << file << ": " << convert.readAllStandardError() << "\n";
            return false;
        }
        return true;
    }
    if (suffix == "jpg") {
        QImageWriter w(file, "jpeg");
        w.setQuality(92);
        w.setOptimizedWrite(true);
        return w.write(img.convertToFormat(QImage::Format_RGB32));
    }
    // Opaque pictures lose their alpha channel; the files get smaller.
    const QImage argb = img.convertToFormat(QImage::Format_ARGB32);
    bool opaque = true;
    for (int y = 0; y < argb.height() && opaque; ++y)
        for (int x = 0; x < argb.width() && opaque; ++x)
            opaque = qAlpha(argb.pixel(x, y)) == 255;
    QImageWriter w(file, "png");
    w.setQuality(0); // lossless; for PNG, 0 asks for the strongest compression
    return w.write(opaque ? argb.convertToFormat(QImage::Format_RGB32) : argb);
}

// The resource list: prefix "/" and aliases that start with "res/", so the
// program reaches every picture as ":/res/<folder>/<file>".
bool writeQrc(const QString &resdir)
{
    QFile f(QDir(resdir).filePath("res.qrc"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream qrc(&f);
    qrc << "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/\">\n";
    for (const Picture &pic : pictures())
        qrc << "    <file alias=\"res/" << pic.path << "\">" << pic.path << "</file>\n";
    qrc << "</qresource>\n</RCC>\n";
    return true;
}

// The icon at each size the package installs, drawn for that size rather
// than scaled from a small picture.
bool writeIcons(const QString &folder, QTextStream &err)
{
    const QDir dir(folder);
    for (const int size : {64, 128, 256}) {
        const QString file = dir.filePath(QStringLiteral("%1x%1/apps/sunnyleaf.png").arg(size));
        QDir().mkpath(QFileInfo(file).absolutePath());
        QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            QPainter p(&img);
            p.scale(size / 64.0, size / 64.0);
            drawHeartIcon(p, true);
        }
        QImageWriter w(file, "png");
        w.setQuality(0);
        if (!w.write(img.convertToFormat(QImage::Format_ARGB32))) {
            err << "cannot write " << file << "\n";
            return false;
        }
    }
    const QString svg = dir.filePath(QStringLiteral("scalable/apps/sunnyleaf.svg"));
    QDir().mkpath(QFileInfo(svg).absolutePath());
    QSvgGenerator gen;
    gen.setFileName(svg);
    gen.setSize(QSize(64, 64));
    gen.setViewBox(QRect(0, 0, 64, 64));
    gen.setTitle(QStringLiteral("sunnyleaf"));
    QPainter p;
    if (!p.begin(&gen)) {
        err << "cannot write " << svg << "\n";
        return false;
    }
    drawHeartIcon(p, false);
    return p.end();
}

} // namespace

int main(int argc, char **argv)
{
    // Draws off screen; no display needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QTextStream out(stdout);
    QTextStream err(stderr);
    QString resdir;
    QString sheet;
    bool list = false;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == "--sheet" && i + 1 < args.size())
            sheet = args[++i];
        else if (args[i] == "--list")
            list = true;
        else if (args[i] == "--icons" && i + 1 < args.size())
            return writeIcons(args[i + 1], err) ? 0 : 1;
        else if (!args[i].startsWith("--") && resdir.isEmpty())
            resdir = args[i];
        else {
            err << "usage: drawres <res folder> [--sheet <png>] [--list] | drawres --icons <folder>\n";
            return 2;
        }
    }
    if (resdir.isEmpty() && sheet.isEmpty() && !list) {
        err << "usage: drawres <res folder> [--sheet <png>] [--list] | drawres --icons <folder>\n";
        return 2;
    }

    QMap<QString, QImage> drawn;
    int failures = 0;
    for (const Picture &pic : pictures()) {
        const QImage img = pic.draw();
        if (img.size() != pic.size) {
            err << pic.path << ": drawn " << img.width() << "x" << img.height() << ", expected "
                << pic.size.width() << "x" << pic.size.height() << "\n";
            ++failures;
            continue;
        }
        drawn.insert(pic.path, img);
        if (!resdir.isEmpty() && !write(pic, img, QDir(resdir).filePath(pic.path), err)) {
            err << "cannot write " << pic.path << "\n";
            ++failures;
        }
    }
    if (!resdir.isEmpty() && !writeQrc(resdir)) {
        err << "cannot write res.qrc\n";
        ++failures;
    }
    if (list) {
        out << "| file | size | kind | shown as |\n|---|---|---|---|\n";
        for (const Picture &pic : pictures())
            out << "| " << pic.path << " | " << pic.size.width() << " × " << pic.size.height() << " | "
                << pic.kind << " | " << pic.use << " |\n";
    }
    if (!sheet.isEmpty() && !contactSheet(pictures(), drawn).save(sheet)) {
        err << "cannot write " << sheet << "\n";
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
