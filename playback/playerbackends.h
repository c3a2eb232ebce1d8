#pragma once

#include "playback/playercontroller.h"

class QMediaPlayer;
class flashcontrol;

// The Flash control behind the player's movie interface.
class flashmovie : public moviebackend
{
public:
    explicit flashmovie(flashcontrol *control);
    void setmovie(const QString &source) override;
    void setloop(bool loop) override;
    void play() override;
    void stop() override;

private:
    flashcontrol *control;
};

// The media player behind the player's audio interface.
class mediaaudio : public audiobackend
{
public:
    explicit mediaaudio(QMediaPlayer *player);
    void start(const QString &address) override;
    void resume() override;
    void pause() override;
    void halt() override;

private:
    QMediaPlayer *player;
};
