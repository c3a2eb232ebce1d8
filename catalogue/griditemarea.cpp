#include "catalogue/griditemarea.h"

#include "catalogue/catalogue.h"
#include "catalogue/griditem.h"
#include "catalogue/pagereader.h"
#include "catalogue/paging.h"
#include "catalogue/threadoneimgloader.h"
#include "catalogue/tilehost.h"
#include "library/userlibrary.h"

#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

const QString griditemarea::scrollbarstyle = QStringLiteral(
    "QScrollBar:vertical{\nwidth:11px;\nbackground:#ecf2f2;\nmargin:12px 0px 12px 0px;\n}\n"
    "QScrollBar::handle:vertical{\nbackground:#e1eef4;\nborder:1px solid #b9d8eb;\nmin-height:100px;\n"
    "border-radius:5px;\n}\n"
    "QScrollBar::handle:vertical:hover{\nbackground:#b6d0e1;\n}\n"
    "QScrollBar::add-line:vertical{\nheight:12px;\nbackground:#ecf2f2;\nsubcontrol-position:bottom;\n"
    "subcontrol-origin:margin;\n}\n"
    "QScrollBar::sub-line:vertical{\nheight:12px;\nbackground:#ecf2f2;\nsubcontrol-position:top;\n"
    "subcontrol-origin:margin;\n}\n"
    "QScrollBar::up-arrow:vertical{\nimage:url(:res/panelbutton/up.png);\n}\n"
    "QScrollBar::down-arrow:vertical{\nimage:url(:res/panelbutton/down.png);\n}\n"
    "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{\nbackground:none;\n}");
const QString griditemarea::normalbuttonstyle = QStringLiteral("QPushButton{\nborder:1px solid gray;\ncolor:gray;\n}");
const QString griditemarea::currentbuttonstyle =
    QStringLiteral("QPushButton{\nbackground:#505050;\nborder:none;\ncolor:#ffffff;\n}\n");

griditemarea::griditemarea(const QString &dir, QWidget *parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setStyleSheet(scrollbarstyle);

    auto *target = new QWidget;
    target->setObjectName(QStringLiteral("target"));
    target->setStyleSheet(QStringLiteral("#target{background:#ffffff;}"));
    auto *column = new QVBoxLayout(target);
    gridwidget = new QWidget;
    gridwidget->setFixedWidth(700);
    gridlayout = new QGridLayout(gridwidget);
    gridlayout->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    auto *bar = new QWidget;
    buttonbar = new QHBoxLayout(bar);
    column->addWidget(gridwidget, 0, Qt::AlignHCenter);
    column->addWidget(bar, 0, Qt::AlignHCenter);
    column->addStretch(1);
    setWidget(target);

    this->dir = dir.toInt();
}

void griditemarea::fill(const categorysummary &summary, bool tilesnow)
{
    if (filled)
        return;
    filled = true;
    itemcount = summary.count;
    dir = summary.dir;
    cat = summary.cat;
    putoff = summary.firstpage.mid(0, pagesize);
    if (tilesnow)
        maketiles();

    if (paging::isalbumdir(dir))
        return;

    pagecount = paging::pagecount(itemcount, pagesize);
    const int numbered = std::min(pagecount, paging::maxbuttons);
    addbutton(tr("上一页"), paging::previouspage, 50, false);
    for (int i = 1; i <= numbered; ++i)
        addbutton(QString::number(i), i, 28, i == 1);
    addbutton(tr("下一页"), paging::nextpage, 50, false);
}

void griditemarea::maketiles()
{
    // A turn made meanwhile has tiles of its own.
    if (putoff.isEmpty() || !tiles.isEmpty() || shown != 1) {
        putoff.clear();
        return;
    }
    const QList<ContentItem> items = std::exchange(putoff, {});
    for (const ContentItem &item : items)
        addtile(item, true);
    // On a page already in view the layout would show them a pass later:
    // keys and clicks that come first would miss them.
    if (gridwidget->isVisible()) {
        for (griditem *tile : std::as_const(tiles))
            tile->show();
    }
}

void griditemarea::showEvent(QShowEvent *event)
{
    maketiles();
    QScrollArea::showEvent(event);
}

griditemarea::~griditemarea()
{
    if (reader)
        reader->forget(this);
}

QPushButton *griditemarea::addbutton(const QString &text, int value, int width, bool current)
{
    auto *button = new QPushButton(text);
    button->setFixedSize(width, 28);
    button->setStyleSheet(current ? currentbuttonstyle : normalbuttonstyle);
    button->setFocusPolicy(Qt::TabFocus);
    if (text.toInt() > 0)
        button->setAccessibleName(QStringLiteral("第%1页").arg(text));
    button->setAccessibleDescription(current ? QStringLiteral("当前页") : QString());
    // What the button does is its value, whatever its label reads.
    const int at = int(pagebuttons.size());
    connect(button, &QPushButton::clicked, this, [this, at] { changepage(buttontargets.at(at)); });
    pagebuttons.append(button);
    buttontargets.append(value);
    buttonbar->addWidget(button);
    return button;
}

void griditemarea::addtile(const ContentItem &item, bool firstpage)
{
    auto *tile = new griditem(item, gridwidget);
    wire(tile, firstpage);
    const int n = int(tiles.size());
    place(tile, n, paging::tilesperrow(firstpage, dir, cat));
    tiles.append(tile);
}

void griditemarea::wire(griditem *tile, bool firstpage)
{
    disconnect(tile, &griditem::audiolayer, this, nullptr);
    disconnect(tile, &griditem::playmessage, this, nullptr);
    if (tilehost *host = tilehost::current()) {
        if (firstpage && paging::isalbumdir(dir)) {
            connect(tile, &griditem::audiolayer, this,
                    [host](const QString &items, const QString &image) { host->gotoaudiolayer(items, image); });
        } else if (firstpage) {
            connect(tile, &griditem::playmessage, this, [host](int row) { host->adplay(row); });
        } else {
            connect(tile, &griditem::playmessage, this, [host](int row) { host->play(row); });
        }
    }
}

void griditemarea::place(griditem *tile, int n, int perrow)
{
    const int index = gridlayout->indexOf(tile);
    if (index >= 0) {
        int row = 0, column = 0, rowspan = 0, columnspan = 0;
        gridlayout->getItemPosition(index, &row, &column, &rowspan, &columnspan);
        if (row == n / perrow && column == n % perrow)
            return;
        gridlayout->removeWidget(tile);
    }
    gridlayout->addWidget(tile, n / perrow, n % perrow);
}

void griditemarea::changepage(int button)
{
    const int target = paging::pagetarget(button, currentpage, pagecount);
    if (target == currentpage)
        return;

    // The bar answers the click now; the rows follow from the reader's
    // thread, since a deep page of a big or unindexed catalogue takes seconds.
    markbuttons(target);
    currentpage = target;
    if (!reader) {
        reader = pagereader::shared();
        if (reader)
            connect(reader, &pagereader::page, this, &griditemarea::arrived);
    }
    if (reader)
        awaited = reader->request(this, dir, target, pagesize);
    else
        arrived(0, false, {});
}

void griditemarea::markbuttons(int target)
{
    const QList<int> numbers =
        paging::buttonnumbers(target, pagecount, buttontargets.mid(1, buttontargets.size() - 2));
    for (int i = 0; i < numbers.size(); ++i) {
        // Unchanged texts cost nothing: a new text lays the bar out again.
        if (buttontargets.at(i + 1) == numbers.at(i))
            continue;
        pagebuttons.at(i + 1)->setText(QString::number(numbers.at(i)));
        pagebuttons.at(i + 1)->setAccessibleName(QStringLiteral("第%1页").arg(numbers.at(i)));
        buttontargets[i + 1] = numbers.at(i);
    }
    for (int i = 0; i < pagebuttons.size(); ++i) {
        QPushButton *button = pagebuttons.at(i);
        const QString &style = buttontargets.at(i) == target ? currentbuttonstyle : normalbuttonstyle;
        // Only two buttons change: setting a style polishes the button again.
        if (button->styleSheet() != style) {
            button->setStyleSheet(style);
            button->setAccessibleDescription(&style == &currentbuttonstyle ? QStringLiteral("当前页") : QString());
        }
    }
}

void griditemarea::arrived(quint64 id, bool read, const QList<ContentItem> &items)
{
    if (id != awaited)
        return;
    awaited = 0;
    if (!read) {
        // Nothing half-shown: the bar goes back to the tiles still there, and
        // the next click asks again.
        markbuttons(shown);
        currentpage = shown;
        emit turned(shown, false);
        return;
    }

    // The tiles of the page being left show the new page's items where the
    // kind allows: building, polishing and laying out twenty new tiles held
    // the window for several frames.
    QList<griditem *> leaving = std::exchange(tiles, {});
    const int perrow = paging::tilesperrow(false, dir, cat);
    for (int i = 0; i < items.size() && i < pagesize; ++i) {
        griditem *tile = i < leaving.size() ? leaving.at(i) : nullptr;
        if (tile && tile->showitem(items.at(i))) {
            leaving[i] = nullptr;
            // First-page tiles asked through the countdown; these play.
            wire(tile, false);
            place(tile, i, perrow);
            tiles.append(tile);
            continue;
        }
        if (tile) {
            gridlayout->removeWidget(tile);
            delete tile;
            leaving[i] = nullptr;
        }
        addtile(items.at(i), false);
    }
    for (griditem *tile : std::as_const(leaving)) {
        if (!tile)
            continue;
        gridlayout->removeWidget(tile);
        delete tile;
    }
    shown = currentpage;

    // Pictures and marks on a later pass of the event loop, after the new
    // tiles are painted: starting twenty loaders in the same pass made one
    // stall of both. Only if the page is in view; a page out of view gets
    // them when it is shown, and the window stays where the user went.
    if (refreshdue)
        return;
    refreshdue = true;
    QTimer::singleShot(0, this, [this] {
        refreshdue = false;
        tilehost *host = tilehost::current();
        if (!host)
            refreshtiles(true);
        else if (host->currentcategorypage() == this && host->shownmainpage() == mainpage::categorystack)
            host->showpage(shownpageindex);
        emit turned(shown, true);
    });
}

void griditemarea::refreshtiles(bool marks)
{
    const tilehost *host = tilehost::current();
    for (griditem *tile : std::as_const(tiles)) {
        // A loader leaves a cached picture as it is and only says so, from a
        // thread of its own: say it here, as late as the loader would. A
        // tile without an address of its own (a refused row, no picture)
        // shows its fallback the same way, and nothing is asked.
        // Hosts known to be down are not asked: the fallback shows until
        // they are back and the page is shown again.
        const QUrl address = tile->pictureurl();
        if (address.isEmpty() || QFile::exists(QStringLiteral("cache/") + cachefilename(tile->pic))
            || (host && host->offline()))
            QMetaObject::invokeMethod(tile, &griditem::setimg, Qt::QueuedConnection);
        else
            loads.append({address, tile});
        // Album tiles carry their picture in their own style: no frame there.
        if (marks && tile->selectbox)
            tile->applyframestyle();
    }
    startloads();
    if (!marks)
        return;
    QStringList urls;
    for (const griditem *tile : std::as_const(tiles))
        urls << tile->url;
    const userlibrary::marks found = userlibrary::marksof(urls);
    const bool offline = host && host->offline();
    for (griditem *tile : std::as_const(tiles)) {
        const bool downloaded = found.downloaded.contains(tile->url);
        tile->setmarks(downloaded, found.collected.contains(tile->url));
        tile->setneedsnetwork(offline && isplayable(tile->cat) && !downloaded);
    }
}

void griditemarea::startloads()
{
    // A few loader threads a pass: twenty thread starts at once held the
    // window for most of a frame.
    constexpr int perpass = 4;
    for (int started = 0; started < perpass && !loads.isEmpty();) {
        const auto [address, tile] = loads.takeFirst();
        // A tile the next turn replaced needs no picture.
        if (!tile)
            continue;
        threadoneimgloader::startloader(address, tile.data(), &griditem::setimg);
        ++started;
    }
    if (!loads.isEmpty() && !loadsdue) {
        loadsdue = true;
        QTimer::singleShot(0, this, [this] {
            loadsdue = false;
            startloads();
        });
    }
}

void griditemarea::clearselectionlook()
{
    for (griditem *tile : std::as_const(tiles))
        tile->setStyleSheet(griditem::unselectedstyle);
}

void griditemarea::mousePressEvent(QMouseEvent *)
{
    // Album pages have no selection to drop.
    if (tilehost *host = tilehost::current()) {
        const griditemarea *shown = host->currentcategorypage();
        for (const char *key : {"daquanhead", "eryuehead", "ershihead"}) {
            const int index = host->pageindexof(QLatin1String(key));
            const auto pages = host->categorypages();
            if (shown && index >= 0 && index < pages.size() && pages.at(index) == shown)
                return;
        }
    }
    clearselectionlook();
}
