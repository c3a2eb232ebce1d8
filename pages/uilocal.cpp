/*
 * Offline page with a header label above a uisearch grid of the library's finished downloads.
 * refill reads the list again, picks the header text by whether it is empty, and replaces the
 * grid's contents.
 */
#include "pages/uilocal.h"

#include "library/userlibrary.h"
#include "pages/uisearch.h"

#include <QLabel>
#include <QVBoxLayout>

uilocal::uilocal(QWidget *parent)
    : QWidget(parent)
    , line(new QLabel)
    , grid(new uisearch)
{
    setObjectName(QStringLiteral("localsoft"));
    // A plain QWidget paints a stylesheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    // The selector names this widget's object name, so the white background stays on this widget
    // and not its children.
    setStyleSheet(QStringLiteral("#localsoft{background:#ffffff;} QLabel{color:#1f358a;}"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    line->setObjectName(QStringLiteral("localsoftheader"));
    line->setContentsMargins(16, 10, 16, 6);
    layout->addWidget(line);
    // A stretch of 1 gives the grid all the height the header leaves.
    layout->addWidget(grid, 1);
}

void uilocal::refill()
{
    const QList<ContentItem> records = userlibrary::listdownloads();
    line->setText(records.isEmpty() ? QStringLiteral("网络连接不上，还没有下载的内容。")
                                    : QStringLiteral("网络连接不上，下载的内容可以播放："));
    // Clearing first keeps repeated refills from piling up entries.
    grid->clear();
    grid->fill(records);
}
