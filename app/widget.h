#pragma once

#include "catalogue/catalogue.h"

#include <QMap>
#include <QString>
#include <QWidget>

class QPushButton;
class threadmanager;
class threadslider;

QT_BEGIN_NAMESPACE
namespace Ui { class Widget; }
QT_END_NAMESPACE

// The program's one main window: frameless, with its own title and tool bars,
// the category list on the left and the page stack on the right.
class Widget : public QWidget
{
    Q_OBJECT

public:
    explicit Widget(QWidget *parent = nullptr);
    ~Widget() override;

    Ui::Widget *ui;

    // Category key -> the list entry that carries the selection look: the
    // group-head buttons for the four groups, the head widgets otherwise.
    QMap<QString, QWidget *> categorymap;
    // Tool key -> tool button.
    QMap<QString, QPushButton *> toolmap;

    // What the catalogue built at start-up: page keys, the category pages'
    // rows and the category play lists, until the category pages hold them.
    cataloguestate catalogue;
    QMap<QString, int> &pagemap = catalogue.pagemap;

    threadslider *sliderthread = nullptr;
    threadmanager *managerthread = nullptr;

    void clearcategorymarks();
    void resettoolbuttons();

    // Plays a local SWF file as the only playlist entry (a file given on the
    // command line or handed over by a later launch).
    void playlocalfile(const QString &path);
    // A later launch handed over its argument: come to the front and play it.
    void receivehandoff(const QByteArray &argument);

signals:
    // The player page takes a local file from here.
    void localfilerequested(const QString &path);

protected:
    void paintEvent(QPaintEvent *event) override;

public slots:
    void on_yinyue_clicked();
    void on_gushi_clicked();
    void on_youxi_clicked();
    void on_min_clicked();
    void on_max_clicked();
    void on_yinpin_clicked();
    void startupupdate();

private:
    static QString toolstyle(const QString &toolkey, bool selected);
    void opengroup(QWidget *group);

    QSize masksize;
};

// The one main window, set while it is being built.
extern Widget *mainwindow;
