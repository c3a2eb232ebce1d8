#pragma once

// Icon shapes on a 24 × 24 unit grid, as fillable paths (strokes already
// outlined). Map them into place with fitted().

#include <QPainterPath>

namespace drawres::glyph {

QPainterPath play();
QPainterPath pause();
QPainterPath previous();
QPainterPath next();
QPainterPath speaker(bool muted);
QPainterPath heart();
QPainterPath heartOutline();
QPainterPath star();
QPainterPath fullscreen();
QPainterPath list();
QPainterPath loop();
QPainterPath shuffle();
QPainterPath magnifier();
QPainterPath note();
QPainterPath book();
QPainterPath headphones();
QPainterPath gamepad();
QPainterPath download();
QPainterPath trash();
QPainterPath minus();
QPainterPath cross();
QPainterPath plus();
QPainterPath folder();
QPainterPath menu();
QPainterPath minimise();
QPainterPath maximise();
QPainterPath home();
QPainterPath grid();
QPainterPath exclaim();
QPainterPath triangleRight();
QPainterPath triangleDown();

} // namespace drawres::glyph
