#pragma once

#include <QString>

// The advertisement shown before a play request starts.
namespace adcountdown {

// Seconds counted down; the label shows the first number twice, so the
// advertisement lasts one timeout longer.
inline constexpr int seconds = 5;
inline constexpr int intervalms = 1000;

// The loading page on the portal host.
inline const QString loadingpath = QStringLiteral("/desk/adm/loading.html");

// "广告倒计时<font color=#fa6400>N</font>秒"
QString labeltext(int remaining);

} // namespace adcountdown
