#pragma once

#include "app/settingsstore.h"

#include <QDialog>
#include <QList>
#include <QString>

class QPushButton;

namespace Ui {
class setuppage;
}

// The settings dialog: three sections (general, network, about), filled from
// the store by loadsetting() and written back, with the system's start and
// SWF settings, only when confirmed. Cancelling changes nothing.
class setuppage : public QDialog
{
    Q_OBJECT

public:
    explicit setuppage(QWidget *parent = nullptr);
    ~setuppage() override;

    Ui::setuppage *ui;
    // The section buttons a, b, c, and the keys' section after them.
    QList<QPushButton *> buttons;
    QPushButton *keysbutton = nullptr;

    // The program the autostart and SWF entries start; the running one unless
    // set.
    void setprogram(const QString &path) { program = path; }
    // What the form holds now, as the store would take it.
    storedsettings formvalues() const;
    // The rest section can be changed: no parent's PIN is set, or the
    // current one was typed into `oldpin`.
    bool restunlocked() const { return restopen; }

public slots:
    void on_a_clicked();
    void on_b_clicked();
    void on_c_clicked();
    void on_rest_clicked();
    void on_oldpin_textEdited(const QString &text);
    void confirm();
    void loadsetting();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showsection(int index);
    void setrestopen(bool open);
    // The "快捷键" section: the main window's keys as a table.
    void addkeyssection();

    QString program;
    QString storedpin;
    // Until loadsetting() has seen the stored PIN, nothing of it is written.
    bool restopen = false;
};
