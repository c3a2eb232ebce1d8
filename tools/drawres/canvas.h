#pragma once

// Small painting helpers shared by every picture. Paths are always mapped to
// pixel coordinates before painting, so painters keep an identity transform
// (the soft shadow relies on that).

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <functional>

namespace drawres {

QImage blank(int width, int height);
void prepare(QPainter &p);

// The CJK face every caption uses; pixel sizes keep text sharp at 1:1.
QFont cjk(qreal pixels, bool bold = false);

QLinearGradient vertical(qreal top, qreal bottom, const QColor &a, const QColor &b);

// A two-state sprite: left half normal, right half highlighted ("hot").
using StateFn = std::function<void(QPainter &, const QRectF &, bool hot)>;
QImage sprite(int halfWidth, int height, const StateFn &draw);

// Outline of a stroke, so strokes and fills combine into one fillable path.
QPainterPath stroked(const QPainterPath &path, qreal width,
                     Qt::PenCapStyle cap = Qt::RoundCap,
                     Qt::PenJoinStyle join = Qt::RoundJoin);
// Boolean operations flatten curves at a fixed absolute tolerance; working at
// 16 times the size keeps small shapes round.
QPainterPath unite(const QPainterPath &a, const QPainterPath &b);
QPainterPath cut(const QPainterPath &a, const QPainterPath &b);
QPainterPath intersect(const QPainterPath &a, const QPainterPath &b);

QPainterPath line(qreal x1, qreal y1, qreal x2, qreal y2, qreal width);
QPainterPath polygon(std::initializer_list<QPointF> points);
QPainterPath circle(QPointF centre, qreal radius);

// Maps a glyph drawn on the 24-unit icon grid into the square centred in r.
QPainterPath fitted(const QPainterPath &glyph24, const QRectF &r);

// A blurred copy of the path under it, for depth without hard edges.
void softShadow(QPainter &p, const QPainterPath &path, QPointF offset,
                qreal radius, const QColor &color);

// Text as a path with its ink box centred on centre.
QPainterPath textPath(const QString &text, const QFont &font, QPointF centre);

// Text drawn with a one-pixel shadow, centred in r.
void caption(QPainter &p, const QRectF &r, const QString &text, const QFont &font,
             const QColor &color, const QColor &shadow = Qt::transparent);

} // namespace drawres
