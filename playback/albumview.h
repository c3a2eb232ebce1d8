#pragma once

#include <QListView>

class QMouseEvent;
class QResizeEvent;

// The album page's track list: rows of 350 x 50, two to a line, in a band
// 720 pixels wide across the middle of the page. Each row is painted as the
// track tiles looked (name in green, favourite button, play mark, a grey
// gradient under the pointer); no row is a widget of its own, so an album of
// any length costs a model row per track.
class albumview : public QListView
{
    Q_OBJECT

public:
    explicit albumview(QWidget *parent = nullptr);

    static constexpr int rowwidth = 350;
    static constexpr int rowheight = 50;
    static constexpr int bandwidth = 720;

    // Where a row drawn in `row` shows its favourite button and play mark.
    static QRect collectrect(const QRect &row);
    static QRect playrect(const QRect &row);

signals:
    // A left press on row `row`, on its favourite button or elsewhere.
    void rowpressed(int row);
    void collectpressed(int row);
    // A right press on row `row`.
    void menurequested(int row, const QPoint &globalpos);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    // The arrows move the current row; Enter plays it, the menu key opens
    // its menu.
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};
