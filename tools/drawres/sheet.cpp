/*
 * Builds a large contact-sheet image that shows every drawn resource beside mock-ups of the
 * program's windows composed from those same resources. Each mock-up function paints one window on
 * its own canvas. It looks up pictures by their res-relative path in the drawn map, and a missing
 * key yields a null image that draws nothing. The small helpers split sprites, tile strips, write
 * labels and draw dialog buttons. contactSheet renders the mock-ups first because their total
 * height decides where the grid of picture cells starts.
 */
#include "sheet.h"

#include "canvas.h"

#include <QPainterPath>

#include <algorithm>

namespace drawres {

namespace {

using Images = QMap<QString, QImage>;

// Sprites hold two button states side by side, so each half is exactly half the width; a 74-wide
// sprite gives two 37-wide halves, with the right one starting at x 37.
QImage half(const QImage &sprite, bool right)
{
    const int w = sprite.width() / 2;
    return sprite.copy(right ? w : 0, 0, w, sprite.height());
}

// Repeats img from the rect's top-left corner in both directions. The clip cuts off the last
// partial copy, and save/restore keeps that clip from reaching later drawing. Because bottom() and
// right() are inclusive, the loops compare with <= so the last pixel row and column are covered.
void tiled(QPainter &p, const QRect &r, const QImage &img)
{
    p.save();
    p.setClipRect(r);
    for (int y = r.top(); y <= r.bottom(); y += img.height())
        for (int x = r.left(); x <= r.right(); x += img.width())
            p.drawImage(x, y, img);
    p.restore();
}

// Sets both the font and the pen and does not restore them, so a later drawPath takes this text
// colour unless the caller sets a pen again.
void text(QPainter &p, const QRectF &r, const QString &s, const QColor &c, qreal px,
          int align = Qt::AlignLeft | Qt::AlignVCenter, bool bold = false)
{
    p.setFont(cjk(px, bold));
    p.setPen(c);
    p.drawText(r, align, s);
}

// Insetting by half a pixel puts the 1-px outline on pixel centres inside r, so it stays sharp and
// does not spill outside r.
void dialogButton(QPainter &p, const QRectF &r, const QString &s)
{
    QPainterPath b;
    b.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    p.fillPath(b, QColor(255, 255, 255, 120));
    p.setPen(QColor(0xa4, 0xc8, 0xd6));
    p.drawPath(b);
    p.setPen(Qt::NoPen);
    text(p, r, s, QColor(0x55, 0x51, 0x52), 12, Qt::AlignCenter);
}

// Paints a 900 x 430 mock-up of the main window: title bar, tool bar, category list, page of
// tiles, scroll bar, player panel and foot. The numbers are fixed pixel offsets that lay the
// pictures out as the window arranges them.
QImage mainWindow(const Images &im)
{
    const int W = 900, H = 430;
    QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    prepare(p);
    p.fillRect(img.rect(), QColor(170, 200, 230, 200));

    // Title and tool bars: border images stretch over the whole width.
    p.drawImage(QRect(2, 2, W - 4, 20), im["titlebutton/topup.png"]);
    p.drawImage(2, 2, im["titlebutton/logo.png"]);
    const char *chrome[] = {"menu", "min", "maxnormal", "close"};
    for (int i = 0; i < 4; ++i) {
        // Buttons sit 37 px apart, counted back from the right edge: i 0 lands at 900 - 2 - 4 * 37
        // = 750 and close at 861. Only close (i 3) uses its right half.
        const QImage b = half(im[QString("titlebutton/%1.png").arg(chrome[i])], i == 3);
        p.save();
        // Clipped to the 20-px title bar so taller sprite halves cannot spill into the tool bar
        // drawn below.
        p.setClipRect(QRect(2, 2, W - 4, 20));
        p.drawImage(W - 2 - (4 - i) * 37, 2, b);
        p.restore();
    }
    p.drawImage(QRect(2, 22, W - 4, 91), im["titlebutton/topdown.png"]);
    p.drawImage(11, 27, im["toolbutton/logo.png"]);
    const char *tools[] = {"curplay", "jinpin", "yinyue", "gushi", "zhishi", "youxi", "xiazai"};
    for (int i = 0; i < 7; ++i)
        p.drawImage(217 + i * 66, 29, half(im[QString("toolbutton/%1.png").arg(tools[i])], i == 1));
    QPainterPath edit;
    edit.addRoundedRect(QRectF(W - 2 - 10 - 32 - 135, 55, 145, 24), 10, 10);
    // A 145-wide rounded rect cut to its first 135 px keeps the rounded left corners and leaves a
    // square right edge. That edge meets the search button at x 900 - 2 - 10 - 32 = 856, and the
    // field starts 135 px earlier at 721.
    edit = edit.intersected([&] { QPainterPath r; r.addRect(QRectF(W - 2 - 10 - 32 - 135, 55, 135, 24)); return r; }());
    p.fillPath(edit, QColor(0x2c, 0x7d, 0xbe));
    text(p, QRectF(W - 2 - 10 - 32 - 125, 55, 120, 24), QStringLiteral("小星星"), Qt::white, 12);
    p.drawImage(W - 2 - 10 - 32, 55, im["toolbutton/search.png"]);

    // Category list.
    const QRect left(2, 113, 181, 285);
    p.fillRect(left, QColor(0xf2, 0xf7, 0xfb));
    p.fillRect(QRect(left.right(), left.top(), 1, left.height()), QColor(0xa3, 0xb3, 0xc3));
    p.save();
    // The clip ends one pixel short so the rows do not paint over the separator line just drawn at
    // left.right().
    p.setClipRect(left.adjusted(0, 0, -1, 0));
    int y = left.top();
    p.drawImage(2, y, im["listicon/1.png"]);
    y += 34;
    struct Row { const char *icon; const char *label; int indent; bool selected; };
    const Row lib[] = {{"listicon/1.1.png", "精品推荐", 30, true}, {"listicon/1.2.png", "我的收藏", 30, false},
                       {"listicon/1.3.png", "下载管理", 30, false}};
    // Captures y by reference and moves it down 24 px per row, so rows stack under each other and
    // under the section headers, which advance y by 34. An icon is centred in the 24-px row, and
    // the label starts 4 px after it; rows with a null icon start at their indent alone.
    auto row = [&](const Row &r) {
        if (r.selected)
            p.fillRect(QRect(2, y, 180, 24), QColor(0xd4, 0xdd, 0xe4));
        int x = 2 + r.indent;
        if (r.icon) {
            const QImage ic = im[r.icon];
            p.drawImage(x, y + (24 - ic.height()) / 2, ic);
            x += ic.width() + 4;
        }
        text(p, QRectF(x, y, 160, 24), QString::fromUtf8(r.label), QColor(0x73, 0x73, 0x73), 12);
        y += 24;
    };
    for (const Row &r : lib)
        row(r);
    p.drawImage(2, y, im["listicon/2.png"]);
    y += 34;
    const Row groups[] = {{"listicon/1.42.png", "儿歌", 10, false}, {nullptr, "阳光叶儿歌", 50, false},
                          {nullptr, "儿歌童谣", 50, false}, {"listicon/1.51.png", "故事", 10, false},
                          {"listicon/1.61.png", "游戏", 10, false}, {"listicon/1.41.png", "音频", 10, false}};
    for (const Row &r : groups)
        row(r);
    p.restore();

    // A category page with tiles and its scroll bar.
    const QRect pageRect(183, 113, W - 2 - 183, 246);
    p.fillRect(pageRect, Qt::white);
    const char *names[] = {"小兔子乖乖", "两只老虎", "数鸭子"};
    // Three content tiles on a 170-px stride from x 200. The first is drawn selected, and only the
    // second shows the collect and download icons.
    for (int i = 0; i < 3; ++i) {
        const QPoint t(200 + i * 170, 120);
        if (i == 0) {
            QPainterPath sel;
            sel.addRoundedRect(QRectF(t.x() + 0.5, t.y() + 0.5, 164, 119), 6, 6);
            p.fillPath(sel, QColor(0xe4, 0xf4, 0xfc));
            p.setPen(QColor(0xa4, 0xcc, 0xfc));
            p.drawPath(sel);
            p.setPen(Qt::NoPen);
        }
        p.drawImage(t + QPoint(10, 15), im["toolbutton/origin.png"]);
        if (i == 1) {
            p.drawImage(t + QPoint(124, 17), im["listicon/collect.png"]);
            p.drawImage(t + QPoint(139, 17), im["listicon/download.png"]);
        }
        text(p, QRectF(t.x() + 10, t.y() + 94, 145, 20), QString::fromUtf8(names[i]), QColor(0x1f, 0x35, 0x8a), 12, Qt::AlignCenter);
    }
    {
        const QPoint t(715, 122);
        p.setPen(QColor(0xc8, 0xd2, 0xdc));
        p.drawRect(QRect(t, QSize(94, 109)));
        p.setPen(Qt::NoPen);
        p.drawImage(t + QPoint(10, 10), im["toolbutton/gameorigin.png"]);
        text(p, QRectF(t.x() + 10, t.y() + 86, 76, 20), QStringLiteral("找不同"), QColor(0x1f, 0x35, 0x8a), 12, Qt::AlignCenter);
    }
    // Audio rows.
    for (int i = 0; i < 2; ++i) {
        // Two audio rows 52 px apart; only the second gets a grey-to-white gradient, which turns
        // pure white at 72 % of its width.
        const QRect r(200, 250 + i * 52, 350, 50);
        if (i == 1) {
            QLinearGradient g(r.left(), 0, r.right(), 0);
            g.setColorAt(0, QColor(230, 230, 230));
            g.setColorAt(0.72, Qt::white);
            p.fillRect(r, g);
        }
        text(p, QRectF(r.x() + 10, r.y(), 200, 50), i == 0 ? QStringLiteral("世上只有妈妈好") : QStringLiteral("找朋友"),
             QColor(0, 170, 0), 12);
        p.drawImage(r.right() - 50, r.y() + 17, im[i == 0 ? "panelbutton/mp3collect2.png" : "panelbutton/mp3collect.png"]);
        if (i == 1)
            p.drawImage(r.right() - 32, r.y() + 17, im["panelbutton/mp3add.png"]);
        p.drawImage(r.right() - 14, r.y() + 17, im["panelbutton/mp3play.png"]);
    }
    // An 11-px scroll bar against the page's right edge, with the up arrow at its top, the down
    // arrow 11 px above its bottom, and a 100-px handle 14.5 px below the top.
    const QRect bar(W - 2 - 11, pageRect.top(), 11, pageRect.height());
    p.fillRect(bar, QColor(0xec, 0xf2, 0xf2));
    p.drawImage(bar.left(), bar.top(), im["panelbutton/up.png"]);
    p.drawImage(bar.left(), bar.bottom() - 11, im["panelbutton/down.png"]);
    QPainterPath handle;
    handle.addRoundedRect(QRectF(bar.left() + 0.5, bar.top() + 14.5, 10, 100), 5, 5);
    p.fillPath(handle, QColor(0xe1, 0xee, 0xf4));
    p.setPen(QColor(0xb9, 0xd8, 0xeb));
    p.drawPath(handle);
    p.setPen(Qt::NoPen);

    // Player panel.
    const QRect panel(183, 359, W - 2 - 183, 39);
    tiled(p, panel, im["panelbutton/panelbg.png"]);
    int x = panel.left() + 4;
    // Draws one sprite half vertically centred in the 39-px panel and moves x past it plus gap, so
    // the calls lay the buttons out left to right in the order they are made.
    auto put = [&](const char *file, bool right, int gap = 5) {
        const QImage b = half(im[file], right);
        p.drawImage(x, panel.top() + (39 - b.height()) / 2, b);
        x += b.width() + gap;
    };
    put("panelbutton/play.png", true, 0);
    put("panelbutton/pause.png", false, 0);
    put("panelbutton/previous.png", false, 0);
    put("panelbutton/next.png", false, 8);
    text(p, QRectF(x, panel.top(), 80, 39), "01:23/03:45", QColor(0x5e, 0x5e, 0x5e), 12);
    x += 84;
    // The progress groove fills whatever space is left between the time label and a point 250 px
    // before the panel's right edge. The panel runs from 183 to 897, so the groove ends at 647 and
    // the volume icon starts at 657.
    const int sliderEnd = panel.right() - 250;
    QPainterPath groove;
    groove.addRoundedRect(QRectF(x, panel.top() + 17, sliderEnd - x, 5), 2, 2);
    p.fillPath(groove, QColor(0xdd, 0xdd, 0xdd));
    p.setPen(QColor(0x99, 0x99, 0x99));
    p.drawPath(groove);
    p.setPen(Qt::NoPen);
    x = sliderEnd + 10;
    put("panelbutton/voice.png", false, 2);
    p.fillRect(QRect(x, panel.top() + 18, 50, 3), QColor(0xb0, 0xb0, 0xb0));
    x += 55;
    put("panelbutton/collect.png", false);
    put("panelbutton/collected.png", false);
    put("panelbutton/listcircle.png", false);
    put("panelbutton/full.png", true);
    put("panelbutton/playlist.png", false);

    // Foot.
    const QRect foot(2, 398, W - 4, 30);
    tiled(p, foot, im["titlebutton/footer.png"]);
    text(p, QRectF(12, foot.top(), 300, 30), QStringLiteral("软件版本：1.0.0.0"), QColor(0x73, 0x73, 0x73), 12);
    dialogButton(p, QRectF(foot.right() - 80, foot.top() + 3, 60, 25), QStringLiteral("检查更新"));
    return img;
}

// A 350 x 160 confirmation dialog: tiled 31-px title strip, icon and question, button strip from y
// 129, and a 1-px frame drawn at half-pixel offsets so it stays inside the image.
QImage messageDialog(const Images &im)
{
    QImage img(350, 160, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    prepare(p);
    tiled(p, QRect(0, 0, 350, 31), im["titlebutton/setuptop.png"]);
    text(p, QRectF(10, 0, 100, 31), QStringLiteral("提示："), Qt::white, 12);
    p.drawImage(310, 0, half(im["titlebutton/close.png"], false));
    p.drawImage(50, 31 + 30, im["titlebutton/popupicon.png"]);
    text(p, QRectF(130, 31 + 30, 200, 30), QStringLiteral("确定要删除这首儿歌吗？"), QColor(0x33, 0x33, 0x33), 12);
    tiled(p, QRect(0, 129, 350, 31), im["titlebutton/cancelbg.png"]);
    dialogButton(p, QRectF(105, 132, 60, 25), QStringLiteral("确定"));
    dialogButton(p, QRectF(185, 132, 60, 25), QStringLiteral("取消"));
    p.setPen(QColor(0x0f, 0x96, 0xba));
    p.drawRect(QRectF(0.5, 0.5, 349, 159));
    return img;
}

// A 320 x 150 update progress window. The progress picture is tiled over the first 140 px inside
// the bar's frame, under a centred percentage label.
QImage updateWindow(const Images &im)
{
    QImage img(320, 150, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    prepare(p);
    tiled(p, QRect(0, 0, 320, 31), im["titlebutton/popuptitle.png"]);
    text(p, QRectF(10, 0, 100, 31), QStringLiteral("更新中"), Qt::white, 12);
    p.drawImage(283, 0, half(im["titlebutton/close.png"], true));
    text(p, QRectF(12, 40, 300, 24), QStringLiteral("正在下载更新..."), QColor(0x33, 0x33, 0x33), 13, Qt::AlignLeft | Qt::AlignVCenter, true);
    const QRect bar(12, 80, 296, 22);
    p.setPen(QColor(0xbb, 0xbb, 0xbb));
    p.drawRect(bar);
    p.setPen(Qt::NoPen);
    tiled(p, QRect(bar.left() + 1, bar.top() + 1, 140, 21), im["panelbutton/chuck.jpg"]);
    text(p, bar, "45%", QColor(0x33, 0x33, 0x33), 12, Qt::AlignCenter);
    tiled(p, QRect(0, 119, 320, 31), im["titlebutton/cancelbg.png"]);
    dialogButton(p, QRectF(170, 122, 60, 25), QStringLiteral("确定"));
    dialogButton(p, QRectF(240, 122, 60, 25), QStringLiteral("取消"));
    return img;
}

// One 738 x 39 row of the download list. The progress picture is clipped to the rounded frame; 138
// of the frame's 230 px is 60 %, which matches the label.
QImage downloadRow(const Images &im)
{
    QImage img(738, 39, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(0xe9, 0xf1, 0xfc));
    QPainter p(&img);
    prepare(p);
    p.fillRect(QRect(0, 38, 738, 1), QColor(0xca, 0xde, 0xf6));
    text(p, QRectF(30, 0, 140, 39), QStringLiteral("小兔子乖乖"), QColor(0x4c, 0x4c, 0x4a), 12);
    text(p, QRectF(176, 0, 55, 39), "1.234M", QColor(0x4c, 0x4c, 0x4a), 12, Qt::AlignRight | Qt::AlignVCenter);
    const QRectF bar(242, 12.5, 230, 14);
    QPainterPath frame;
    frame.addRoundedRect(bar, 4, 4);
    p.save();
    p.setClipPath(frame);
    tiled(p, QRect(243, 14, 138, 12), im["listicon/progress.png"]);
    p.restore();
    p.setPen(QColor(0x79, 0xc6, 0x78));
    p.drawPath(frame);
    p.setPen(Qt::NoPen);
    text(p, bar, "60%", QColor(0x33, 0x33, 0x33), 10, Qt::AlignCenter);
    p.drawImage(520, 8, im["listicon/play.gif"]);
    p.drawImage(581, 8, im["listicon/openfile.png"]);
    p.drawImage(738 - 10 - 9, 15, im["listicon/quit.png"]);
    return img;
}

// A 152 x 150 playlist popup on a dark ground: tiled header with three sprite halves, then four
// 26-px rows of which the second is highlighted.
QImage playlist(const Images &im)
{
    QImage img(152, 150, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(0x17, 0x1a, 0x1d));
    QPainter p(&img);
    prepare(p);
    tiled(p, QRect(0, 0, 152, 30), im["panelbutton/playlistback.png"]);
    p.drawImage(6, 5, half(im["panelbutton/03.png"], false));
    p.drawImage(102, 5, half(im["panelbutton/02.png"], true));
    p.drawImage(126, 5, half(im["panelbutton/01.png"], false));
    const char *rows[] = {"小兔子乖乖", "两只老虎", "数鸭子", "拔萝卜"};
    for (int i = 0; i < 4; ++i) {
        const QRect r(0, 32 + i * 26, 152, 26);
        if (i == 1)
            p.fillRect(r, QColor(0x4b, 0x63, 0x7b));
        text(p, QRectF(r).adjusted(8, 0, 0, 0), QString::fromUtf8(rows[i]), QColor(0xa9, 0xcb, 0xfe), 12);
    }
    return img;
}

// The tray heart at 24 and 16 px, on a dark half and a light half, to show how it reads on both
// kinds of panel.
QImage trayPreview(const Images &im)
{
    QImage img(150, 40, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    prepare(p);
    p.fillRect(QRect(0, 0, 75, 40), QColor(0x30, 0x36, 0x3c));
    p.fillRect(QRect(75, 0, 75, 40), QColor(0xe4, 0xe4, 0xe4));
    const QImage h = im["listicon/heart.png"];
    for (int side = 0; side < 2; ++side) {
        p.drawImage(QRect(side * 75 + 8, 8, 24, 24), h);
        p.drawImage(QRect(side * 75 + 42, 12, 16, 16), h);
    }
    return img;
}

} // namespace

// Two passes: the first turns each drawn picture into a display cell with a label, and the second
// wraps the cells into rows below the mock-ups. Pictures whose path has no image in drawn are
// skipped.
QImage contactSheet(const std::vector<Picture> &pictures, const Images &drawn)
{
    const int sheetWidth = 1400;
    struct Cell { const Picture *pic; QImage shown; QString label; };
    std::vector<Cell> cells;
    for (const Picture &pic : pictures) {
        const QImage img = drawn.value(pic.path);
        if (img.isNull())
            continue;
        QImage shown;
        QString note;
        // A 32-px-wide border image or background says little on its own. It is widened to 256 px
        // the way the program applies it: a border image is stretched, and a background is tiled.
        if (img.width() == 32 && (pic.kind == "border-image" || pic.kind == "background")) {
            shown = QImage(256, img.height(), QImage::Format_ARGB32_Premultiplied);
            QPainter p(&shown);
            if (pic.kind == "border-image")
                p.drawImage(shown.rect(), img);
            else
                tiled(p, shown.rect(), img);
            note = pic.kind == "border-image" ? " stretched" : " tiled";
        } else {
            const int side = std::max(img.width(), img.height());
            // Small pictures are enlarged by whole factors so their pixels stay visible: a side up
            // to 20 gets x4, up to 45 x3, up to 130 x2. A 37 x 20 sprite has side 37, so it gets
            // x3 and becomes 111 x 60. FastTransformation keeps the pixels hard-edged.
            const int k = side <= 20 ? 4 : side <= 45 ? 3 : side <= 130 ? 2 : 1;
            shown = img.scaled(img.size() * k, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            if (k > 1)
                note = QString(" ×%1").arg(k);
        }
        // The label gives the original size and not the enlarged one, followed by the note about
        // stretching, tiling or the factor.
        cells.push_back({&pic, shown, QString("%1  %2×%3%4").arg(pic.path).arg(img.width()).arg(img.height()).arg(note)});
    }

    // Lay the cells out in rows.
    struct Placed { const Cell *cell; QRect box; };
    // Holds pointers into cells, which stays unchanged from here on. Pushing to cells after this
    // point could move its storage and leave these pointers dangling.
    std::vector<Placed> placed;
    int x = 10, y = 0, rowHeight = 0;
    const Images &im = drawn;
    const QImage mockMain = mainWindow(im);
    const QImage mockDialog = messageDialog(im);
    const QImage mockUpdate = updateWindow(im);
    const QImage mockRow = downloadRow(im);
    const QImage mockList = playlist(im);
    const QImage mockTray = trayPreview(im);
    // The grid starts below the main mock-up, then the row of smaller mock-ups (as tall as the
    // tallest of dialog, update window and playlist), then the download row, with 10-px gaps and
    // 20 px before the grid.
    const int top = 10 + mockMain.height() + 10 + std::max({mockDialog.height(), mockUpdate.height(), mockList.height()}) + 10
                    + mockRow.height() + 20;
    y = top;
    for (const Cell &c : cells) {
        // Each cell is the image plus 8 px of padding on each side, at least 226 px wide, and 22
        // px taller for the label. A cell that would pass 1390 px starts a new row below the
        // tallest cell of the current row.
        const int w = std::max(c.shown.width() + 16, 226);
        const int h = c.shown.height() + 16 + 22;
        if (x + w > sheetWidth - 10) {
            x = 10;
            y += rowHeight + 10;
            rowHeight = 0;
        }
        placed.push_back({&c, QRect(x, y, w, h)});
        x += w + 10;
        rowHeight = std::max(rowHeight, h);
    }
    // The sheet height is known only after the last row is placed.
    QImage sheet(sheetWidth, y + rowHeight + 10, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(0xd9, 0xdd, 0xe2));
    QPainter p(&sheet);
    prepare(p);

    p.drawImage(10, 10, mockMain);
    int mx = 10;
    const int my = 10 + mockMain.height() + 10;
    for (const QImage *m : {&mockDialog, &mockUpdate, &mockList, &mockTray}) {
        p.drawImage(mx, my, *m);
        mx += m->width() + 14;
    }
    p.drawImage(10, my + std::max({mockDialog.height(), mockUpdate.height(), mockList.height()}) + 10, mockRow);

    for (const Placed &pl : placed) {
        const Cell &c = *pl.cell;
        p.fillRect(pl.box, QColor(0xf7, 0xf8, 0xfa));
        const QRect pic(pl.box.left() + 8, pl.box.top() + 8, c.shown.width(), c.shown.height());
        // The picture's usual backdrop shows 4 px around it, so transparent pixels are judged
        // against the colour they appear on in the program.
        p.fillRect(pic.adjusted(-4, -4, 4, 4), c.pic->backdrop);
        p.drawImage(pic.topLeft(), c.shown);
        if (c.pic->kind.startsWith("sprite")) {
            // Mark the seam between the two halves.
            p.fillRect(QRect(pic.center().x(), pic.bottom() + 2, 1, 4), QColor(0xe0, 0x40, 0x40));
        }
        p.setFont(cjk(11));
        p.setPen(QColor(0x33, 0x3c, 0x46));
        p.drawText(QRect(pl.box.left() + 6, pl.box.bottom() - 20, pl.box.width() - 8, 18),
                   Qt::AlignLeft | Qt::AlignVCenter, c.label);
    }
    return sheet;
}

} // namespace drawres
