#pragma once

#include <QWidget>

// A bar that moves its top-level window when dragged with the left button.
// Frameless windows use it in place of the system title bar.
class promotetitle : public QWidget
{
    Q_OBJECT

public:
    explicit promotetitle(QWidget *parent = nullptr);
    ~promotetitle() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int pressx = 0;
    int pressy = 0;
    bool dragging = false;
};
