#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

class QPushButton;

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

    void clearcategorymarks();
    void resettoolbuttons();

protected:
    void paintEvent(QPaintEvent *event) override;

public slots:
    void on_yinyue_clicked();
    void on_gushi_clicked();
    void on_youxi_clicked();
    void on_min_clicked();
    void on_max_clicked();
    void on_yinpin_clicked();

private:
    static QString toolstyle(const QString &toolkey, bool selected);
    void opengroup(QWidget *group);

    QSize masksize;
};
