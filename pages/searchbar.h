#pragma once

#include "catalogue/searchworker.h"
#include "library/contentitem.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QLineEdit;
class mypoplist;
class searchworker;
class uisearch;

// The tool bar's search: suggestions while the user types and the search
// itself. Both statements run on workers of their own; a newer keystroke or
// search supersedes an older one, and only the answer to the text now asked
// for is ever shown.
class searchbar : public QObject
{
    Q_OBJECT

public:
    // `window` holds the popup; `page` shows the results.
    searchbar(QWidget *window, QLineEdit *edit, uisearch *page, QObject *parent = nullptr);
    ~searchbar() override;

    // A user edit: a new popup for `text`, or none for an empty text.
    void textedited(const QString &text);
    // Enter or the button: searches the edit's text, unless it is empty.
    void search();
    // A chosen suggestion: fills the edit without new suggestions.
    void setedit(const QString &name);

    mypoplist *popup() const;
    searchworker *suggester() const { return names; }
    searchworker *searcher() const { return results; }

signals:
    // The results (or, with no catalogue, the previous ones) are to be shown.
    void showpage();
    // The popup for `text` got its rows (shown when there is at least one).
    void suggestionsshown(const QString &text, int rows);

private:
    void shownames(quint64 id, const QString &text, const QStringList &found);
    void showresults(quint64 id, const QString &text, bool opened, const searchhits &items);

    QWidget *window;
    QLineEdit *edit;
    uisearch *page;
    QPointer<mypoplist> pop;
    searchworker *names;
    searchworker *results;
};
