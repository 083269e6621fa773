#pragma once

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>

namespace zolt::desktop::pictures {

// The one visual language of the desktop's pictures: shapes in a mid-light
// colour with a darker rim of the same hue, on a 16-unit square. The fill
// reads on a dark background, the rim on a light one; light glyphs sit only
// on coloured fills, dark ones only on white faces.
struct Tone {
    QColor fill;
    QColor rim;
};

namespace tone {
Tone blue();
Tone green();
Tone red();
Tone amber();
Tone orange();
Tone teal();
Tone purple();
Tone grey();
Tone slate();
Tone paper();
Tone brown();
Tone sky();
} // namespace tone

// Dark strokes drawn on white faces (clock hands, text lines).
QColor inkColour();

// Corner radius of rounded boxes, in units.
inline constexpr qreal kRadius = 1.5;

// Fills the path with the tone (lighter at the top) and draws its rim.
void solid(QPainter& p, const QPainterPath& path, const Tone& t);
void solidRect(QPainter& p, const QRectF& r, const Tone& t, qreal radius = kRadius);
void solidEllipse(QPainter& p, const QRectF& r, const Tone& t);

// Strokes a line figure in the tone's colour, cased in its rim, so a thin
// figure still reads on any background.
void cased(QPainter& p, const QPainterPath& path, const Tone& t, qreal width);
void casedLine(QPainter& p, QPointF a, QPointF b, const Tone& t, qreal width);

// A plain stroke without casing, for marks on a face (hands, lines).
void mark(QPainter& p, const QPainterPath& path, const QColor& colour, qreal width);

// Runs draw with the 16-unit square mapped onto box.
template <class Draw> void inBox(QPainter& p, const QRectF& box, Draw&& draw) {
    p.save();
    p.translate(box.topLeft());
    p.scale(box.width() / 16.0, box.height() / 16.0);
    draw();
    p.restore();
}

// Runs draw rotated by degrees about the square's centre.
template <class Draw> void rotated(QPainter& p, qreal degrees, Draw&& draw) {
    p.save();
    p.translate(8, 8);
    p.rotate(degrees);
    p.translate(-8, -8);
    draw();
    p.restore();
}

} // namespace zolt::desktop::pictures
