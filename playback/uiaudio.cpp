#include "playback/uiaudio.h"
#include "ui_uiaudio.h"

#include "catalogue/catalogue.h"
#include "catalogue/griditem.h"
#include "library/userlibrary.h"

#include <QIcon>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>

namespace {

const QString hoverstyle = QStringLiteral(
    "#mp3item:hover{background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 #e0e0e0,stop:1 #ffffff);}");

} // namespace

uiaudio::uiaudio(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::uiaudio)
{
    ui->setupUi(this);
    // Designer cannot align a layout; without it a short album floats in the middle.
    ui->gridLayout->setAlignment(Qt::AlignTop);
}

uiaudio::~uiaudio()
{
    delete ui;
}

void uiaudio::showalbum(const QString &items, const QString &image)
{
    itemstext = items;
    imagekey = image;
    rebuild();
}

void uiaudio::rebuild()
{
    const albuminfo album = catalogue::findalbum(imagekey);
    const auto rows = catalogue::albumitems(catalogue::albumidlist(itemstext));
    // Without a catalogue the previous album stays rather than a blank page.
    if (!rows)
        return;

    albumurls.clear();
    for (griditem *tile : std::as_const(albumtiles)) {
        ui->gridLayout->removeWidget(tile);
        delete tile;
    }
    albumtiles.clear();

    int row = 0;
    int column = 0;
    for (const ContentItem &item : *rows) {
        albumurls.append(item.url);
        auto *tile = new griditem(item, ui->scrollAreaWidgetContents);
        tile->setStyleSheet(tile->styleSheet() + hoverstyle);
        // The tile's own dir is the track's; the album's travels alongside.
        tile->setProperty("albumdir", album.dir);
        tile->setProperty("albumname", album.name);
        connect(tile, &griditem::playmessage, this, &uiaudio::playmessage);
        albumtiles.append(tile);
        ui->gridLayout->addWidget(tile, row, column);
        if (auto *button = qobject_cast<QPushButton *>(tile->collectbutton)) {
            button->setIcon(QIcon(userlibrary::iscollected(item.url)
                                      ? QStringLiteral(":res/panelbutton/mp3collect2.png")
                                      : QStringLiteral(":res/panelbutton/mp3collect.png")));
        }
        if (++column == 2) {
            column = 0;
            ++row;
        }
    }
}

void uiaudio::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
