/*
 * Defines griditem, one tile or row of the catalogue pages. It builds one of five designer forms
 * by the item's kind and shows the name as an elided, optionally highlighted caption. It also
 * shows a cached picture and marks for downloaded, favourite, unavailable and needs-network.
 * Clicks, keys and its context menu become calls on the current tilehost. Rows refused by
 * rowpathrefusal stay visible under a covering label and only tell the host they are unavailable.
 * Sibling tiles under the same parent, found by neighbours(), drive arrow navigation,
 * multi-selection for download and delete, and the play queue built from a page. showitem reuses a
 * tile for another item of the same kind.
 */
#include "catalogue/griditem.h"
#include "catalogue/categoryfacts.h"
#include "ui_griditem.h"
#include "ui_griditema.h"
#include "ui_griditemf.h"
#include "ui_mp3griditem.h"
#include "ui_mp3item.h"

#include "catalogue/caption.h"
#include "catalogue/griditemarea.h"
#include "catalogue/mymenu.h"
#include "catalogue/threadoneimgloader.h"
#include "catalogue/tilehost.h"
#include "library/localcopy.h"
#include "library/userlibrary.h"
#include "net/netpolicy.h"
#include "net/rowurl.h"
#include "platform/endpoints.h"
#include "platform/processwide.h"
#include "report/installmarker.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QScrollArea>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPushButton>

#include <algorithm>
#include <iterator>

// The unselected frame draws its border only on hover.
const QString griditem::unselectedstyle = QStringLiteral(
    "griditem:hover{ border-radius:6px; border-width:1px;\nborder-style:solid;\nborder-color:#a4ccfc;\n"
    "background-color:#e4f4fc;}");
// The selected frame always draws the border and background.
const QString griditem::selectedstyle = QStringLiteral(
    "griditem {border-radius:6px; border-width:1px;\nborder-style:solid;\nborder-color:#a4ccfc;\n"
    "background-color:#e4f4fc;}");

Q_LOGGING_CATEGORY(tilelog, "sunnyleaf.tiles", QtWarningMsg)

namespace {

// Deselects every selected tile of the category pages at positions first..last.
void deselectpages(tilehost *host, int first, int last)
{
    // Positions past the end of the host's list are skipped.
    const auto pages = host->categorypages();
    for (int i = first; i <= last && i < pages.size(); ++i) {
        for (griditem *tile : std::as_const(pages.at(i)->tiles)) {
            if (tile->isselected())
                tile->setselected(false);
        }
    }
}

// A tile reads as a button that plays, with a menu: its frame alone would
// be read as a border.
class tileaccess : public QAccessibleWidget
{
public:
    explicit tileaccess(griditem *tile)
        : QAccessibleWidget(tile, QAccessible::Button)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State st = QAccessibleWidget::state();
        auto *tile = static_cast<griditem *>(widget());
        // Only forms with a check box (song, story and game) report themselves as selectable.
        if (tile->selectbox) {
            st.selectable = true;
            st.selected = tile->isselected();
        }
        return st;
    }

    QStringList actionNames() const override
    {
        return {pressAction(), showMenuAction()};
    }

    void doAction(const QString &action) override
    {
        auto *tile = static_cast<griditem *>(widget());
        if (action == pressAction())
            tile->activate();
        else if (action == showMenuAction())
            tile->openmenu();
    }
};

// Asked for every object; it answers only for widgets whose class name is griditem.
QAccessibleInterface *tileaccessfactory(const QString &classname, QObject *object)
{
    if (classname == QLatin1String("griditem") && object && object->isWidgetType())
        return new tileaccess(static_cast<griditem *>(object));
    return nullptr;
}

// Kind words appended to the accessible name; an unknown kind adds nothing.
QString kindtext(itemkind cat)
{
    switch (cat) {
    case itemkind::track:
        return QStringLiteral("音频");
    case itemkind::song:
        return QStringLiteral("儿歌");
    case itemkind::story:
        return QStringLiteral("故事");
    case itemkind::game:
        return QStringLiteral("游戏");
    case itemkind::album:
        return QStringLiteral("专辑");
    default:
        return QString();
    }
}

} // namespace

griditem::griditem(int dir, itemkind cat, const QString &name, int point, const QString &time, const QString &url,
                   const QString &pic, QWidget *parent)
    : QFrame(parent)
    , dir(dir)
    , cat(cat)
    , name(name)
    , point(point)
    , time(time)
    , url(url)
    , pic(pic)
{
    // A function-local static runs its initializer once, so the factory is installed when the
    // first tile is built.
    static const bool factory = [] {
        QAccessible::installFactory(tileaccessfactory);
        return true;
    }();
    Q_UNUSED(factory);
    // Reached by Tab and the arrows; a click does not move the keys here.
    setFocusPolicy(Qt::TabFocus);
    // The order matters: judgerow needs the form's buttons, and nameforaccess reads the marks the
    // form created.
    buildform();
    judgerow();
    nameforaccess();
}

griditem::griditem(const ContentItem &item, QWidget *parent)
    : griditem(item.dir, item.cat, item.name, item.point, item.time, item.url, item.pic, parent)
{
}

// The Ui holders are plain structs that Qt does not own, so they are deleted here; the widgets
// they set up are the tile's children.
griditem::~griditem()
{
    delete songform;
    delete gameform;
    delete albumform;
    delete trackform;
    delete rowform;
    delete menu;
}

void griditem::buildform()
{
    // At most one form pointer is set, and the same case decides which of selectbox, downmark,
    // collectmark, caption and picture exist.
    switch (cat) {
    case itemkind::song:
    case itemkind::story:
        songform = new Ui::griditem;
        songform->setupUi(this);
        selectbox = songform->checkBox;
        downmark = songform->downimg;
        collectmark = songform->collectimg;
        caption = songform->caption;
        picture = songform->frame;
        break;
    case itemkind::game:
        gameform = new Ui::griditemf;
        gameform->setupUi(this);
        selectbox = gameform->checkBox;
        downmark = gameform->downimg;
        collectmark = gameform->collectimg;
        caption = gameform->caption;
        picture = gameform->frame;
        break;
    case itemkind::album:
        albumform = new Ui::griditema;
        albumform->setupUi(this);
        caption = albumform->label;
        break;
    case itemkind::track:
        trackform = new Ui::mp3item;
        trackform->setupUi(this);
        caption = trackform->label;
        collectbutton = trackform->collect;
        // The add button is hidden but stays connected, and judgerow still enables or disables it.
        trackform->add->hide();
        for (auto [button, text] : {std::pair<QPushButton *, QString>{trackform->collect, QStringLiteral("收藏")},
                                    {trackform->add, QStringLiteral("添加到播放列表")}}) {
            button->setAccessibleName(text);
            button->setToolTip(text);
        }
        connect(trackform->collect, &QPushButton::clicked, this, &griditem::on_collect_clicked);
        connect(trackform->add, &QPushButton::clicked, this, &griditem::on_add_clicked);
        break;
    case itemkind::listrow:
        rowform = new Ui::mp3griditem;
        rowform->setupUi(this);
        caption = rowform->label;
        rowform->pushButton->setAccessibleName(QStringLiteral("移除"));
        rowform->pushButton->setToolTip(QStringLiteral("移除"));
        connect(rowform->pushButton, &QPushButton::clicked, this, &griditem::on_pushButton_clicked);
        break;
    default:
        // No form for an unknown kind: the tile shows nothing.
        break;
    }
    // All marks start hidden; setmarks and setselected show them later.
    if (selectbox)
        selectbox->hide();
    if (downmark)
        downmark->hide();
    if (collectmark)
        collectmark->hide();
    if (caption) {
        // A row's name takes the room its buttons leave, however long it is.
        if (trackform || rowform)
            caption->setSizePolicy(QSizePolicy::Ignored, caption->sizePolicy().verticalPolicy());
        // The filter lets resizes and font or style changes of the label re-elide the caption.
        caption->installEventFilter(this);
        showcaption();
    }
}

void griditem::setcaption(const QString &term)
{
    captionterm = term;
    showcaption();
}

void griditem::showcaption()
{
    if (!caption)
        return;
    bool cut = false;
    // The contents width may be small before layout. The Resize filter calls this again once the
    // label gets its real size.
    const QString text =
        captiontext(name, captionterm, caption->fontMetrics(), caption->contentsRect().width(), &cut);
    // Names are the catalogue's: shown as written, never as markup.
    caption->setTextFormat(captionterm.isEmpty() ? Qt::PlainText : Qt::RichText);
    // The text and tooltip are written only when they change.
    if (caption->text() != text)
        caption->setText(text);
    // The tooltip carries the full name only when the caption was cut; otherwise it is cleared.
    const QString tip = cut ? name : QString();
    if (toolTip() != tip)
        setToolTip(tip);
}

bool griditem::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == caption) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::FontChange:
        case QEvent::StyleChange:
            showcaption();
            break;
        default:
            break;
        }
    }
    // The filter never consumes an event.
    return QFrame::eventFilter(watched, event);
}

ContentItem griditem::item() const
{
    // Assembled from the tile's current fields.
    return ContentItem{dir, cat, name, point, time, url, pic, path};
}

bool griditem::showitem(const ContentItem &item)
{
    // The form is fixed by kind, so a different kind leaves the tile unchanged and returns false.
    if (item.cat != cat)
        return false;
    dir = item.dir;
    name = item.name;
    point = item.point;
    time = item.time;
    url = item.url;
    pic = item.pic;
    // The old menu acted on the previous item, so it is dropped.
    delete menu;
    menu = nullptr;
    showcaption();
    // Unchecked through setselected so the frame style follows the box.
    if (selectbox && selectbox->isChecked())
        setselected(false);
    setmarks(false, false);
    judgerow();
    nameforaccess();
    // A refused row gets the fallback picture. An available one gets its cached picture, or a
    // blank style until the loader calls setimg.
    if (haspicture(cat) && !isavailable()) {
        showfallback();
    } else if (haspicture(cat)) {
        // The previous item's picture must not stay: the cached one now, or
        // none until the loader has fetched it.
        if (QFile::exists(QStringLiteral("cache/") + cachefilename(pic)))
            setimg();
        else if (cat == itemkind::album)
            setpicturestyle(this, QString());
        else
            setpicturestyle(picture, QString());
    }
    return true;
}

void griditem::judgerow()
{
    // Recomputed from scratch for each item shown.
    refused.clear();
    // List rows neither play nor show a picture.
    if (isplayable(cat) || cat == itemkind::album) {
        const char *field = "url";
        const QString *text = &url;
        // The url is checked first and the picture only when the url passes, so the log names the
        // first field that failed.
        refused = rowpathrefusal(url);
        if (refused.isEmpty() && !pic.isEmpty()) {
            field = "picture";
            text = &pic;
            refused = rowpathrefusal(pic);
        }
        // Quoted by the log: the row's text may hold anything.
        if (!refused.isEmpty())
            qCWarning(tilelog) << "refused catalogue row" << point << name.left(100) << "- its" << field
                               << text->left(200) << refused;
    }
    // The audio track's buttons would keep a refused row as a favourite or
    // put it in the playlist.
    if (trackform) {
        // Enabled only while the row is available.
        trackform->collect->setEnabled(isavailable());
        trackform->add->setEnabled(isavailable());
    }
    if (isavailable()) {
        if (unavailablemark)
            unavailablemark->hide();
        return;
    }
    // The label is made once, on the first unavailable item, and reused after that.
    if (!unavailablemark) {
        unavailablemark = new QLabel(QStringLiteral("暂不可用"), this);
        unavailablemark->setObjectName(QStringLiteral("unavailable"));
        unavailablemark->setAlignment(Qt::AlignCenter);
        unavailablemark->setStyleSheet(
            QStringLiteral("#unavailable{background-color: rgba(255, 255, 255, 200);\ncolor: rgb(110, 110, 110);}"));
    }
    placemark();
    unavailablemark->show();
    unavailablemark->raise();
}

void griditem::placemark()
{
    if (!unavailablemark)
        return;
    // Over the picture when there is one, over the right-hand 90 pixels of a row, and otherwise
    // over the whole tile.
    if (picture)
        unavailablemark->setGeometry(picture->geometry());
    else if (trackform || rowform)
        // Over the row's buttons; the name stays readable.
        unavailablemark->setGeometry(QRect(width() - 90, 0, 90, height()));
    else
        unavailablemark->setGeometry(rect());
}

void griditem::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    placemark();
    // The veil follows the tile's size.
    if (fademark)
        fademark->setGeometry(rect());
}

QUrl griditem::pictureurl() const
{
    // Empty when the kind has no picture, the row is unavailable or pic is empty.
    if (!haspicture(cat) || !isavailable() || pic.isEmpty())
        return {};
    return rowurl(endpoints::imagehost(), pic);
}

bool griditem::isselected() const
{
    // Tiles without a check box are never selected.
    return selectbox && selectbox->isChecked();
}

void griditem::setselected(bool selected)
{
    if (!selectbox)
        return;
    selectbox->setChecked(selected);
    setStyleSheet(selected ? selectedstyle : unselectedstyle);
}

void griditem::applyframestyle()
{
    // Setting a style sheet polishes the tile and its form again, even an
    // unchanged one.
    const QString &style = isselected() ? selectedstyle : unselectedstyle;
    if (styleSheet() != style)
        setStyleSheet(style);
}

// Skipped when the style is unchanged, since every set repolishes the target.
void griditem::setpicturestyle(QWidget *target, const QString &style)
{
    if (target && target->styleSheet() != style)
        target->setStyleSheet(style);
}

void griditem::setmarks(bool downloaded, bool collected)
{
    if (downmark)
        downmark->setVisible(downloaded);
    if (collectmark)
        collectmark->setVisible(collected);
    // The accessible name mentions the marks, so it is rebuilt with them.
    nameforaccess();
}

QString griditem::accessname() const
{
    // For a downloaded song this gives the name, "，", the kind word and then "，已下载".
    QString text = name;
    const QString kind = kindtext(cat);
    if (!kind.isEmpty())
        text += QStringLiteral("，") + kind;
    if (downmark && !downmark->isHidden())
        text += QStringLiteral("，已下载");
    if (collectmark && !collectmark->isHidden())
        text += QStringLiteral("，已收藏");
    if (!isavailable())
        text += QStringLiteral("，暂不可用");
    return text;
}

void griditem::nameforaccess()
{
    const QString text = accessname();
    if (accessibleName() != text)
        setAccessibleName(text);
}

void griditem::setneedsnetwork(bool needs)
{
    needsnet = needs;
    // Turning the flag off only hides the veil; the widget is kept for later.
    if (!needs) {
        if (fademark)
            fademark->hide();
        return;
    }
    if (!fademark) {
        // A veil over the whole tile: the picture and name stay readable,
        // and presses pass through to the tile.
        fademark = new QWidget(this);
        fademark->setObjectName(QStringLiteral("needsnetwork"));
        fademark->setAttribute(Qt::WA_TransparentForMouseEvents);
        fademark->setAttribute(Qt::WA_StyledBackground);
        fademark->setStyleSheet(QStringLiteral("#needsnetwork{background-color: rgba(255, 255, 255, 170);}"));
    }
    fademark->setGeometry(rect());
    fademark->show();
    fademark->raise();
}

void griditem::marknetwork(const QList<griditem *> &tiles, bool offline)
{
    QStringList urls;
    // Online, the url list stays empty, so marksof is asked about nothing and every tile's veil is
    // cleared.
    if (offline) {
        for (const griditem *tile : tiles)
            urls << tile->url;
    }
    const QSet<QString> downloaded = userlibrary::marksof(urls).downloaded;
    for (griditem *tile : tiles)
        tile->setneedsnetwork(offline && isplayable(tile->cat) && !downloaded.contains(tile->url));
}

void griditem::showfallback()
{
    // A game picture and other pictures get their own images. An album without a picture widget
    // styles the tile itself, and other kinds get nothing.
    if (cat == itemkind::game && picture)
        setpicturestyle(picture, QStringLiteral("background-image: url(:res/toolbutton/gameorigin.png);"));
    else if (picture)
        setpicturestyle(picture, QStringLiteral("background-image: url(:res/toolbutton/origin.png);"));
    else if (cat == itemkind::album)
        setpicturestyle(this, QStringLiteral("#griditema{border-image: url(:res/toolbutton/origin.png);}"));
}

void griditem::setimg()
{
    if (!haspicture(cat))
        return;
    if (!isavailable() || pic.isEmpty()) {
        showfallback();
        return;
    }
    const QString file = cachefilename(pic);
    // A picture not yet in the cache shows the fallback until the loader calls setimg again.
    if (!QFile::exists(QStringLiteral("cache/") + file)) {
        showfallback();
        return;
    }
    // Quoted: the cache names are full of '#'.
    const QString source = QStringLiteral("url(\"cache/") + file + QStringLiteral("\")");
    // A loader of a picture already shown changes nothing.
    if (cat == itemkind::album)
        setpicturestyle(this, QStringLiteral("#griditema{border-image: ") + source
                                  + QStringLiteral(";\nbackground-repeat:no-repeat;}"));
    else
        setpicturestyle(picture, QStringLiteral("background-image: ") + source
                                     + QStringLiteral(";\nbackground-repeat:no-repeat;"));
}

QList<griditem *> griditem::neighbours() const
{
    QList<griditem *> tiles;
    // A tile without a parent counts as its own only neighbour.
    if (!parentWidget())
        return {const_cast<griditem *>(this)};
    // Only direct griditem children count, in the parent's child order.
    for (QObject *child : parentWidget()->children()) {
        if (auto *tile = qobject_cast<griditem *>(child))
            tiles.append(tile);
    }
    return tiles;
}

void griditem::mousePressEvent(QMouseEvent *event)
{
    // An unavailable row only reports left and right presses to the host; nothing plays and no
    // menu opens.
    if (!isavailable()) {
        if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
            if (tilehost *host = tilehost::current())
                host->tellunavailable(name);
        }
        return;
    }
    // Checked again at the press: an offline host with no local copy keeps the veil and tells the
    // host.
    if (event->button() == Qt::LeftButton && needsnet) {
        tilehost *host = tilehost::current();
        // Downloaded since it was marked, or the hosts are back: it plays.
        if (host && host->offline() && localcopy::of(url).isEmpty()) {
            host->tellneedsnetwork(name);
            return;
        }
        // The veil is dropped and the press goes on to play.
        setneedsnetwork(false);
    }
    if (event->button() == Qt::LeftButton)
        leftclick();
    else if (event->button() == Qt::RightButton)
        rightclick(event->globalPosition().toPoint());
}

void griditem::activate()
{
    if (!isavailable()) {
        if (tilehost *host = tilehost::current())
            host->tellunavailable(name);
        return;
    }
    leftclick();
}

void griditem::openmenu()
{
    if (!isavailable()) {
        if (tilehost *host = tilehost::current())
            host->tellunavailable(name);
        return;
    }
    rightclick(mapToGlobal(rect().center()));
}

griditem *griditem::neighbourtowards(int key) const
{
    // Only tiles visible within the parent take part, so hidden ones are stepped over.
    QList<griditem *> shown;
    for (griditem *tile : neighbours()) {
        if (tile->isVisibleTo(parentWidget()))
            shown.append(tile);
    }
    const qsizetype at = shown.indexOf(const_cast<griditem *>(this));
    if (at < 0)
        return nullptr;
    // Left and right go through the tiles in reading order, from one row's
    // end to the next row's start.
    if (key == Qt::Key_Left)
        return at > 0 ? shown.at(at - 1) : nullptr;
    if (key == Qt::Key_Right)
        return at + 1 < shown.size() ? shown.at(at + 1) : nullptr;
    // Up and down: the nearest row that way, the nearest tile in it, by the
    // grid's cells (the geometry may not be laid out yet).
    auto *grid = qobject_cast<QGridLayout *>(parentWidget()->layout());
    // Gives the grid cell as (column, row) when the tile is in a grid. For example, from (1,2)
    // with Down, tiles at (0,3), (3,3) and (1,4) have dy 1, 1 and 2, and (0,3) wins with dx 1.
    const auto cell = [grid](const griditem *tile) {
        int row = 0, column = 0, rowspan = 0, columnspan = 0;
        const int index = grid ? grid->indexOf(tile) : -1;
        if (index >= 0) {
            grid->getItemPosition(index, &row, &column, &rowspan, &columnspan);
            return QPoint(column, row);
        }
        return QPoint(tile->geometry().center().x(), tile->geometry().center().y());
    };
    const QPoint here = cell(this);
    griditem *best = nullptr;
    int bestdy = 0;
    int bestdx = 0;
    for (griditem *tile : std::as_const(shown)) {
        const QPoint there = cell(tile);
        const int dy = key == Qt::Key_Down ? there.y() - here.y() : here.y() - there.y();
        if (dy <= 0 || tile == this)
            continue;
        const int dx = std::abs(there.x() - here.x());
        // Ties in dy go to the smaller dx; remaining ties keep the tile met first.
        if (!best || dy < bestdy || (dy == bestdy && dx < bestdx)) {
            best = tile;
            bestdy = dy;
            bestdx = dx;
        }
    }
    return best;
}

void griditem::keyPressEvent(QKeyEvent *event)
{
    // The keypad flag is dropped, so keypad arrows and Enter count as plain keys.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (mods == Qt::NoModifier) {
            if (griditem *next = neighbourtowards(event->key())) {
                next->setFocus(Qt::TabFocusReason);
                // Scrolls the nearest enclosing QScrollArea so the newly focused tile is in view.
                for (QWidget *w = next->parentWidget(); w; w = w->parentWidget()) {
                    if (auto *area = qobject_cast<QScrollArea *>(w)) {
                        area->ensureWidgetVisible(next);
                        break;
                    }
                }
            }
            // At the edge the key stays here, so it does not seek instead.
            event->accept();
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (mods == Qt::NoModifier) {
            activate();
            return;
        }
        break;
    case Qt::Key_Menu:
        openmenu();
        return;
    // Shift+F10 opens the menu like the Menu key.
    case Qt::Key_F10:
        if (mods == Qt::ShiftModifier) {
            openmenu();
            return;
        }
        break;
    default:
        break;
    }
    // Every key not handled above goes to QFrame.
    QFrame::keyPressEvent(event);
}

void griditem::queueneighbours(tilehost *host)
{
    QList<playlistentry> rows;
    int current = -1;
    // current ends on the last sibling with this url; it is -1 if none matches.
    for (griditem *tile : neighbours()) {
        rows.append({tile->name, tile->url});
        if (tile->url == url)
            current = int(rows.size()) - 1;
    }
    host->setplaylist(rows, current);
}

void griditem::report()
{
    sendinstallreport(netpolicy::shared());
}

void griditem::leftclick()
{
    tilehost *host = tilehost::current();
    if (!host)
        return;

    switch (cat) {
    case itemkind::song:
    case itemkind::story: {
        // Only category pages at positions 0 to 5 are cleared for songs and stories, and 10 to 14
        // for games.
        deselectpages(host, 0, 5);
        setselected(true);
        if (host->shownmainpage() == mainpage::categorystack) {
            // The whole category, newest first.
            // A song click queues a song category's list, a story click a story category's.
            const categoryfacts::playlistgroup wanted =
                cat == itemkind::song ? categoryfacts::playlistgroup::songs : categoryfacts::playlistgroup::stories;
            const bool haslist = categoryfacts::groupof(dir) == wanted;
            if (haslist) {
                // The clicked item starts at once; a big category is read
                // off the window's thread and fills in around it.
                host->setplaylist({{name, url}}, 0);
                host->queuecategory(dir, url);
            } else {
                // A category outside the matching group queues nothing, with current -1.
                host->setplaylist({}, -1);
            }
        } else {
            // Off the category stack, the visible siblings form the queue.
            queueneighbours(host);
        }
        report();
        emit playmessage(0);
        break;
    }
    case itemkind::game:
        host->closeplaylistpanel();
        deselectpages(host, 10, 14);
        setselected(true);
        host->setplaylist({{name, url}}, 0);
        report();
        emit playmessage(0);
        break;
    case itemkind::track:
        queueneighbours(host);
        report();
        emit playmessage(0);
        break;
    case itemkind::album:
        emit audiolayer(url, pic);
        break;
    default:
        break;
    }
}

void griditem::rightclick(const QPoint &globalpos)
{
    // Albums and list rows open no menu.
    if (!isplayable(cat))
        return;
    tilehost *host = tilehost::current();

    // A right press on an already selected song or story keeps the multi-selection, so the menu
    // acts on every selected tile; a game is always selected alone.
    if ((cat == itemkind::song || cat == itemkind::story) && !isselected()) {
        for (griditem *tile : neighbours())
            tile->setselected(false);
        setselected(true);
    } else if (cat == itemkind::game) {
        for (griditem *tile : neighbours())
            tile->setselected(false);
        setselected(true);
    }

    // Any previous menu is deleted before the new one is built.
    delete menu;
    menu = new mymenu(this);
    // On the favourites page the entry removes the item; elsewhere it adds it.
    const bool onfavourites = host && host->shownmainpage() == mainpage::collect;
    auto favouriteaction = [&] {
        if (onfavourites)
            menu->addAction(tr("取消收藏"), this, &griditem::statesetc);
        else
            menu->addAction(tr("收藏"), this, &griditem::stateseta);
    };
    switch (cat) {
    case itemkind::song:
    case itemkind::story:
        menu->addAction(tr("播放"), this, &griditem::statesetf);
        menu->addAction(tr("下载"), this, &griditem::statesetb);
        // The whole category, from its page.
        if (host && host->shownmainpage() == mainpage::categorystack)
            menu->addAction(tr("下载全部"), this, &griditem::downloadall);
        menu->addAction(tr("删除下载文件"), this, &griditem::statesetd);
        favouriteaction();
        break;
    case itemkind::game:
        menu->addAction(tr("开始游戏"), this, &griditem::statesetf);
        favouriteaction();
        break;
    case itemkind::track:
        menu->addAction(tr("播放"), this, &griditem::statesetf);
        menu->addAction(tr("取消收藏"), this, &griditem::statesetc);
        break;
    default:
        break;
    }
    // Opened 2 pixels up and left of the given point.
    menu->popup(globalpos - QPoint(2, 2));
}

void griditem::statesetf()
{
    tilehost *host = tilehost::current();
    if (!host)
        return;
    // Only this item is queued and played.
    host->setplaylist({{name, url}}, 0);
    emit playmessage(0);
}

void griditem::statesetb()
{
    tilehost *host = tilehost::current();
    downloadqueue *queue = host ? host->downloads() : nullptr;
    if (!queue)
        return;
    int created = 0;
    // Selected siblings that are not yet downloaded are queued in sibling order.
    for (griditem *tile : neighbours()) {
        if (!tile->isselected() || userlibrary::isdownloaded(tile->url))
            continue;
        // A task that is already queued ends the whole request.
        if (queue->hastask(tile->url))
            return;
        queue->queuetask(tile->item());
        ++created;
    }
    // The downloads page opens and the worker is woken only if something was queued.
    if (created > 0) {
        host->showmainpage(mainpage::down);
        downloadwakeevent.set();
    }
}

void griditem::downloadall()
{
    tilehost *host = tilehost::current();
    downloadqueue *queue = host ? host->downloads() : nullptr;
    if (!queue)
        return;
    // The lambda captures just the category number, not the tile.
    queue->offerall([category = dir] { return catalogue::categoryitems(category); });
}

void griditem::statesetd()
{
    tilehost *host = tilehost::current();
    if (!host)
        return;
    downloadqueue *queue = host->downloads();
    for (griditem *tile : neighbours()) {
        if (!tile->isselected())
            continue;
        // Each selected tile loses its downloaded mark and its queued tasks; the page is refreshed
        // once afterwards.
        if (tile->downmark)
            tile->downmark->hide();
        if (queue)
            queue->droptasks(tile->url);
    }
    host->refreshpage();
}

void griditem::stateseta()
{
    tilehost *host = tilehost::current();
    if (!host)
        return;
    // Adds only off the favourites page and only when not yet collected; the page refreshes either
    // way.
    if (host->shownmainpage() != mainpage::collect && !userlibrary::iscollected(url))
        userlibrary::addcollect(dir, cat, name, point, time, url, pic);
    host->refreshpage();
}

void griditem::statesetc()
{
    tilehost *host = tilehost::current();
    if (!host)
        return;
    // Removes only while the favourites page is shown.
    if (host->shownmainpage() == mainpage::collect)
        userlibrary::removecollect(url);
    host->refreshpage();
}

void griditem::statesete(bool)
{
}

void griditem::statesetg()
{
}

void griditem::on_collect_clicked()
{
    auto *button = qobject_cast<QPushButton *>(collectbutton);
    // Toggles the favourite and sets the icon to the new state; the page refreshes only after a
    // removal on the favourites page.
    if (userlibrary::iscollected(url)) {
        userlibrary::removecollect(url);
        if (button)
            button->setIcon(QIcon(QStringLiteral(":res/panelbutton/mp3collect.png")));
        tilehost *host = tilehost::current();
        if (host && host->shownmainpage() == mainpage::collect)
            host->refreshpage();
    } else {
        userlibrary::addcollect(dir, cat, name, point, time, url, pic);
        if (button)
            button->setIcon(QIcon(QStringLiteral(":res/panelbutton/mp3collect2.png")));
    }
}

void griditem::on_add_clicked()
{
    if (tilehost *host = tilehost::current())
        host->appendtoplaylist(name, url);
}

void griditem::on_pushButton_clicked()
{
    // Hands this tile to whoever connected deleteit; the tile does not remove itself.
    emit deleteit(this);
}
