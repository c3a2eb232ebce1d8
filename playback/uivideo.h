#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class QListWidget;
class QMenu;
class browserview;
class flashcontrol;

namespace Ui {
class uivideo;
}

// The player page: the Flash control (with the loading page behind it), the
// playlist shared by Flash and audio items, and the control panel.
class uivideo : public QWidget
{
    Q_OBJECT

public:
    explicit uivideo(QWidget *parent = nullptr);
    ~uivideo() override;

    Ui::uivideo *ui;

    // The form's parts the main window works with.
    QListWidget *playlistwidget() const;
    QFrame *playlistframe() const;
    QFrame *controlpanel() const;

    flashcontrol *flash = nullptr;
    browserview *loadingview = nullptr;
    int playmode = 3;
    QMenu *modemenu = nullptr;
    QMenu *listmenu = nullptr;
    QLabel *countdownlabel = nullptr;
    QLabel *nowplaying = nullptr;

public slots:
    // Opens or closes the playlist panel; only from fully open or closed.
    void on_playlistbutton_clicked();
    void on_close_clicked();
};
