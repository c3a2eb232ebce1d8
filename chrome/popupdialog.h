#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class popupdialog;
}

// The program's one message dialog. Style 1 offers only "确定"; any other
// style adds "取消". Confirming accepts; cancelling or closing rejects.
class popupdialog : public QDialog
{
    Q_OBJECT

public:
    explicit popupdialog(const QString &text, int style = 1, QWidget *parent = nullptr);
    ~popupdialog() override;

    Ui::popupdialog *ui;

protected:
    void paintEvent(QPaintEvent *event) override;
};
