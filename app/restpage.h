#pragma once

#include "library/restcounter.h"

#include <QPointer>
#include <QWidget>

namespace Ui {
class restpage;
}

// What covers the window while the child rests: a picture, the reason, a
// countdown and the parent's PIN. It lies over everything below the title
// bar (over the whole window in full screen) and follows the window's size;
// it plays and decides nothing, the rest keeper does.
class restpage : public QWidget
{
    Q_OBJECT

public:
    // A child of `window`, kept below `titlebar` while that shows.
    restpage(QWidget *window, QWidget *titlebar);
    ~restpage() override;

    Ui::restpage *ui;

    // Shows the page for `kind` with `secondsleft` to go; without a PIN set
    // the page says it cannot be ended early.
    void showlock(restcounter::lock kind, qint64 secondsleft, bool pinset);
    void setleft(qint64 secondsleft);
    restcounter::lock kind() const { return shown; }
    // Whether the PIN can end it, as last shown.
    bool pinshown() const { return withpin; }

    static QString resttext();
    static QString daytext();
    static QString countdowntext(restcounter::lock kind, qint64 secondsleft);

public slots:
    // The PIN given was not the parent's; after several in a row the PIN
    // is not taken for `waitseconds`, so guessing takes hours, not minutes.
    void wrongpin(int waitseconds = 0);

signals:
    // The parent's PIN, to end the lock (`more` false) or to add 15 minutes.
    void pinentered(const QString &pin, bool more);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void fit();
    void give(bool more);
    void setpinenabled(bool enabled);

    QWidget *window;
    QPointer<QWidget> titlebar;
    restcounter::lock shown = restcounter::lock::none;
    bool withpin = false;
};
