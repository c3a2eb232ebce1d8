#include "app/keycontrol.h"

#include "app/widget.h"
#include "catalogue/griditem.h"
#include "playback/uivideo.h"
#include "web/browserview.h"
#include "web/flashcontrol.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextEdit>
#include <QWebEngineView>

namespace {

constexpr int seekseconds = 5;
constexpr int volumestep = 10;

template <typename T>
T *enclosing(QWidget *w, QWidget *top)
{
    for (; w && w != top; w = w->parentWidget()) {
        if (auto *found = qobject_cast<T *>(w))
            return found;
    }
    return nullptr;
}

// Actions that toggle or act once: a held key does not repeat them.
bool once(keyaction action)
{
    switch (action) {
    case keyaction::seekback:
    case keyaction::seekforward:
    case keyaction::volumeup:
    case keyaction::volumedown:
        return false;
    default:
        return true;
    }
}

} // namespace

keycontrol::keycontrol(Widget *window)
    : QObject(window)
    , window(window)
{
    qApp->installEventFilter(this);
    // The page stack hands the keys of a page that goes to the next page's
    // first control: on the player that would be the playlist's close
    // button, and Space would close the list instead of pausing. The page
    // itself takes them there.
    // Keys that were on a control hidden with its page (a tile played with
    // Enter) go to the window rather than nowhere.
    connect(window->mainpages(), &QStackedWidget::currentChanged, this, [this] {
        QMetaObject::invokeMethod(this, [this] {
            uivideo *video = this->window->playerpage();
            QWidget *focus = this->window->focusWidget();
            if (focus && !focus->isVisible())
                focus = nullptr;
            const bool onplayer = this->window->shownmainpage() == mainpage::video;
            if (onplayer && (!focus || video->isAncestorOf(focus)))
                video->setFocus(Qt::OtherFocusReason);
            else if (!focus)
                this->window->setFocus(Qt::OtherFocusReason);
        }, Qt::QueuedConnection);
    });
}

keycontrol::~keycontrol()
{
    qApp->removeEventFilter(this);
}

keycontext keycontrol::contextof(QWidget *target) const
{
    keycontext context;
    context.fullscreen = window->isfullscreenmode();
    if (!target)
        return context;
    uivideo *video = window->playerpage();
    context.onplayer = target == video || video->isAncestorOf(target);
    if (qobject_cast<QLineEdit *>(target) || qobject_cast<QAbstractSpinBox *>(target)
        || qobject_cast<QTextEdit *>(target) || qobject_cast<QPlainTextEdit *>(target)) {
        context.focus = keyfocus::text;
    } else if (target == video->flash() || video->flash()->isAncestorOf(target)) {
        // A movie that plays keeps its keys; a paused one takes Space to go on.
        context.focus = video->flash()->isplaying() ? keyfocus::game : keyfocus::general;
    } else if (enclosing<griditem>(target, window) || qobject_cast<QAbstractItemView *>(target)
               || qobject_cast<QAbstractSlider *>(target)) {
        context.focus = keyfocus::arrows;
    } else if (qobject_cast<QAbstractButton *>(target)) {
        context.focus = keyfocus::button;
    }
    return context;
}

bool keycontrol::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto *receiver = static_cast<QWidget *>(watched);
    if (receiver->window() != window)
        return false;
    // A key a control did not take travels on to its parents: it is still
    // the focused control's key.
    QWidget *target = receiver;
    QWidget *focus = QApplication::focusWidget();
    if (focus && focus != receiver && receiver->isAncestorOf(focus))
        target = focus;
    auto *key = static_cast<QKeyEvent *>(event);
    const keyaction action = keymap::action(key->key(), key->modifiers(), contextof(target));
    if (action == keyaction::none)
        return false;
    if (!key->isAutoRepeat() || !once(action)) {
        run(action, target);
        emit acted(action);
    }
    return true;
}

void keycontrol::run(keyaction action, QWidget *target)
{
    uivideo *video = window->playerpage();
    switch (action) {
    case keyaction::none:
        break;
    case keyaction::playpause:
        video->togglepause();
        break;
    case keyaction::seekback:
        video->seekby(-seekseconds);
        break;
    case keyaction::seekforward:
        video->seekby(seekseconds);
        break;
    case keyaction::volumeup:
        video->stepvolume(volumestep);
        break;
    case keyaction::volumedown:
        video->stepvolume(-volumestep);
        break;
    case keyaction::previous:
        // Off for a game, as its button is.
        if (auto *button = video->findChild<QAbstractButton *>(QStringLiteral("previous")); button && button->isEnabled())
            video->on_previous_clicked();
        break;
    case keyaction::next:
        if (auto *button = video->findChild<QAbstractButton *>(QStringLiteral("next")); button && button->isEnabled())
            video->on_next_clicked();
        break;
    case keyaction::fullscreen:
        // Full screen is the player's: F11 elsewhere brings the player.
        if (!window->isfullscreenmode() && window->shownmainpage() != mainpage::video)
            window->on_toolplay_clicked();
        window->switchfullscreen();
        video->setFocus(Qt::OtherFocusReason);
        break;
    case keyaction::leavefullscreen:
    case keyaction::playerescape:
        window->switchfullscreen();
        video->setFocus(Qt::OtherFocusReason);
        break;
    case keyaction::leavegame: {
        // Out of the movie, onto the first control that works.
        for (const char *name : {"play", "fullscreen"}) {
            auto *button = video->findChild<QWidget *>(QLatin1String(name));
            if (button && button->isEnabled() && button->isVisible()) {
                button->setFocus(Qt::TabFocusReason);
                return;
            }
        }
        video->setFocus(Qt::OtherFocusReason);
        break;
    }
    case keyaction::search:
        if (window->isfullscreenmode())
            window->switchfullscreen();
        window->searchfield()->setFocus(Qt::ShortcutFocusReason);
        window->searchfield()->selectAll();
        break;
    case keyaction::download:
        downloadselected(target);
        break;
    case keyaction::quit:
        window->quit();
        break;
    case keyaction::pressbutton:
        if (auto *button = qobject_cast<QAbstractButton *>(target); button && button->isEnabled())
            button->click();
        break;
    case keyaction::focusnext:
    case keyaction::focusprevious:
        movefocus(target, action == keyaction::focusnext);
        break;
    }
}

namespace {

void collectstops(QWidget *w, QWidget *flashview, QList<QWidget *> *out)
{
    if (w->isHidden() || !w->isEnabled())
        return;
    if (w == flashview) {
        out->append(w);
        return;
    }
    // Other web pages keep Tab for themselves.
    if (qobject_cast<QWebEngineView *>(w))
        return;
    const bool container = qobject_cast<QScrollArea *>(w) != nullptr;
    if (!container && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
        out->append(w);
    for (QObject *child : w->children()) {
        if (child->isWidgetType() && !static_cast<QWidget *>(child)->isWindow())
            collectstops(static_cast<QWidget *>(child), flashview, out);
    }
}

} // namespace

QList<QWidget *> keycontrol::taborder() const
{
    uivideo *video = window->playerpage();
    QWidget *flashview = video->flash()->findChild<QWebEngineView *>();
    QList<QWidget *> stops;
    for (const char *part : {"tool", "listcontrol"})
        collectstops(window->findChild<QWidget *>(QLatin1String(part)), flashview, &stops);
    if (QWidget *page = window->mainpages()->currentWidget())
        collectstops(page, flashview, &stops);
    for (const char *part : {"foot", "title"})
        collectstops(window->findChild<QWidget *>(QLatin1String(part)), flashview, &stops);
    return stops;
}

void keycontrol::movefocus(QWidget *from, bool forward)
{
    const QList<QWidget *> stops = taborder();
    if (stops.isEmpty())
        return;
    // The focus inside a stop (the movie's view, a spin box's edit) counts
    // as that stop.
    qsizetype at = -1;
    for (qsizetype i = 0; i < stops.size() && from; ++i) {
        if (stops.at(i) == from || stops.at(i)->isAncestorOf(from)) {
            at = i;
            break;
        }
    }
    qsizetype next;
    if (at < 0)
        next = forward ? 0 : stops.size() - 1;
    else
        next = (at + (forward ? 1 : stops.size() - 1)) % stops.size();
    QWidget *stop = stops.at(next);
    stop->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    for (QWidget *w = stop->parentWidget(); w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(w)) {
            area->ensureWidgetVisible(stop);
            break;
        }
    }
}

void keycontrol::downloadselected(QWidget *target)
{
    // The focused tile, else the tiles selected on the page shown.
    griditem *tile = enclosing<griditem>(target, window);
    if (tile) {
        if (!tile->isselected()) {
            for (griditem *other : tile->neighbours())
                other->setselected(false);
            tile->setselected(true);
        }
    } else if (QWidget *page = window->mainpages()->currentWidget()) {
        for (griditem *candidate : page->findChildren<griditem *>()) {
            if (candidate->isVisible() && candidate->isselected()) {
                tile = candidate;
                break;
            }
        }
    }
    // Songs and stories are what downloads: their menus have "下载".
    if (tile && tile->isavailable() && (tile->cat == itemkind::song || tile->cat == itemkind::story))
        tile->statesetb();
}
