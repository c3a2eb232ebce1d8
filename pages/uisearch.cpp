#include "pages/uisearch.h"
#include "ui_uisearch.h"

#include "catalogue/griditem.h"
#include "catalogue/threadoneimgloader.h"
#include "catalogue/tilehost.h"
#include "platform/endpoints.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QWidgetItem>

#include <algorithm>
#include <utility>

namespace {

// A slice stops once it has taken this long, so the window keeps drawing at
// 60 frames a second while tiles are made (about 0.4 ms each) and painted
// (up to 10 ms for a screen of them).
constexpr qint64 slicebudgetns = 2'500'000;
// Rows kept made above and below the view, so a scroll by a wheel step
// shows tiles already there.
constexpr qsizetype marginrows = 1;
// How much of a canvas counts as in view while it is not on screen: the top
// rows, so the first screen is ready once it is shown.
constexpr int offscreenheight = 800;

} // namespace

QString highlightname(const QString &name, const QString &term)
{
    if (term.isEmpty())
        return name.toHtmlEscaped();
    const QString marked = QStringLiteral("<font color=red>") + term.toHtmlEscaped() + QStringLiteral("</font>");
    QString out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = name.indexOf(term, from, Qt::CaseSensitive);
        if (at < 0)
            break;
        out += name.mid(from, at - from).toHtmlEscaped();
        out += marked;
        from = at + term.size();
    }
    out += name.mid(from).toHtmlEscaped();
    return out;
}

uisearch::uisearch(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::uisearch)
    , slicer(new QTimer(this))
{
    ui->setupUi(this);
    for (int tab = 0; tab < 4; ++tab) {
        auto *board = new QWidget(grid(tab)->parentWidget());
        board->setObjectName(QStringLiteral("tiles_%1").arg(tab + 1));
        // The audio tab spreads its two columns over the whole width.
        board->setSizePolicy(tab == 3 ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
        board->setFixedHeight(0);
        board->installEventFilter(this);
        grid(tab)->addWidget(board, 0, 0);
        canvases[tab] = board;
    }
    for (int tab = 0; tab < 3; ++tab)
        grid(tab)->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    grid(3)->setContentsMargins(0, 0, 0, 0);
    grid(3)->setAlignment(Qt::AlignTop);
    slicer->setSingleShot(true);
    slicer->setInterval(0);
    connect(slicer, &QTimer::timeout, this, [this] { placeslice(); });
    connect(ui->tabWidget, &QTabWidget::currentChanged, this, [this] { updateview(); });
    watchancestors();
}

uisearch::~uisearch()
{
    delete ui;
}

int uisearch::tabofkind(int cat)
{
    switch (cat) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 3:
        return 2;
    case 0:
        return 3;
    default:
        return -1;
    }
}

int uisearch::tilesperrow(int tab)
{
    static constexpr int perrow[] = {4, 4, 5, 2};
    return tab >= 0 && tab < 4 ? perrow[tab] : 1;
}

QTabWidget *uisearch::tabs() const
{
    return ui->tabWidget;
}

QGridLayout *uisearch::grid(int tab) const
{
    switch (tab) {
    case 0:
        return ui->gridLayout_1;
    case 1:
        return ui->gridLayout_2;
    case 2:
        return ui->gridLayout_3;
    case 3:
        return ui->gridLayout_4;
    default:
        return nullptr;
    }
}

QWidget *uisearch::canvas(int tab) const
{
    return tab >= 0 && tab < 4 ? canvases[tab] : nullptr;
}

qsizetype uisearch::count(int tab) const
{
    return tab >= 0 && tab < 4 ? rows[tab].size() : 0;
}

const ContentItem &uisearch::itemat(int tab, qsizetype number) const
{
    return items.at(rows[tab].at(number));
}

griditem *uisearch::tileat(int tab, qsizetype number) const
{
    return tab >= 0 && tab < 4 ? made[tab].value(number) : nullptr;
}

QRect uisearch::cellrect(int tab, qsizetype number) const
{
    const int perrow = tilesperrow(tab);
    const qsizetype row = number / perrow;
    const int column = int(number % perrow);
    const int columns = int(std::min<qsizetype>(perrow, rows[tab].size()));
    // The audio tab's rows are as wide as the tab: the first column at its
    // left edge, the last at its right, as a grid spreads fixed-size tiles.
    const int across = tilesize[tab].width() + gap[tab].width();
    const int pitchx = tab == 3 && columns > 1
        ? std::max(across, (canvases[tab]->width() - tilesize[tab].width()) / (columns - 1))
        : across;
    const qsizetype pitchy = tilesize[tab].height() + gap[tab].height();
    return QRect(QPoint(column * pitchx, int(std::min<qsizetype>(row * pitchy, QWIDGETSIZE_MAX))),
                 tilesize[tab]);
}

bool uisearch::filling() const
{
    return missing();
}

void uisearch::clear()
{
    slicer->stop();
    for (auto &tabtiles : made) {
        for (griditem *tile : std::as_const(tabtiles))
            droptile(tile);
        tabtiles.clear();
    }
    tiles.clear();
    unseen.clear();
    items.clear();
    for (int tab = 0; tab < 4; ++tab) {
        rows[tab].clear();
        wantfirst[tab] = wantlast[tab] = 0;
        sizecanvas(tab);
    }
    announcefirst = announcefilled = false;
}

void uisearch::fill(const QList<ContentItem> &list)
{
    startfill(list, captions::highlighted);
}

void uisearch::fillfavourites(const QList<ContentItem> &records)
{
    startfill(records, captions::plain);
}

void uisearch::startfill(const QList<ContentItem> &list, captions mode)
{
    QElapsedTimer clock;
    clock.start();
    // A fill on top of another adds its tiles after it.
    const qsizetype base = items.size();
    if (items.isEmpty())
        items = list;
    else
        items += list;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const int tab = tabofkind(list.at(i).cat);
        if (tab >= 0)
            rows[tab].append(base + i);
    }
    captionmode = mode;
    // Resizing the canvases must not place tiles before the first slice.
    updating = true;
    static const char *const titles[] = {"儿歌", "故事", "游戏", "音频"};
    for (int tab = 0; tab < 4; ++tab) {
        ui->tabWidget->setTabText(tab, tr(titles[tab]) + QLatin1Char('(') + QString::number(rows[tab].size())
                                           + QLatin1Char(')'));
        // The first tile of a kind gives the cell size of its tab.
        if (!rows[tab].isEmpty() && !tilesize[tab].isValid())
            measure(tab);
        sizecanvas(tab);
    }
    updating = false;
    announcefirst = announcefilled = true;
    updateview(false);
    // Measuring and sizing count against the first slice.
    placeslice(clock.nsecsElapsed());
}

void uisearch::measure(int tab)
{
    griditem *tile = made[tab].value(0);
    if (!tile)
        tile = make(tab, 0);
    tilesize[tab] = QWidgetItem(tile).sizeHint();
    const QStyle *look = style();
    int across = grid(tab)->horizontalSpacing();
    if (across < 0)
        across = look->layoutSpacing(QSizePolicy::Frame, QSizePolicy::Frame, Qt::Horizontal, nullptr, this);
    int down = grid(tab)->verticalSpacing();
    if (down < 0)
        down = look->layoutSpacing(QSizePolicy::Frame, QSizePolicy::Frame, Qt::Vertical, nullptr, this);
    gap[tab] = QSize(std::max(across, 0), std::max(down, 0));
    tile->setGeometry(cellrect(tab, 0));
}

void uisearch::sizecanvas(int tab)
{
    const qsizetype n = rows[tab].size();
    QWidget *board = canvases[tab];
    if (n == 0 || !tilesize[tab].isValid()) {
        board->setFixedHeight(0);
        holdheight(tab);
        board->setMinimumWidth(0);
        if (tab != 3)
            board->setFixedWidth(0);
        return;
    }
    const int perrow = tilesperrow(tab);
    const qsizetype columns = std::min<qsizetype>(perrow, n);
    const qsizetype lines = (n + perrow - 1) / perrow;
    const int width = int(columns * tilesize[tab].width() + (columns - 1) * gap[tab].width());
    // A widget is at most QWIDGETSIZE_MAX high: about 130,000 rows of songs.
    const qsizetype height = lines * tilesize[tab].height() + (lines - 1) * gap[tab].height();
    board->setFixedHeight(int(std::min<qsizetype>(height, QWIDGETSIZE_MAX)));
    holdheight(tab);
    if (tab == 3) {
        board->setMinimumWidth(width);
        board->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        board->setFixedWidth(width);
    }
}

void uisearch::holdheight(int tab)
{
    // Layouts cap the sizes they hand on at 524,287 pixels (about 4,000 rows
    // of songs); a tab asking for its height itself is not capped, so the
    // scroll area around the page reaches the last row.
    const QMargins margins = grid(tab)->contentsMargins();
    const qsizetype height = qsizetype(canvases[tab]->maximumHeight()) + margins.top() + margins.bottom();
    canvases[tab]->parentWidget()->setMinimumHeight(int(std::min<qsizetype>(height, QWIDGETSIZE_MAX)));
}

QRect uisearch::inview(int tab) const
{
    QWidget *board = canvases[tab];
    if (!board->isVisible())
        return QRect(0, 0, std::max(board->width(), 1), offscreenheight);
    // The canvas clipped by each widget around it, in canvas coordinates.
    QRect shown = board->rect();
    QPoint offset;
    for (const QWidget *w = board; w && !w->isWindow(); w = w->parentWidget()) {
        offset += w->pos();
        if (const QWidget *outer = w->parentWidget())
            shown &= QRect(-offset, outer->size());
    }
    return shown;
}

void uisearch::updateview(bool place)
{
    if (updating)
        return;
    updating = true;
    for (int tab = 0; tab < 4; ++tab) {
        const qsizetype n = rows[tab].size();
        const QRect shown = inview(tab);
        const qsizetype pitch = tilesize[tab].height() + gap[tab].height();
        if (n == 0 || shown.isEmpty() || pitch <= 0) {
            wantfirst[tab] = wantlast[tab] = 0;
        } else {
            const int perrow = tilesperrow(tab);
            const qsizetype top = std::max<qsizetype>(0, shown.top() / pitch - marginrows);
            const qsizetype bottom = shown.bottom() / pitch + 1 + marginrows;
            wantfirst[tab] = std::min(n, top * perrow);
            wantlast[tab] = std::min(n, bottom * perrow);
        }
        for (auto it = made[tab].begin(); it != made[tab].end();) {
            if (it.key() < wantfirst[tab] || it.key() >= wantlast[tab]) {
                droptile(it.value());
                it = made[tab].erase(it);
            } else {
                ++it;
            }
        }
    }
    listtiles();
    updating = false;
    if (place && missing() && !slicer->isActive())
        placeslice();
}

bool uisearch::missing() const
{
    for (int tab = 0; tab < 4; ++tab) {
        if (made[tab].size() < wantlast[tab] - wantfirst[tab])
            return true;
    }
    return false;
}

void uisearch::placeslice(qint64 spentns)
{
    QElapsedTimer clock;
    clock.start();
    // The tab on screen first.
    const int current = ui->tabWidget->currentIndex();
    int order[4] = {current, 0, 1, 2};
    for (int i = 1, tab = 0; i < 4; ++tab) {
        if (tab != current)
            order[i++] = tab;
    }
    bool spent = spentns >= slicebudgetns;
    for (int tab : order) {
        if (tab < 0 || tab > 3)
            continue;
        for (qsizetype number = wantfirst[tab]; number < wantlast[tab] && !spent; ++number) {
            if (made[tab].contains(number))
                continue;
            make(tab, number);
            spent = spentns + clock.nsecsElapsed() >= slicebudgetns;
        }
    }
    listtiles();

    if (std::exchange(announcefirst, false))
        emit firsttiles();
    if (missing()) {
        slicer->start();
        return;
    }
    if (std::exchange(announcefilled, false))
        emit filled();
}

griditem *uisearch::make(int tab, qsizetype number)
{
    const ContentItem &item = itemat(tab, number);
    auto *tile = new griditem(item.dir, item.cat, item.name, item.point, item.time, item.url, item.pic, canvases[tab]);
    if (tilehost *host = tilehost::current())
        connect(tile, &griditem::playmessage, this, [host](int row) { host->adplay(row); });
    if (captionmode == captions::highlighted && tile->caption) {
        tile->caption->setTextFormat(Qt::RichText);
        tile->caption->setText(highlightname(item.name, searchtext));
    }
    if (item.cat >= 1 && item.cat <= 3) {
        tile->showfallback();
        tile->setStyleSheet(griditem::unselectedstyle);
        // Fetched once the tile is first painted; a tile made in the margin
        // and dropped unseen costs no thread and no request.
        unseen.insert(tile);
        tile->installEventFilter(this);
    } else if (item.cat == 0 && captionmode == captions::plain) {
        if (auto *button = qobject_cast<QPushButton *>(tile->collectbutton))
            button->setIcon(QIcon(QStringLiteral(":res/panelbutton/mp3collect2.png")));
    }
    tile->ensurePolished();
    if (tilesize[tab].isValid())
        tile->setGeometry(cellrect(tab, number));
    tile->show();
    made[tab].insert(number, tile);
    return tile;
}

void uisearch::droptile(griditem *tile)
{
    unseen.remove(tile);
    // A tile's own menu action refills the page: it must outlive that call.
    tile->hide();
    tile->deleteLater();
}

void uisearch::listtiles()
{
    QList<std::pair<qsizetype, griditem *>> ordered;
    for (int tab = 0; tab < 4; ++tab) {
        for (auto it = made[tab].cbegin(); it != made[tab].cend(); ++it)
            ordered.append({rows[tab].at(it.key()), it.value()});
    }
    std::sort(ordered.begin(), ordered.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    tiles.clear();
    tiles.reserve(ordered.size());
    for (const auto &entry : std::as_const(ordered))
        tiles.append(entry.second);
}

void uisearch::loadthumbnail(griditem *tile)
{
    ++started;
    threadoneimgloader::startloader(endpoints::imagehost() + tile->pic, tile, &griditem::setimg);
}

void uisearch::watchancestors()
{
    for (const QPointer<QWidget> &w : std::as_const(ancestors)) {
        if (w)
            w->removeEventFilter(this);
    }
    ancestors.clear();
    for (QWidget *w = this; w; w = w->parentWidget()) {
        w->installEventFilter(this);
        ancestors.append(w);
    }
}

bool uisearch::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange)
        watchancestors();
    return QWidget::event(event);
}

bool uisearch::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Paint) {
        auto *tile = qobject_cast<griditem *>(watched);
        if (tile && unseen.remove(tile)) {
            tile->removeEventFilter(this);
            loadthumbnail(tile);
        }
        return QWidget::eventFilter(watched, event);
    }
    if (type != QEvent::Move && type != QEvent::Resize && type != QEvent::Show && type != QEvent::ParentChange)
        return QWidget::eventFilter(watched, event);
    const auto isboard = std::find(std::begin(canvases), std::end(canvases), watched);
    if (isboard != std::end(canvases)) {
        const int tab = int(isboard - std::begin(canvases));
        // The audio tab's columns follow its width.
        if (type == QEvent::Resize && tab == 3 && tilesize[tab].isValid()) {
            for (auto it = made[tab].cbegin(); it != made[tab].cend(); ++it)
                it.value()->setGeometry(cellrect(tab, it.key()));
        }
        updateview();
    } else if (std::find(ancestors.cbegin(), ancestors.cend(), watched) != ancestors.cend()) {
        if (type == QEvent::ParentChange && watched != this)
            watchancestors();
        updateview();
    }
    return QWidget::eventFilter(watched, event);
}
