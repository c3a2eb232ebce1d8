/*
 * Shows names in the ui's list widget and passes a clicked row's text out through sig. A
 * single-shot timer hides the frame.
 */
#include "pages/mypoplist.h"
#include "ui_mypoplist.h"

#include <QListWidgetItem>
#include <QTimer>

mypoplist::mypoplist(QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::mypoplist)
    , timer(new QTimer(this))
{
    ui->setupUi(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &QWidget::hide);
    // The timer starts here, not on show, so the countdown runs from construction.
    timer->start(5000);
}

mypoplist::~mypoplist()
{
    delete ui;
}

QListWidget *mypoplist::list() const
{
    return ui->listWidget;
}

void mypoplist::on_listWidget_itemClicked(QListWidgetItem *item)
{
    // A null item is ignored.
    if (item)
        emit sig(item->text());
}
