#pragma once

#include <QFrame>
#include <QString>

class QListWidget;
class QListWidgetItem;
class QTimer;

namespace Ui {
class mypoplist;
}

// The suggestion popup under the search edit: one name per row. It hides
// itself 5 s after it was made, whatever the user does meanwhile.
class mypoplist : public QFrame
{
    Q_OBJECT

public:
    explicit mypoplist(QWidget *parent = nullptr);
    ~mypoplist() override;

    QListWidget *list() const;
    QTimer *hidetimer() const { return timer; }

signals:
    void sig(const QString &text);

public slots:
    void on_listWidget_itemClicked(QListWidgetItem *item);

private:
    Ui::mypoplist *ui;
    QTimer *timer;
};
