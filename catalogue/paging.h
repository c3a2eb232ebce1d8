#pragma once

#include "library/itemkind.h"

#include <QList>
#include <QString>

// The arithmetic of category pages, kept apart from the widgets so it can be
// checked on its own.
namespace paging {

constexpr int pagesize = 20;
// At most this many numbered buttons sit between "上一页" and "下一页".
constexpr int maxbuttons = 9;

// Pages needed for `itemcount` items; 0 for an empty category.
int pagecount(int itemcount, int size = pagesize);

// Audio album categories show their first page only, without buttons.
bool isalbumdir(int dir);

// Tiles per grid row: the first page goes by category number, later pages by
// the kind of the category's last row.
int tilesperrow(bool firstpage, int dir, itemkind cat);

// What a button of the page bar stands for: a page number, or one of these.
enum step { previouspage = -1, nextpage = -2 };

// The page a button leads to. The previous and next steps stay inside
// 1..pagecount; an empty category has nowhere to go, so every button keeps
// page 1 there.
int pagetarget(int button, int currentpage, int pagecount);

// Numbers of the numbered buttons once `target` is shown. With more than nine
// pages the nine buttons keep the target in the middle where they can; at the
// ends they show the first or last nine. Otherwise `shown` stays as it is.
QList<int> buttonnumbers(int target, int pagecount, const QList<int> &shown);

} // namespace paging
