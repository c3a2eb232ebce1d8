/*
 * Shows album tracks as painted rows in a wrapping list, laid out left to right in a centred band.
 * rowdelegate paints each row from the model's display, collected and needsnetwork roles. It uses
 * the static collectrect and playrect geometry, which mousePressEvent also uses to tell a press on
 * the favourite button from one elsewhere on the row. Mouse and key input become the rowpressed,
 * collectpressed and menurequested signals instead of a selection.
 */
#include "playback/albumview.h"

#include "playback/albummodel.h"

#include <QIcon>
#include <QLinearGradient>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Half of the gap between two rows, on every side of a row.
constexpr int halfgap = 3;

// Paints a row as the track tile's form laid it out: margins of 9, the name
// filling the row, then the 16 x 16 favourite button, 6 apart, and the play
// mark.
class rowdelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return {albumview::rowwidth, albumview::rowheight};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The pixmaps are loaded once, on the first paint, and shared by every row.
        static const QPixmap plain = QIcon(QStringLiteral(":res/panelbutton/mp3collect.png")).pixmap(16, 16);
        static const QPixmap kept = QIcon(QStringLiteral(":res/panelbutton/mp3collect2.png")).pixmap(16, 16);
        static const QPixmap play(QStringLiteral(":/res/panelbutton/mp3play.png"));

        const QRect row = option.rect;
        painter->save();
        if (index.data(albummodel::needsnetworkrole).toBool())
            painter->setOpacity(0.35);
        // The row the keys are on looks as the one under the pointer.
        if (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus)) {
            QLinearGradient hover(row.topLeft(), row.topRight());
            hover.setColorAt(0, QColor(0xe0, 0xe0, 0xe0));
            hover.setColorAt(1, QColor(0xff, 0xff, 0xff));
            painter->fillRect(row, hover);
        }
        const QRect collect = albumview::collectrect(row);
        // The name runs from the 9 pixel margin to 6 pixels before the favourite button. In a 350
        // wide row at x 0, that is from x 9, 288 pixels wide.
        const QRect name(row.left() + 9, row.top(), collect.left() - 6 - (row.left() + 9), row.height());
        painter->setFont(option.font);
        painter->setPen(QColor(0, 170, 0));
        painter->drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
                          option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, name.width()));
        painter->drawPixmap(collect, index.data(albummodel::collectedrole).toBool() ? kept : plain);
        painter->drawPixmap(albumview::playrect(row), play);
        painter->restore();
    }
};

} // namespace

albumview::albumview(QWidget *parent)
    : QListView(parent)
{
    setItemDelegate(new rowdelegate(this));
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    // Three pixels around each row leave a six pixel gap between rows.
    setSpacing(halfgap);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Reached by Tab; a click leaves the keys where they were.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("专辑曲目"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(rowheight / 2);
    // The hover look follows the pointer.
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
}

QRect albumview::playrect(const QRect &row)
{
    // In a 350 x 50 row at x 0, the mark spans x 325 to 340, leaves 9 pixels to the right edge and
    // starts 17 pixels down. collectrect sits 22 pixels to its left, at x 303.
    return {row.right() - 9 - 16 + 1, row.top() + (row.height() - 16) / 2, 16, 16};
}

QRect albumview::collectrect(const QRect &row)
{
    return playrect(row).translated(-(16 + 6), 0);
}

void albumview::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    if (!index.isValid()) {
        QListView::mousePressEvent(event);
        return;
    }
    // Accepting the press keeps the base class from moving the current row or selecting on a
    // click. Buttons other than left and right are accepted and ignored.
    event->accept();
    if (event->button() == Qt::LeftButton) {
        if (collectrect(visualRect(index)).contains(at))
            emit collectpressed(index.row());
        else
            emit rowpressed(index.row());
    } else if (event->button() == Qt::RightButton) {
        emit menurequested(index.row(), event->globalPosition().toPoint());
    }
}

void albumview::keyPressEvent(QKeyEvent *event)
{
    // The keypad flag is dropped so that the keypad's Enter counts like Return.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    QModelIndex index = currentIndex();
    const bool menukey = event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && mods == Qt::ShiftModifier);
    const bool enter = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mods == Qt::NoModifier;
    if (!menukey && !enter) {
        QListView::keyPressEvent(event);
        return;
    }
    // With no current row yet, Enter and the menu key act on the first row.
    if (!index.isValid() && model() && model()->rowCount() > 0)
        index = model()->index(0, 0);
    if (!index.isValid())
        return;
    event->accept();
    if (enter)
        emit rowpressed(index.row());
    else
        emit menurequested(index.row(), viewport()->mapToGlobal(visualRect(index).center()));
}

void albumview::resizeEvent(QResizeEvent *event)
{
    // The rows keep to a band in the middle; the margins show the view's
    // own background.
    const int bar = verticalScrollBar()->sizeHint().width();
    // Whatever width exceeds the band, the frame and the scroll bar is split into side margins,
    // with the odd pixel on the right: a spare of 263 gives 131 on the left and 132 on the right.
    const int spare = std::max(0, width() - 2 * frameWidth() - bar - bandwidth);
    setViewportMargins(spare / 2, 0, spare - spare / 2, 0);
    QListView::resizeEvent(event);
}
