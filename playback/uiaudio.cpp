/*
 * Runs the album page. showalbum reads an album's rows off the GUI thread, and showcontent loads
 * them into the model with their favourite marks. The view's row presses, favourite toggles and
 * menu requests come back here as slots. The offline flag and the shown track urls decide which
 * rows are marked as needing the network, and playrow skips those rows when it builds the playlist
 * it hands to the current tile host.
 */
#include "playback/uiaudio.h"
#include "ui_uiaudio.h"

#include "catalogue/mymenu.h"
#include "catalogue/tilehost.h"
#include "library/userlibrary.h"
#include "net/netpolicy.h"
#include "platform/offthread.h"
#include "playback/albummodel.h"
#include "playback/albumview.h"
#include "report/installmarker.h"

#include <QPainter>
#include <QStyleOption>

uiaudio::uiaudio(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::uiaudio)
    , model(new albummodel(this))
{
    ui->setupUi(this);
    // The white content area the rows lie on.
    ui->scrollArea->viewport()->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    ui->scrollArea->setModel(model);
    connect(ui->scrollArea, &albumview::rowpressed, this, &uiaudio::playrow);
    connect(ui->scrollArea, &albumview::collectpressed, this, &uiaudio::togglecollect);
    connect(ui->scrollArea, &albumview::menurequested, this, &uiaudio::openmenu);
}

uiaudio::~uiaudio()
{
    delete menu;
    delete ui;
}

albummodel *uiaudio::rows() const
{
    return model;
}

albumview *uiaudio::view() const
{
    return ui->scrollArea;
}

void uiaudio::showalbum(const QString &items, const QString &image)
{
    itemstext = items;
    imagekey = image;
    // The read gets copies of the texts; what it brings back is dropped with
    // the page, or when a newer album is asked for meanwhile (an older read
    // not yet begun never runs).
    reading.drop();
    reading = offthread::run(
        this, [items, image] { return readalbum(items, image); },
        [this](const albumcontent &content) { showcontent(content); });
}

void uiaudio::showcontent(const albumcontent &content)
{
    // Without a catalogue the previous album stays rather than a blank page.
    if (content.opened) {
        // Its actions hold copies of rows from the previous album.
        delete menu;
        menu = nullptr;
        album = content.album;
        albumurls.clear();
        albumurls.reserve(content.rows.size());
        for (const ContentItem &item : content.rows)
            albumurls.append(item.url);
        // One look-up for the favourite marks of the whole album.
        model->replace(content.rows, userlibrary::marksof(albumurls).collected);
        // Run again because the new album's urls replace the set the model held.
        marknetwork();
        ui->scrollArea->scrollToTop();
    }
    // Emitted whether or not the read opened, so a caller waiting on it always hears back.
    emit albumshown();
}

void uiaudio::setoffline(bool offline)
{
    hostsdown = offline;
    marknetwork();
}

void uiaudio::marknetwork()
{
    QSet<QString> unreachable;
    // Online, the set stays empty, so no row is marked.
    if (hostsdown) {
        const QSet<QString> downloaded = userlibrary::marksof(albumurls).downloaded;
        // Example: with urls a, b and c where only b is downloaded, a and c are marked.
        for (const QString &url : std::as_const(albumurls)) {
            if (!downloaded.contains(url))
                unreachable.insert(url);
        }
    }
    model->setneedsnetwork(std::move(unreachable));
}

void uiaudio::playrow(int row)
{
    tilehost *host = tilehost::current();
    if (!host || row < 0 || row >= model->rowCount())
        return;
    const QString clicked = model->item(row).url;
    // The pressed row itself needs the network, so the user only gets a notice and the playlist is
    // left unchanged.
    if (hostsdown && model->needsnetwork(row)) {
        host->tellneedsnetwork(model->item(row).name);
        return;
    }
    QList<playlistentry> entries;
    entries.reserve(model->rowCount());
    int current = -1;
    for (int i = 0; i < model->rowCount(); ++i) {
        const ContentItem &item = model->item(i);
        // Offline, the album is what of it this machine holds.
        if (hostsdown && model->needsnetwork(i))
            continue;
        entries.append({item.name, item.url});
        // The last row of the clicked url, as the tiles did.
        if (item.url == clicked)
            current = int(entries.size()) - 1;
    }
    host->setplaylist(entries, current);
    sendinstallreport(netpolicy::shared());
    emit playmessage(0);
}

void uiaudio::togglecollect(int row)
{
    if (row < 0 || row >= model->rowCount())
        return;
    const ContentItem item = model->item(row);
    if (userlibrary::iscollected(item.url)) {
        userlibrary::removecollect(item.url);
        model->setcollected(item.url, false);
        tilehost *host = tilehost::current();
        // The collect page is refreshed only while it is on show, so that it drops the removed
        // track.
        if (host && host->shownmainpage() == mainpage::collect)
            host->refreshpage();
    } else if (userlibrary::addcollect(item.dir, item.cat, item.name, item.point, item.time, item.url, item.pic)) {
        model->setcollected(item.url, true);
    }
}

void uiaudio::openmenu(int row, const QPoint &globalpos)
{
    if (row < 0 || row >= model->rowCount())
        return;
    // Copied into the actions so they act on this track even if the rows are replaced before a
    // choice is made.
    const ContentItem item = model->item(row);
    // One menu at a time: the previous one is deleted before the new one is built.
    delete menu;
    menu = new mymenu(this);
    menu->addAction(tr("播放"), this, [this, item] {
        if (tilehost *host = tilehost::current()) {
            host->setplaylist({{item.name, item.url}}, 0);
            emit playmessage(0);
        }
    });
    menu->addAction(tr("取消收藏"), this, [this, item] {
        if (userlibrary::iscollected(item.url) && userlibrary::removecollect(item.url))
            model->setcollected(item.url, false);
    });
    menu->addAction(tr("下载全部"), this, &uiaudio::downloadall);
    menu->popup(globalpos - QPoint(2, 2));
}

void uiaudio::downloadall()
{
    tilehost *host = tilehost::current();
    downloadqueue *queue = host ? host->downloads() : nullptr;
    if (!queue)
        return;
    QList<ContentItem> tracks;
    tracks.reserve(model->rowCount());
    for (int i = 0; i < model->rowCount(); ++i)
        tracks.append(model->item(i));
    // The track list is copied into the callback, so it stays valid whenever the queue calls it.
    queue->offerall([tracks] { return std::optional<QList<ContentItem>>(tracks); });
}

void uiaudio::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
