#pragma once

#include <QDialog>

namespace Ui {
class dialogcloseset;
}

// The question the first close or quit asks: what shall the close button do
// from now on. Both answers, cancelling included, store "quitmode".
class dialogcloseset : public QDialog
{
    Q_OBJECT

public:
    explicit dialogcloseset(QWidget *parent = nullptr);
    ~dialogcloseset() override;

    Ui::dialogcloseset *ui;

public slots:
    // Stores the choice: hide when the minimise button is checked.
    void myaccept();
    // Cancelling chooses hiding for later closes.
    void myreject();

    // Escape rejects too and must record the same choice.
    void reject() override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
