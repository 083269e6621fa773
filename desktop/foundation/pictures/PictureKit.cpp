/*
 * Supplies the shared colour pairs and painting helpers that every picture uses. Tones pair a fill
 * with a darker rim. solid and its rect and ellipse forms fill a path with a top-lit gradient and
 * outline it. cased strokes a line twice so that a rim shows on both sides, and mark draws a plain
 * stroke. Every helper leaves its pen and brush set on the painter.
 */
#include "desktop/foundation/pictures/PictureKit.h"

#include "desktop/foundation/pictures/PaintedIcon.h"

#include <QLinearGradient>
#include <QPen>

namespace zolt::desktop::pictures {

namespace tone {
// Each tone returns a fill colour followed by its rim colour.
Tone blue() {
    return {QColor(0x4f, 0x8f, 0xe6), QColor(0x1d, 0x4f, 0x9a)};
}
Tone green() {
    return {QColor(0x43, 0xb2, 0x5a), QColor(0x1c, 0x6b, 0x2d)};
}
Tone red() {
    return {QColor(0xe0, 0x4a, 0x4a), QColor(0x8e, 0x1f, 0x1f)};
}
Tone amber() {
    return {QColor(0xf4, 0xc4, 0x49), QColor(0x94, 0x69, 0x0e)};
}
Tone orange() {
    return {QColor(0xf5, 0x92, 0x2e), QColor(0x93, 0x50, 0x0f)};
}
Tone teal() {
    return {QColor(0x2f, 0xb3, 0xa8), QColor(0x12, 0x63, 0x5c)};
}
Tone purple() {
    return {QColor(0x9a, 0x6e, 0xe0), QColor(0x4b, 0x2b, 0x8c)};
}
Tone grey() {
    return {QColor(0xa9, 0xb1, 0xbb), QColor(0x50, 0x58, 0x62)};
}
Tone slate() {
    return {QColor(0x8a, 0x9b, 0xb0), QColor(0x34, 0x40, 0x4f)};
}
Tone paper() {
    return {QColor(0xfd, 0xfd, 0xfd), QColor(0x5f, 0x68, 0x73)};
}
Tone brown() {
    return {QColor(0xc4, 0x7a, 0x46), QColor(0x6b, 0x3b, 0x1b)};
}
Tone sky() {
    return {QColor(0xcf, 0xe3, 0xfb), QColor(0x2a, 0x5c, 0x9e)};
}
} // namespace tone

QColor inkColour() {
    return QColor(0x2d, 0x33, 0x3b);
}

void solid(QPainter& p, const QPainterPath& path, const Tone& t) {
    const QRectF b = path.boundingRect();
    // The gradient runs over the path's own bounding box, so each shape is lit from its top
    // whatever its position in the square.
    QLinearGradient g(b.topLeft(), b.bottomLeft());
    g.setColorAt(0, t.fill.lighter(112));
    g.setColorAt(1, t.fill);
    p.setBrush(g);
    // The rim is one rimWidth wide, which keeps the outline at a fixed device thickness under any
    // scaling.
    p.setPen(QPen(t.rim, rimWidth(p), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
}

void solidRect(QPainter& p, const QRectF& r, const Tone& t, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    solid(p, path, t);
}

void solidEllipse(QPainter& p, const QRectF& r, const Tone& t) {
    QPainterPath path;
    path.addEllipse(r);
    solid(p, path, t);
}

void cased(QPainter& p, const QPainterPath& path, const Tone& t, qreal width) {
    p.setBrush(Qt::NoBrush);
    // The rim stroke is drawn first and wider by two rims, then the fill stroke on top. For
    // example, width 2 with a 1-unit rim gives a stroke 4 wide under one 2 wide, leaving 1 unit of
    // rim on each side. Reversing the order would hide the fill.
    p.setPen(QPen(t.rim, width + 2 * rimWidth(p), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    p.setPen(QPen(t.fill, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
}

void casedLine(QPainter& p, QPointF a, QPointF b, const Tone& t, qreal width) {
    QPainterPath path(a);
    path.lineTo(b);
    cased(p, path, t, width);
}

void mark(QPainter& p, const QPainterPath& path, const QColor& colour, qreal width) {
    // The brush is cleared so closed paths are stroked, not filled with whatever brush an earlier
    // helper left.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
}

} // namespace zolt::desktop::pictures
