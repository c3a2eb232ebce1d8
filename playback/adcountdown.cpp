/*
 * Builds the advertisement countdown label as rich text, with the number coloured.
 */
#include "playback/adcountdown.h"

namespace adcountdown {

QString labeltext(int remaining)
{
    return QStringLiteral("广告倒计时<font color=#fa6400>") + QString::number(remaining) + QStringLiteral("</font>秒");
}

} // namespace adcountdown
