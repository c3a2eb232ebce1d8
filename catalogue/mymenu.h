#pragma once

#include <QMenu>

// The tiles' context menu: it goes away as soon as the pointer leaves it.
class mymenu : public QMenu
{
    Q_OBJECT

public:
    explicit mymenu(QWidget *parent = nullptr);
    ~mymenu() override;

protected:
    void leaveEvent(QEvent *event) override;
};
