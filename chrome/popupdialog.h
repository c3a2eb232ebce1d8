#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

class QLineEdit;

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

    // Replaces the message. One that does not fit its line wraps, and the
    // dialog grows to hold it.
    void setmessage(const QString &text);
    // A line under the message that the user can select and copy (a folder,
    // an address); an empty text takes it away.
    void setdetail(const QString &text);
    QLineEdit *detail() const { return detailline; }

    Ui::popupdialog *ui;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void arrange();

    QLineEdit *detailline = nullptr;
    // Inside another window, where the keys were before the dialog came.
    QPointer<QWidget> focusbefore;
};

// Tells the user something without waiting for an answer: a new message
// dialog of style 1, or the one in `box` still open, with its message and
// detail replaced, in front. It belongs to the window of `over`, when given,
// and is centred over it.
popupdialog *shownotice(QPointer<popupdialog> &box, const QString &text, const QString &detail = QString(),
                        QWidget *over = nullptr);
