/*
 * Runs the search edit through two workers. textedited replaces the popup and asks the suggestions
 * worker; shownames fills the popup only when its answer is the latest and its text still matches
 * the edit. search hands the text to the page and the results worker, and showresults refills the
 * page only for the latest answer.
 */
#include "pages/searchbar.h"

#include "catalogue/searchworker.h"
#include "pages/mypoplist.h"
#include "pages/uisearch.h"

#include <QLineEdit>
#include <QListWidget>

searchbar::searchbar(QWidget *window, QLineEdit *edit, uisearch *page, QObject *parent)
    : QObject(parent)
    , window(window)
    , edit(edit)
    , page(page)
    , names(new searchworker(searchworker::suggestions, this))
    , results(new searchworker(searchworker::search, this))
{
    connect(names, &searchworker::names, this, &searchbar::shownames);
    connect(results, &searchworker::items, this, &searchbar::showresults);
}

searchbar::~searchbar()
{
    // The popup's parent is the window, not this object, so it is deleted here explicitly.
    delete pop.data();
}

mypoplist *searchbar::popup() const
{
    return pop.data();
}

void searchbar::textedited(const QString &text)
{
    // Every edit throws the old popup away; the QPointer then reads null until a new one is made.
    delete pop.data();
    if (text.isEmpty()) {
        // An empty text cancels the pending suggestion request and leaves no popup.
        names->cancel();
        return;
    }
    pop = new mypoplist(window);
    connect(pop.data(), &mypoplist::sig, this, &searchbar::setedit);
    names->request(text);
}

void searchbar::shownames(quint64 id, const QString &text, const QStringList &found)
{
    // Answers to older keystrokes, or to a text no longer in the edit, are
    // never shown.
    if (id != names->latest() || !pop || text != edit->text())
        return;
    for (const QString &name : found)
        pop->list()->addItem(name);
    const int rows = pop->list()->count();
    if (rows > 0) {
        // Each row is 33 px tall. For example, four rows give a 130 by 132 popup placed 8 px right
        // of and 45 px below the edit's position.
        pop->setGeometry(QRect(edit->pos() + QPoint(8, 45), QSize(130, 33 * rows)));
        pop->show();
        pop->raise();
    }
    edit->setFocus();
    emit suggestionsshown(text, rows);
}

void searchbar::setedit(const QString &name)
{
    // setText does not count as a user edit: no new popup.
    edit->setText(name);
}

void searchbar::search()
{
    const QString text = edit->text();
    if (text.isEmpty())
        return;
    // The page's searchtext is set at request time, before any answer arrives.
    page->searchtext = text;
    results->request(text);
}

void searchbar::showresults(quint64 id, const QString &, bool opened, const searchhits &items)
{
    if (id != results->latest())
        return;
    if (opened) {
        page->clear();
        page->fill(items);
    }
    emit showpage();
}
