/*
 * Thin adapters that forward the player controller's movie and audio calls to a Flash control and
 * a QMediaPlayer. Neither adapter owns its pointer, and neither checks it for null.
 */
#include "playback/playerbackends.h"

#include "web/flashcontrol.h"

#include <QMediaPlayer>
#include <QUrl>

flashmovie::flashmovie(flashcontrol *control)
    : control(control)
{
}

void flashmovie::setmovie(const QString &source)
{
    control->setMovie(source);
}

void flashmovie::setloop(bool loop)
{
    control->setLoop(loop);
}

void flashmovie::play()
{
    control->play();
}

void flashmovie::stop()
{
    control->stop();
}

mediaaudio::mediaaudio(QMediaPlayer *player)
    : player(player)
{
}

void mediaaudio::start(const QString &address)
{
    // start always loads a new source, while resume plays whatever is already loaded.
    player->setSource(QUrl(address));
    player->play();
}

void mediaaudio::resume()
{
    player->play();
}

void mediaaudio::pause()
{
    // A player without a track has nothing to pause.
    if (player->playbackState() == QMediaPlayer::PlayingState)
        player->pause();
}

void mediaaudio::halt()
{
    player->stop();
}
