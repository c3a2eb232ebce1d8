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
#include <QTabWidget>
#include <QTimer>

#include <algorithm>

namespace {

// A slice stops once it has taken this long, so the window keeps drawing at
// 60 frames a second while thousands of tiles are made.
constexpr qint64 slicebudgetns = 6'000'000;
// The first batch: a screen of tiles.
constexpr qsizetype firstbatch = 40;
// Batches stop doubling here: showing a batch costs in proportion to its size.
constexpr qsizetype lastbatch = 256;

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
    for (int tab = 0; tab < 3; ++tab)
        grid(tab)->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    grid(3)->setContentsMargins(0, 0, 0, 0);
    grid(3)->setAlignment(Qt::AlignTop);
    slicer->setSingleShot(true);
    slicer->setInterval(0);
    connect(slicer, &QTimer::timeout, this, &uisearch::placeslice);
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

bool uisearch::filling() const
{
    return next < queue.size();
}

void uisearch::clear()
{
    slicer->stop();
    queue.clear();
    next = 0;
    unseen.clear();
    unplaced.clear();
    for (griditem *tile : std::as_const(tiles)) {
        if (QGridLayout *layout = grid(tabofkind(tile->cat)))
            layout->removeWidget(tile);
        // A tile's own menu action refills the page: it must outlive that call.
        tile->hide();
        tile->deleteLater();
    }
    tiles.clear();
    for (int &count : placed)
        count = 0;
}

void uisearch::fill(const QList<ContentItem> &items)
{
    startfill(items, captions::highlighted);
}

void uisearch::fillfavourites(const QList<ContentItem> &records)
{
    startfill(records, captions::plain);
}

void uisearch::startfill(const QList<ContentItem> &items, captions mode)
{
    // A fill on top of one still under way adds its tiles after it.
    int counts[4] = {placed[0], placed[1], placed[2], placed[3]};
    for (qsizetype i = next; i < queue.size(); ++i)
        ++counts[tabofkind(queue.at(i).cat)];
    for (const ContentItem &item : items) {
        const int tab = tabofkind(item.cat);
        if (tab >= 0) {
            ++counts[tab];
            queue.append(item);
        }
    }
    // The counts are known before the first tile, so the titles are right
    // while the tiles arrive.
    static const char *const titles[] = {"儿歌", "故事", "游戏", "音频"};
    for (int tab = 0; tab < 4; ++tab)
        ui->tabWidget->setTabText(tab, tr(titles[tab]) + QLatin1Char('(') + QString::number(counts[tab])
                                           + QLatin1Char(')'));
    captionmode = mode;
    if (!slicer->isActive())
        placeslice();
}

void uisearch::placeslice()
{
    const bool first = next == 0;
    QElapsedTimer clock;
    clock.start();
    do {
        if (!filling())
            break;
        place(queue.at(next++));
    } while (clock.nsecsElapsed() < slicebudgetns);

    // Every change of a grid lays out all of its tiles again, so the made
    // tiles join their grids in batches that double in size up to a cap:
    // tens of layout passes for thousands of tiles instead of one per slice,
    // and no batch so big that showing it stalls the window for long.
    if (!filling() || unplaced.size() >= std::clamp<qsizetype>(tiles.size() - unplaced.size(), firstbatch, lastbatch))
        flush();

    if (first)
        emit firsttiles();
    if (filling()) {
        slicer->start();
        return;
    }
    queue.clear();
    next = 0;
    emit filled();
}

void uisearch::flush()
{
    // Showing a tile lays its grid out again; with the grids off while the
    // batch goes in, they are laid out once each.
    for (int tab = 0; tab < 4; ++tab)
        grid(tab)->setEnabled(false);
    for (const pendingtile &pending : std::as_const(unplaced)) {
        const int perrow = tilesperrow(pending.tab);
        grid(pending.tab)->addWidget(pending.tile, pending.number / perrow, pending.number % perrow);
        pending.tile->show();
    }
    unplaced.clear();
    // Laid out at once, before anything paints the new tiles in a heap.
    for (int tab = 0; tab < 4; ++tab) {
        grid(tab)->setEnabled(true);
        grid(tab)->activate();
    }
}

void uisearch::place(const ContentItem &item)
{
    const int tab = tabofkind(item.cat);
    QGridLayout *layout = grid(tab);
    if (!layout)
        return;
    const int n = placed[tab]++;

    // Made inside its tab, so its look is worked out now, within the slice.
    auto *tile = new griditem(item.dir, item.cat, item.name, item.point, item.time, item.url, item.pic,
                              layout->parentWidget());
    if (tilehost *host = tilehost::current())
        connect(tile, &griditem::playmessage, this, [host](int row) { host->adplay(row); });
    if (captionmode == captions::highlighted && tile->caption) {
        tile->caption->setTextFormat(Qt::RichText);
        tile->caption->setText(highlightname(item.name, searchtext));
    }
    if (item.cat >= 1 && item.cat <= 3) {
        tile->showfallback();
        tile->setStyleSheet(griditem::unselectedstyle);
        // Fetched once the tile is first painted; a tile scrolled past
        // unseen costs no thread and no request.
        unseen.insert(tile);
        tile->installEventFilter(this);
    } else if (item.cat == 0 && captionmode == captions::plain) {
        if (auto *button = qobject_cast<QPushButton *>(tile->collectbutton))
            button->setIcon(QIcon(QStringLiteral(":res/panelbutton/mp3collect2.png")));
    }
    tile->ensurePolished();
    const auto children = tile->findChildren<QWidget *>();
    for (QWidget *child : children)
        child->ensurePolished();
    unplaced.append({tile, tab, n});
    tiles.append(tile);
}

void uisearch::loadthumbnail(griditem *tile)
{
    ++started;
    threadoneimgloader::startloader(endpoints::imagehost() + tile->pic, tile, &griditem::setimg);
}

bool uisearch::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint) {
        auto *tile = static_cast<griditem *>(watched);
        if (unseen.remove(tile)) {
            tile->removeEventFilter(this);
            loadthumbnail(tile);
        }
    }
    return QWidget::eventFilter(watched, event);
}
