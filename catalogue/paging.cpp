/*
 * Plain page arithmetic for the category pages: page counts, tiles per row, where a page-bar
 * button leads, and which numbers the numbered buttons carry.
 */
#include "catalogue/paging.h"

#include "catalogue/categoryfacts.h"


#include <algorithm>

namespace paging {

int pagecount(int itemcount, int size)
{
    if (itemcount <= 0 || size <= 0)
        return 0;
    // Rounds up: 41 items at 20 a page give 2 + 1 = 3 pages.
    return itemcount / size + (itemcount % size ? 1 : 0);
}

bool isalbumdir(int dir)
{
    return categoryfacts::isalbum(dir);
}

int tilesperrow(bool firstpage, int dir, itemkind cat)
{
    if (firstpage)
        return categoryfacts::firstpagetiles(dir);
    // Games and every kind numbered after them take five.
    return storedkind(cat) >= storedkind(itemkind::game) ? 5 : 4;
}

int pagetarget(int button, int currentpage, int pagecount)
{
    const int last = std::max(pagecount, 1);
    if (button == previouspage)
        return std::max(currentpage - 1, 1);
    if (button == nextpage)
        return std::min(currentpage + 1, last);
    if (button < 1)
        return currentpage;
    return std::clamp(button, 1, last);
}

QList<int> buttonnumbers(int target, int pagecount, const QList<int> &shown)
{
    int first = 0;
    // Target 7 of 20 pages gives 3..11. Target 2 gives 1..9, and target 18 gives 12..20. The count
    // always equals shown.size().
    if (target - 4 >= 1 && target + 4 <= pagecount)
        first = target - 4;
    else if (pagecount > maxbuttons)
        first = target < 5 ? 1 : pagecount - (maxbuttons - 1);
    else
        return shown;

    QList<int> numbers;
    for (int i = 0; i < shown.size(); ++i)
        numbers.append(first + i);
    return numbers;
}

} // namespace paging
