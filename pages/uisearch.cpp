#include "pages/uisearch.h"
#include "ui_uisearch.h"

#include "catalogue/griditem.h"
#include "catalogue/threadoneimgloader.h"
#include "catalogue/tilehost.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QWheelEvent>
#include <QWidgetItem>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>

namespace {

// A slice stops once it has taken this long, so the window keeps drawing at
// 60 frames a second while tiles are made (about 0.4 ms each) and painted
// (up to 10 ms for a screen of them).
constexpr qint64 slicebudgetns = 2'500'000;
// Rows kept made above and below the view, so a scroll by a wheel step
// shows tiles already there.
constexpr qsizetype marginrows = 1;
// The height a tab's view counts as before it is first laid out, so its
// first screen is ready once it is shown.
constexpr int offscreenheight = 800;
// A wheel notch scrolls a row.
constexpr int notch = 120;

} // namespace

uisearch::uisearch(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::uisearch)
    , slicer(new QTimer(this))
{
    ui->setupUi(this);
    for (int tab = 0; tab < 4; ++tab) {
        QWidget *page = grid(tab)->parentWidget();
        auto *board = new QWidget(page);
        board->setObjectName(QStringLiteral("tiles_%1").arg(tab + 1));
        board->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        board->setMinimumSize(0, 0);
        // A click on a tile or between tiles lets the keys scroll the page.
        board->setFocusPolicy(Qt::ClickFocus);
        board->installEventFilter(this);
        auto *bar = new QScrollBar(Qt::Vertical, page);
        bar->setObjectName(QStringLiteral("scroll_%1").arg(tab + 1));
        bar->setRange(0, 0);
        bar->setSingleStep(1);
        bar->hide();
        bar->installEventFilter(this);
        connect(bar, &QScrollBar::valueChanged, this, [this, tab](int value) {
            scrollto(tab, value);
            updateview();
        });
        grid(tab)->addWidget(board, 0, 0);
        grid(tab)->addWidget(bar, 0, 1);
        canvases[tab] = board;
        bars[tab] = bar;
    }
    // The song, story and game tiles are centred in their tab by placetiles;
    // the audio tab spreads its two columns over the whole width.
    grid(3)->setContentsMargins(0, 0, 0, 0);
    slicer->setSingleShot(true);
    slicer->setInterval(0);
    connect(slicer, &QTimer::timeout, this, [this] { placeslice(); });
    connect(ui->tabWidget, &QTabWidget::currentChanged, this, [this] { updateview(); });
}

uisearch::~uisearch()
{
    delete ui;
}

int uisearch::tabofkind(itemkind cat)
{
    switch (cat) {
    case itemkind::song:
        return 0;
    case itemkind::story:
        return 1;
    case itemkind::game:
        return 2;
    case itemkind::track:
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

QScrollBar *uisearch::scrollbar(int tab) const
{
    return tab >= 0 && tab < 4 ? bars[tab] : nullptr;
}

qsizetype uisearch::count(int tab) const
{
    return tab >= 0 && tab < 4 ? rows[tab].size() : 0;
}

ContentItem uisearch::itemat(int tab, qsizetype number) const
{
    return items.at(rows[tab].at(number));
}

griditem *uisearch::tileat(int tab, qsizetype number) const
{
    return tab >= 0 && tab < 4 ? made[tab].value(number) : nullptr;
}

qsizetype uisearch::lines(int tab) const
{
    const int perrow = tilesperrow(tab);
    return (rows[tab].size() + perrow - 1) / perrow;
}

int uisearch::pitch(int tab) const
{
    return tilesize[tab].height() + gap[tab].height();
}

int uisearch::viewheight(int tab) const
{
    // A view not yet laid out has no height of its own: count its first
    // screen. A hidden one keeps the height it had, and with it its range.
    const QWidget *board = canvases[tab];
    return board->isVisible() || board->testAttribute(Qt::WA_Resized) ? board->height() : offscreenheight;
}

QRect uisearch::cellrect(int tab, qsizetype number) const
{
    const int perrow = tilesperrow(tab);
    const qsizetype row = number / perrow;
    const int column = int(number % perrow);
    const int columns = int(std::min<qsizetype>(perrow, rows[tab].size()));
    const int width = canvases[tab]->width();
    const int across = tilesize[tab].width() + gap[tab].width();
    int pitchx = across;
    int left = 0;
    if (tab == 3) {
        // The audio tab's rows are as wide as the tab: the first column at
        // its left edge, the last at its right, as a grid spreads fixed-size
        // tiles.
        if (columns > 1)
            pitchx = std::max(across, (width - tilesize[tab].width()) / (columns - 1));
    } else {
        left = std::max(0, (width - (columns * across - gap[tab].width())) / 2);
    }
    // Only rows near the view get a tile, so the offset fits an int; a cell
    // far away is clamped out of sight.
    const qint64 y = qint64(row - bars[tab]->value()) * pitch(tab);
    return QRect(QPoint(left + column * pitchx, int(std::clamp<qint64>(y, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX))),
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
    updating = true;
    for (int tab = 0; tab < 4; ++tab) {
        rows[tab].clear();
        wantfirst[tab] = wantlast[tab] = 0;
        wheelrest[tab] = 0;
        setrange(tab);
        bars[tab]->setValue(0);
    }
    updating = false;
    announcefirst = announcefilled = false;
}

void uisearch::fill(const searchhits &list)
{
    startfill(list, captions::highlighted);
}

void uisearch::fill(const QList<ContentItem> &list)
{
    startfill(searchhits::of(list), captions::highlighted);
}

void uisearch::fillfavourites(const QList<ContentItem> &records)
{
    startfill(searchhits::of(records), captions::plain);
}

void uisearch::startfill(const searchhits &list, captions mode)
{
    QElapsedTimer clock;
    clock.start();
    // A fill on top of another adds its tiles after it.
    const qsizetype base = items.size();
    items.append(list);
    static constexpr itemkind kinds[] = {itemkind::song, itemkind::story, itemkind::game, itemkind::track};
    for (int tab = 0; tab < 4; ++tab) {
        // The hits come sorted by kind: a million of them cost nothing here.
        if (base == 0) {
            rows[tab] = items.ofkind(kinds[tab]);
            continue;
        }
        const QList<quint32> added = list.ofkind(kinds[tab]);
        rows[tab].reserve(rows[tab].size() + added.size());
        for (quint32 i : added) {
            // Past a bound of the hits the rest were left out.
            if (base + i < items.size())
                rows[tab].append(quint32(base + i));
        }
    }
    captionmode = mode;
    // Setting the ranges must not place tiles before the first slice.
    updating = true;
    if (base == 0 && mode == captions::highlighted) {
        // A search opens on its first tab with hits (the songs' when none
        // has any).
        int first = 0;
        while (first < 3 && rows[first].isEmpty())
            ++first;
        ui->tabWidget->setCurrentIndex(rows[first].isEmpty() ? 0 : first);
    }
    static const char *const titles[] = {"儿歌", "故事", "游戏", "音频"};
    for (int tab = 0; tab < 4; ++tab) {
        ui->tabWidget->setTabText(tab, tr(titles[tab]) + QLatin1Char('(') + QString::number(rows[tab].size())
                                           + QLatin1Char(')'));
        // The first tile of a kind gives the cell size of its tab.
        if (!rows[tab].isEmpty() && !tilesize[tab].isValid())
            measure(tab);
        setrange(tab);
    }
    updating = false;
    announcefirst = announcefilled = true;
    updateview(false);
    // Measuring counts against the first slice.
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

void uisearch::setrange(int tab)
{
    QScrollBar *bar = bars[tab];
    const int step = pitch(tab);
    if (rows[tab].isEmpty() || step <= 0) {
        bar->setRange(0, 0);
        bar->hide();
        return;
    }
    const int fit = std::max(1, viewheight(tab) / step);
    bar->setRange(0, int(std::clamp<qsizetype>(lines(tab) - fit, 0, INT_MAX)));
    bar->setPageStep(fit);
    bar->setVisible(bar->maximum() > 0);
}

void uisearch::placetiles(int tab)
{
    placedat[tab] = bars[tab]->value();
    if (!tilesize[tab].isValid())
        return;
    for (auto it = made[tab].cbegin(); it != made[tab].cend(); ++it)
        it.value()->setGeometry(cellrect(tab, it.key()));
}

void uisearch::scrollto(int tab, int value)
{
    QWidget *board = canvases[tab];
    const qint64 dy = (qint64(placedat[tab]) - value) * pitch(tab);
    if (!tilesize[tab].isValid() || !board->isVisible() || std::abs(dy) >= board->height()) {
        placetiles(tab);
        return;
    }
    // A few rows: what stays in view is copied, not painted again, and the
    // tiles move with it.
    placedat[tab] = value;
    board->scroll(0, int(dy));
}

void uisearch::updateview(bool place)
{
    if (updating)
        return;
    updating = true;
    for (int tab = 0; tab < 4; ++tab) {
        const qsizetype n = rows[tab].size();
        const int step = pitch(tab);
        const int height = viewheight(tab);
        if (n == 0 || height <= 0 || step <= 0) {
            wantfirst[tab] = wantlast[tab] = 0;
        } else {
            const int perrow = tilesperrow(tab);
            const qsizetype top = bars[tab]->value();
            const qsizetype shown = (height + step - 1) / step;
            wantfirst[tab] = std::min(n, std::max<qsizetype>(0, top - marginrows) * perrow);
            wantlast[tab] = std::min(n, (top + shown + marginrows) * perrow);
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
    if (!place || !missing() || slicer->isActive())
        return;
    // Cells in view are made at once, so a scroll shows no gap; the rows
    // kept either side wait for the next turn of the loop, after this one is
    // painted.
    const int current = ui->tabWidget->currentIndex();
    qsizetype first = 0;
    qsizetype last = 0;
    viewcells(current, &first, &last);
    for (qsizetype number = first; number < last; ++number) {
        if (!made[current].contains(number)) {
            placeslice();
            return;
        }
    }
    slicer->start();
}

void uisearch::viewcells(int tab, qsizetype *first, qsizetype *last) const
{
    *first = *last = 0;
    if (tab < 0 || tab > 3 || wantlast[tab] == 0)
        return;
    const int perrow = tilesperrow(tab);
    const int step = pitch(tab);
    const qsizetype top = bars[tab]->value();
    const qsizetype shown = (viewheight(tab) + step - 1) / step;
    *first = std::min(rows[tab].size(), top * perrow);
    *last = std::min(rows[tab].size(), (top + shown) * perrow);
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
        // The cells in view before the rows either side.
        qsizetype first = 0;
        qsizetype last = 0;
        viewcells(tab, &first, &last);
        for (const auto &[from, to] : {std::pair(first, last), std::pair(wantfirst[tab], wantlast[tab])}) {
            for (qsizetype number = from; number < to && !spent; ++number) {
                if (made[tab].contains(number))
                    continue;
                make(tab, number);
                spent = spentns + clock.nsecsElapsed() >= slicebudgetns;
            }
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
    const ContentItem item = itemat(tab, number);
    auto *tile = new griditem(item.dir, item.cat, item.name, item.point, item.time, item.url, item.pic, canvases[tab]);
    if (tilehost *host = tilehost::current())
        connect(tile, &griditem::playmessage, this, [host](int row) { host->adplay(row); });
    if (captionmode == captions::highlighted)
        tile->setcaption(searchtext);
    if (ismovie(item.cat)) {
        tile->showfallback();
        tile->setStyleSheet(griditem::unselectedstyle);
        // Fetched once the tile is first painted; a tile made in the margin
        // and dropped unseen costs no thread and no request.
        unseen.insert(tile);
        tile->installEventFilter(this);
    } else if (item.cat == itemkind::track && captionmode == captions::plain) {
        if (auto *button = qobject_cast<QPushButton *>(tile->collectbutton))
            button->setIcon(QIcon(QStringLiteral(":res/panelbutton/mp3collect2.png")));
    }
    if (tilehost *host = tilehost::current(); host && host->offline())
        griditem::marknetwork({tile}, true);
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
    QList<std::pair<quint32, griditem *>> ordered;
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
    const QUrl address = tile->pictureurl();
    // Hosts known to be down are not asked either: a cached picture shows,
    // else the fallback until they are back (networkchanged).
    const tilehost *host = tilehost::current();
    if (address.isEmpty()
        || (host && host->offline() && !QFile::exists(QStringLiteral("cache/") + cachefilename(tile->pic)))) {
        // A refused row or no picture: the fallback, and nothing is asked.
        QMetaObject::invokeMethod(tile, &griditem::setimg, Qt::QueuedConnection);
        return;
    }
    ++started;
    threadoneimgloader::startloader(address, tile, &griditem::setimg);
}

void uisearch::networkchanged(bool offline)
{
    griditem::marknetwork(tiles, offline);
    if (offline)
        return;
    // Pictures left at their fallback while the hosts were down; a cached
    // one asks for nothing.
    for (griditem *tile : std::as_const(tiles)) {
        if (ismovie(tile->cat) && !unseen.contains(tile))
            loadthumbnail(tile);
    }
}

void uisearch::keyPressEvent(QKeyEvent *event)
{
    QScrollBar *bar = scrollbar(ui->tabWidget->currentIndex());
    QAbstractSlider::SliderAction action = QAbstractSlider::SliderNoAction;
    switch (event->key()) {
    case Qt::Key_PageDown:
        action = QAbstractSlider::SliderPageStepAdd;
        break;
    case Qt::Key_PageUp:
        action = QAbstractSlider::SliderPageStepSub;
        break;
    case Qt::Key_Down:
        action = QAbstractSlider::SliderSingleStepAdd;
        break;
    case Qt::Key_Up:
        action = QAbstractSlider::SliderSingleStepSub;
        break;
    case Qt::Key_Home:
        action = QAbstractSlider::SliderToMinimum;
        break;
    case Qt::Key_End:
        action = QAbstractSlider::SliderToMaximum;
        break;
    default:
        break;
    }
    if (!bar || action == QAbstractSlider::SliderNoAction || event->modifiers() & ~Qt::KeypadModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    bar->triggerAction(action);
    event->accept();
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
    const auto isbar = std::find(std::begin(bars), std::end(bars), watched);
    const auto isboard = std::find(std::begin(canvases), std::end(canvases), watched);
    if (isboard == std::end(canvases) && (isbar == std::end(bars) || type != QEvent::Wheel))
        return QWidget::eventFilter(watched, event);
    const int tab = isbar != std::end(bars) ? int(isbar - std::begin(bars)) : int(isboard - std::begin(canvases));
    if (type == QEvent::Wheel) {
        // Turns over the tiles come here once the tiles pass them on; over
        // the bar they scroll as much.
        QScrollBar *bar = bars[tab];
        if (bar->maximum() == 0)
            return QWidget::eventFilter(watched, event);
        wheelrest[tab] += static_cast<QWheelEvent *>(event)->angleDelta().y();
        const int rowsturned = wheelrest[tab] / notch;
        wheelrest[tab] -= rowsturned * notch;
        bar->setValue(bar->value() - rowsturned);
        event->accept();
        return true;
    }
    if (type == QEvent::Resize || type == QEvent::Show) {
        // The view's height gives the bar's range; its width places the
        // columns.
        const bool was = std::exchange(updating, true);
        setrange(tab);
        updating = was;
        placetiles(tab);
        updateview();
    }
    return QWidget::eventFilter(watched, event);
}
