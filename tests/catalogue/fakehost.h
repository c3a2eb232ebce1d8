/*
 * Stands in for the main window in catalogue tests, recording each request a tile makes in public
 * fields that tests read back afterwards. fakehost registers itself with setcurrent on
 * construction and clears the registration on destruction. Its playlist is a QListWidget whose
 * rows carry each entry's key in whatsThis. queuecategory fills that list from the playlists map,
 * imitating the main window's answer once a category has been read. downloads hands out the
 * fakequeue only while withqueue is set; the fakequeue records queued urls, dropped urls and the
 * size of each offer.
 */
#pragma once

#include "catalogue/griditemarea.h"
#include "catalogue/tilehost.h"

#include <QListWidget>
#include <QMap>
#include <QStringList>

// Records what tiles ask of the main window.
class fakequeue : public downloadqueue
{
public:
    QStringList tasks;
    QStringList dropped;

    bool hastask(const QString &url) const override { return tasks.contains(url); }
    void queuetask(const ContentItem &item) override { tasks.append(item.url); }
    void droptasks(const QString &url) override { dropped.append(url); }
    // "下载全部" reads on the caller's thread here.
    void offerall(std::function<std::optional<QList<ContentItem>>()> read) override
    {
        const std::optional<QList<ContentItem>> items = read();
        // Appends the number of items read, or -1 when read gave no list, so a test can tell a
        // read that failed from one that found nothing (0).
        offers.append(items ? int(items->size()) : -1);
    }
    // One entry per offerall call, in call order.
    QList<int> offers;
};

class fakehost : public tilehost
{
public:
    fakehost() { setcurrent(this); }
    ~fakehost() override { setcurrent(nullptr); }

    // Row text is the entry name and whatsThis is its key, as appendtoplaylist builds them.
    QListWidget list;
    mainpage shownpage = mainpage::categorystack;
    QMap<int, QList<playlistentry>> playlists;
    QList<griditemarea *> pages;
    griditemarea *shown = nullptr;
    QMap<QString, int> keys;
    fakequeue queue;
    // Off by default, so downloads returns null unless a test opts in.
    bool withqueue = false;
    QList<int> adplays;
    QList<int> plays;
    QStringList albums;
    int refreshes = 0;
    int showpages = 0;
    int panelcloses = 0;
    // The dir of each queuecategory call that actually filled the list.
    QList<int> queued;
    QStringList unavailable;
    bool hostsdown = false;
    QStringList needsnetwork;

    // The playlist as a plain list widget, so tests read rows, keys and the
    // current row directly.
    void setplaylist(const QList<playlistentry> &rows, int current) override
    {
        list.clear();
        for (const playlistentry &entry : rows)
            appendtoplaylist(entry.first, entry.second);
        list.setCurrentRow(current);
    }
    void appendtoplaylist(const QString &name, const QString &key) override
    {
        auto *row = new QListWidgetItem(name, &list);
        row->setWhatsThis(key);
    }
    bool offline() const override { return hostsdown; }
    void tellneedsnetwork(const QString &name) override { needsnetwork << name; }
    mainpage shownmainpage() const override { return shownpage; }
    void showmainpage(mainpage page) override { shownpage = page; }
    // Fills in at once, as the main window does once the category is read.
    void queuecategory(int dir, const QString &url) override
    {
        const QList<playlistentry> entries = playlists.value(dir);
        // Fills only when the list holds exactly one row whose key is url. In any other state
        // (already filled, or another category shown) the list is left as it is and dir is not
        // added to queued.
        if (list.count() != 1 || list.item(0)->whatsThis() != url)
            return;
        list.clear();
        // Ends on the last entry whose key equals url; if none matches it stays -1, which clears
        // the current row.
        int current = -1;
        for (const playlistentry &entry : entries) {
            appendtoplaylist(entry.first, entry.second);
            if (entry.second == url)
                current = list.count() - 1;
        }
        list.setCurrentRow(current);
        queued.append(dir);
    }
    QList<griditemarea *> categorypages() const override { return pages; }
    griditemarea *currentcategorypage() const override { return shown; }
    int pageindexof(const QString &key) const override { return keys.value(key, -1); }
    // The index is ignored: only the page held in shown is refreshed, with true passed to
    // refreshtiles.
    void showpage(int) override
    {
        ++showpages;
        if (shown)
            shown->refreshtiles(true);
    }
    void refreshpage() override { ++refreshes; }
    void adplay(int row) override { adplays.append(row); }
    void play(int row) override { plays.append(row); }
    void gotoaudiolayer(const QString &items, const QString &image) override { albums << items << image; }
    void closeplaylistpanel() override { ++panelcloses; }
    void tellunavailable(const QString &name) override { unavailable.append(name); }
    // Null while withqueue is false, so tests can cover a window without a download queue.
    downloadqueue *downloads() override { return withqueue ? &queue : nullptr; }
};
