/*
 * Draws the desktop's glyphs with a QPainter in a 16-unit square, each from paths, rectangles and
 * ellipses handed to the PictureKit helpers with a Tone, a fill colour paired with a rim colour.
 * Later shapes paint over earlier ones, so each glyph draws its back parts first and its
 * highlights, marks and outlines last. Some glyphs reuse others through inBox, which places a
 * 16-unit glyph in a smaller box. badge() and topBadge() draw one glyph into a corner box over a
 * picture already painted.
 */
#include "desktop/foundation/pictures/Glyphs.h"

#include "desktop/foundation/pictures/PaintedIcon.h"

#include <QLinearGradient>
#include <QPainterPathStroker>
#include <QPen>
#include <QTransform>

#include <cmath>
#include <initializer_list>
#include <numbers>

namespace zolt::desktop::pictures::glyph {

namespace {

// The head's colours in person(): a light fill with a brown rim.
Tone skin() {
    return {QColor(0xf6, 0xcf, 0xa8), QColor(0x8a, 0x5a, 0x2b)};
}

// The dark grey of the flag's pole and the magnifier's handle.
Tone handle() {
    return {QColor(0x78, 0x84, 0x93), QColor(0x1e, 0x23, 0x2a)};
}

// Keeps the rim and darkens only the fill; QColor::darker divides the brightness by factor/100, so
// the default 112 turns a value of 224 into 200.
Tone darker(const Tone& t, int factor = 112) {
    return {t.fill.darker(factor), t.rim};
}

// The thin grey of ruled lines and clock ticks.
QColor faintLine() {
    return QColor(0x8a, 0x93, 0x9e);
}

// Whether a path through points goes back to where it began.
enum class Ends { Closed, Open };

// Straight lines through the points in order; a closed path outlines a shape.
QPainterPath through(std::initializer_list<QPointF> points, Ends ends = Ends::Closed) {
    QPainterPath path;
    auto point = points.begin();
    // The first point starts the path; each later one adds a straight segment from the one before.
    path.moveTo(*point);
    for (++point; point != points.end(); ++point)
        path.lineTo(*point);
    // Closing adds the segment back to the first point, so three points give a triangle.
    if (ends == Ends::Closed)
        path.closeSubpath();
    return path;
}

QPointF onCircle(QPointF centre, qreal radius, qreal degrees) {
    // Degrees turn counterclockwise from the right as in maths; y is subtracted because the
    // screen's y grows downwards, so 90 degrees at radius 5 around (8, 8) gives (8, 3), straight
    // up.
    const qreal a = degrees * std::numbers::pi / 180.0;
    return centre + QPointF(radius * std::cos(a), -radius * std::sin(a));
}

void whiteMark(QPainter& p, const QPainterPath& path, qreal width) {
    mark(p, path, Qt::white, width);
}

void whiteDot(QPainter& p, QPointF centre, qreal radius) {
    // No pen, so the dot has no rim and its size is just the radius.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(centre, radius, radius);
}

// Fills a shape clipped to a clip path without a rim (bands, screens).
void fillClipped(QPainter& p, const QPainterPath& clip, const QRectF& area, const QBrush& brush) {
    // save() and restore() keep the clip from reaching later drawing; IntersectClip narrows any
    // clip already set instead of replacing it.
    p.save();
    p.setClipPath(clip, Qt::IntersectClip);
    // Paints only where area and clip overlap, so a band keeps the rounded corners of the clip
    // shape.
    p.fillRect(area, brush);
    p.restore();
}

void outline(QPainter& p, const QPainterPath& path, const QColor& rim) {
    // No brush, so only the stroke is drawn and the inside already painted stays; round caps and
    // joins soften open paths' ends.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(rim, rimWidth(p), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
}

} // namespace

void folder(QPainter& p, bool open, const Tone& t, bool holding) {
    // The back with its tab, drawn first and a little darker so the front reads as nearer.
    const QPainterPath back = through({{1.5, 3.5}, {6, 3.5}, {7.5, 5}, {14.5, 5}, {14.5, 13.5}, {1.5, 13.5}});
    solid(p, back, darker(t, 115));
    // The sheet spans y 3.8 to 8.8 and the closed front starts at 6.5, so its top 2.7 units show;
    // an open folder draws its own sheet instead.
    if (holding && !open)
        solidRect(p, QRectF(3.5, 3.8, 9, 5), tone::paper(), 0.3);
    if (open) {
        QPainterPath sheet;
        sheet.addRect(QRectF(3.5, 5.5, 9.5, 6));
        solid(p, sheet, tone::paper());
        // The open front leans from the bottom left up to y 7.5, leaving the sheet's upper part
        // visible behind it.
        const QPainterPath front = through({{0.5, 13.5}, {3.2, 7.5}, {15.5, 7.5}, {13, 13.5}});
        solid(p, front, t);
    } else {
        // The closed front covers the back below y 6.5, so only the tab and a strip of the back
        // remain.
        solidRect(p, QRectF(1.5, 6.5, 13, 7), t, 0.8);
    }
}

void page(QPainter& p, bool ruled) {
    const QPainterPath sheet = through({{3.5, 1.5}, {10, 1.5}, {12.5, 4}, {12.5, 14.5}, {3.5, 14.5}});
    solid(p, sheet, tone::paper());
    // The turned corner's two inner edges, left open so no line runs along the diagonal the sheet
    // already outlines.
    const QPainterPath fold = through({{10, 1.5}, {10, 4}, {12.5, 4}}, Ends::Open);
    outline(p, fold, tone::paper().rim);
    if (ruled) {
        QPainterPath lines;
        for (qreal y : {6.5, 8.5, 10.5, 12.5}) {
            lines.moveTo(5.5, y);
            // The last line stops at x 8.5, shorter than the others, like a paragraph's end.
            lines.lineTo(y == 12.5 ? 8.5 : 10.5, y);
        }
        mark(p, lines, faintLine(), 1.0);
    }
}

void card(QPainter& p) {
    solidRect(p, QRectF(0.5, 2.5, 15, 11), tone::paper(), 1.2);
    // The person is shrunk into the card's left part; the text lines sit to its right, the last
    // one shorter.
    inBox(p, QRectF(1.2, 4, 8, 8.5), [&] { person(p, tone::blue()); });
    QPainterPath lines;
    for (qreal y : {5.5, 8.0, 10.5}) {
        lines.moveTo(9.5, y);
        lines.lineTo(y == 10.5 ? 12 : 13.5, y);
    }
    mark(p, lines, inkColour(), 1.1);
}

void handset(QPainter& p, const Tone& t) {
    QPainterPath path;
    path.moveTo(3.52, 4.8);
    path.cubicTo(3.52, 9.92, 6.08, 12.48, 11.2, 12.48);
    path.lineTo(12.48, 10.56);
    path.lineTo(10.24, 8.96);
    path.lineTo(8.96, 9.92);
    path.cubicTo(7.68, 9.28, 6.72, 8.32, 6.08, 7.04);
    path.lineTo(7.04, 5.76);
    path.lineTo(5.44, 3.52);
    path.closeSubpath();
    // Translate, scale and translate back scale around the centre (8, 8): (3.52, 4.8) moves to
    // about (1.64, 3.46) and (11.2, 12.48) to about (12.54, 14.36), so the shape nearly fills the
    // square.
    QTransform grow;
    grow.translate(8, 8);
    grow.scale(1.42, 1.42);
    grow.translate(-8, -8);
    solid(p, grow.map(path), t);
}

void envelope(QPainter& p, const Tone& t, bool open) {
    // Closed: the body with the flap's V outlined on it, and nothing more.
    if (!open) {
        solidRect(p, QRectF(1.5, 3.5, 13, 9), t, 1.0);
        const QPainterPath flap = through({{2, 4}, {8, 8.8}, {14, 4}}, Ends::Open);
        outline(p, flap, t.rim);
        return;
    }
    // Open: the lid triangle behind, then the letter, then the pocket in front, whose top V dips
    // to y 11 and hides the letter's lower part.
    const QPainterPath lid = through({{1.5, 7}, {8, 1.5}, {14.5, 7}});
    solid(p, lid, darker(t, 118));
    solidRect(p, QRectF(3.5, 3.5, 9, 7), tone::paper(), 0.3);
    const QPainterPath pocket = through({{1.5, 7}, {8, 11}, {14.5, 7}, {14.5, 14.5}, {1.5, 14.5}});
    solid(p, pocket, t);
}

void globe(QPainter& p, const Tone& t) {
    const QRectF ball(1.5, 1.5, 13, 13);
    solidEllipse(p, ball, t);
    QPainterPath grid;
    // The grid: one meridian ellipse, the two axis lines and two curved parallels.
    grid.addEllipse(QRectF(5, 1.5, 6, 13));
    grid.moveTo(8, 1.5);
    grid.lineTo(8, 14.5);
    grid.moveTo(1.5, 8);
    grid.lineTo(14.5, 8);
    grid.moveTo(2.7, 4.8);
    grid.quadTo(8, 6.6, 13.3, 4.8);
    grid.moveTo(2.7, 11.2);
    grid.quadTo(8, 9.4, 13.3, 11.2);
    p.save();
    QPainterPath clip;
    clip.addEllipse(ball);
    // The grid is clipped to the ball so its lines stop at the edge; restore() then lifts the
    // clip.
    p.setClipPath(clip);
    mark(p, grid, QColor(255, 255, 255, 215), 0.9);
    p.restore();
    QPainterPath rim;
    rim.addEllipse(ball);
    // The rim is drawn after the grid so it lies over the grid lines' ends.
    outline(p, rim, t.rim);
}

void mobile(QPainter& p, const Tone& t) {
    solidRect(p, QRectF(4, 1, 8, 14), t, 1.8);
    QPainterPath screen;
    screen.addRoundedRect(QRectF(5.5, 3, 5, 7.8), 0.5, 0.5);
    p.setPen(Qt::NoPen);
    // The gradient runs down the screen's own span, y 3 to 10.8, from light to deeper blue.
    QLinearGradient g(0, 3, 0, 10.8);
    g.setColorAt(0, QColor(0xe4, 0xf1, 0xff));
    g.setColorAt(1, QColor(0xa9, 0xcf, 0xf7));
    p.setBrush(g);
    p.drawPath(screen);
    // The home button below the screen.
    whiteDot(p, QPointF(8, 12.8), 0.9);
}

void person(QPainter& p, const Tone& t) {
    QPainterPath body;
    body.moveTo(2, 15);
    body.cubicTo(2, 10.8, 4.8, 9, 8, 9);
    body.cubicTo(11.2, 9, 14, 10.8, 14, 15);
    body.closeSubpath();
    solid(p, body, t);
    // The head comes after the body so it lies on top.
    solidEllipse(p, QRectF(4.8, 1.5, 6.4, 6.6), skin());
}

void persons(QPainter& p) {
    // The teal person stands behind at the top right; the blue one, larger and drawn second,
    // overlaps it from the bottom left.
    inBox(p, QRectF(5, 0, 11, 11), [&] { person(p, tone::teal()); });
    inBox(p, QRectF(0, 4, 12, 12), [&] { person(p, tone::blue()); });
}

void gear(QPainter& p, const Tone& t) {
    const QPointF c(8, 8);
    QPolygonF teeth;
    // Eight teeth, one per 45 degrees, each adding four points: the root at plus and minus 21
    // degrees on radius 5.2 and the tip at plus and minus 11 degrees on radius 7.2. Tooth 0 runs
    // from -21 up to -11, across to 11 and down to 21, and the stretch to the next root at 24
    // degrees forms the valley.
    for (int i = 0; i < 8; ++i) {
        const qreal a = i * 45.0;
        teeth << onCircle(c, 5.2, a - 21) << onCircle(c, 7.2, a - 11) << onCircle(c, 7.2, a + 11)
              << onCircle(c, 5.2, a + 21);
    }
    QPainterPath path;
    path.addPolygon(teeth);
    path.closeSubpath();
    // Under the odd-even rule the inner circle, lying inside the polygon, is left unfilled as the
    // hub's hole.
    path.addEllipse(c, 2.3, 2.3);
    path.setFillRule(Qt::OddEvenFill);
    solid(p, path, t);
}

void wrench(QPainter& p) {
    // The shaft is one line turned into a 3-unit wide outline with round ends, then joined with
    // the round head.
    const QPainterPath shaft = through({{3, 13}, {9.5, 6.5}}, Ends::Open);
    QPainterPathStroker stroker;
    stroker.setWidth(3.0);
    stroker.setCapStyle(Qt::RoundCap);
    QPainterPath body = stroker.createStroke(shaft);
    QPainterPath head;
    head.addEllipse(QPointF(10.8, 5.2), 4, 4);
    body = body.united(head);
    QPainterPath slot;
    // The slot is centred on the origin, so rotate(45) turns it about its own middle before
    // translate moves it onto the head's top right, where subtracting it cuts the jaw.
    slot.addRect(QRectF(-1.35, -3, 2.7, 6));
    QTransform place;
    place.translate(12.9, 3.1);
    place.rotate(45);
    body = body.subtracted(place.map(slot));
    // simplified() turns the boolean result into one path without overlapping parts.
    solid(p, body.simplified(), tone::slate());
}

void clock(QPainter& p) {
    // A paper face with the blue tone's rim.
    solidEllipse(p, QRectF(1.5, 1.5, 13, 13), {tone::paper().fill, tone::blue().rim});
    QPainterPath ticks;
    for (int i = 0; i < 4; ++i) {
        // Four ticks at 0, 90, 180 and 270 degrees, each from radius 5.4 in to 4.4.
        ticks.moveTo(onCircle(QPointF(8, 8), 5.4, i * 90));
        ticks.lineTo(onCircle(QPointF(8, 8), 4.4, i * 90));
    }
    mark(p, ticks, faintLine(), 0.9);
    // The hands run from twelve o'clock to the centre and out to the lower right.
    const QPainterPath hands = through({{8, 3.9}, {8, 8}, {10.9, 9.7}}, Ends::Open);
    mark(p, hands, inkColour(), 1.3);
}

void history(QPainter& p) {
    const QPointF c(8.5, 8.5);
    p.setPen(Qt::NoPen);
    // The face uses its fill as rim too, so no edge shows inside the ring.
    solidEllipse(p, QRectF(c.x() - 4.6, c.y() - 4.6, 9.2, 9.2), {tone::paper().fill, tone::paper().fill});
    QPainterPath ring;
    const QRectF box(c.x() - 6, c.y() - 6, 12, 12);
    ring.arcMoveTo(box, 140);
    // A negative sweep runs clockwise: from 140 degrees round 290, leaving a 70 degree gap on the
    // left next to the arrow head.
    ring.arcTo(box, 140, -290);
    cased(p, ring, tone::blue(), 1.5);
    // The arrow head at the ring's start, turning back.
    const QPointF tip = onCircle(c, 6, 140);
    const qreal a = 140 * std::numbers::pi / 180.0;
    // along is the direction of increasing angle at the ring's start, counterclockwise, against
    // the ring's clockwise run; at 140 degrees it is about (-0.64, 0.77), left and down. across is
    // along turned by a quarter.
    const QPointF along(-std::sin(a), -std::cos(a));
    const QPointF across(along.y(), -along.x());
    // The head's point lies 2.6 units along from the ring's start, its base 2.4 units to either
    // side of it.
    const QPainterPath head = through({tip + along * 2.6, tip + across * 2.4, tip - across * 2.4});
    solid(p, head, tone::blue());
    const QPainterPath hands = through({{c.x(), c.y() - 3.2}, c, {c.x() + 2.4, c.y() + 1.4}}, Ends::Open);
    mark(p, hands, inkColour(), 1.2);
}

void bell(QPainter& p, const Tone& t) {
    // The clapper is drawn first and darker, so the body, ending at y 12.5, hides its top.
    solidEllipse(p, QRectF(6.6, 12, 2.8, 2.8), darker(t, 130));
    QPainterPath body;
    body.moveTo(2, 12.5);
    body.cubicTo(3.2, 11.2, 3.6, 9.5, 3.6, 7.2);
    body.cubicTo(3.6, 4.2, 5.6, 2.4, 8, 2.4);
    body.cubicTo(10.4, 2.4, 12.4, 4.2, 12.4, 7.2);
    body.cubicTo(12.4, 9.5, 12.8, 11.2, 14, 12.5);
    body.closeSubpath();
    solid(p, body, t);
    // The knob comes after the body so it overlaps the crown.
    solidEllipse(p, QRectF(6.9, 0.8, 2.2, 2.2), t);
}

void book(QPainter& p, const Tone& t) {
    solidRect(p, QRectF(2.5, 1.5, 11.5, 13), t, 1.0);
    QPainterPath spine;
    // The spine is a darker rounded strip over the cover's left 3 units.
    spine.addRoundedRect(QRectF(2.5, 1.5, 3, 13), 1.0, 1.0);
    solid(p, spine, darker(t, 125));
    solidRect(p, QRectF(7, 4, 5, 3.5), tone::paper(), 0.4);
}

void cassette(QPainter& p) {
    solidRect(p, QRectF(1, 3, 14, 10.5), tone::slate(), 1.4);
    solidRect(p, QRectF(3, 4.8, 10, 4.9), tone::paper(), 0.8);
    QPainterPath reels;
    // The reels are stroked, not filled, so they show as rings on the label.
    reels.addEllipse(QPointF(5.9, 7.25), 1.35, 1.35);
    reels.addEllipse(QPointF(10.1, 7.25), 1.35, 1.35);
    mark(p, reels, inkColour(), 1.1);
    // The tape window's three sides at the bottom edge, open along the bottom.
    const QPainterPath tape = through({{4.6, 13.5}, {5.6, 11.3}, {10.4, 11.3}, {11.4, 13.5}}, Ends::Open);
    outline(p, tape, tone::slate().rim);
}

void keypad(QPainter& p) {
    solidRect(p, QRectF(2.5, 1, 11, 14), tone::slate(), 1.8);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // Twelve keys in four rows of three, 2.8 units apart both ways.
    for (qreal y : {2.9, 5.7, 8.5, 11.3})
        for (qreal x : {4.3, 7.1, 9.9})
            p.drawRoundedRect(QRectF(x, y, 1.9, 1.8), 0.4, 0.4);
}

void magnifier(QPainter& p) {
    // The handle first, so the lens hides its inner end.
    casedLine(p, QPointF(10.2, 10.2), QPointF(14, 14), handle(), 2.6);
    const QRectF lens(1.5, 1.5, 10, 10);
    QPainterPath glass;
    glass.addEllipse(lens);
    QLinearGradient g(lens.topLeft(), lens.bottomRight());
    g.setColorAt(0, QColor(0xf2, 0xf8, 0xff));
    g.setColorAt(1, QColor(0xb4, 0xd6, 0xf8));
    p.setBrush(g);
    // The lens rim is 1.6 times the usual rim width.
    p.setPen(QPen(tone::blue().rim, rimWidth(p) * 1.6));
    p.drawPath(glass);
    QPainterPath shine;
    // The shine is a 70 degree arc from 100 degrees, counterclockwise, in the lens's upper left.
    shine.arcMoveTo(QRectF(3.4, 3.4, 6.2, 6.2), 100);
    shine.arcTo(QRectF(3.4, 3.4, 6.2, 6.2), 100, 70);
    mark(p, shine, Qt::white, 1.2);
}

void arrow(QPainter& p, const Tone& t) {
    const QPainterPath path =
        through({{1.5, 5.5}, {8, 5.5}, {8, 2}, {14.5, 8}, {8, 14}, {8, 10.5}, {1.5, 10.5}});
    solid(p, path, t);
}

void play(QPainter& p) {
    const QPainterPath path = through({{3.5, 2}, {14, 8}, {3.5, 14}});
    solid(p, path, tone::green());
}

void stop(QPainter& p) {
    solidRect(p, QRectF(3, 3, 10, 10), tone::red(), 1.2);
}

void pause(QPainter& p) {
    solidRect(p, QRectF(3, 2.5, 3.6, 11), tone::blue(), 0.8);
    solidRect(p, QRectF(9.4, 2.5, 3.6, 11), tone::blue(), 0.8);
}

void record(QPainter& p) {
    solidEllipse(p, QRectF(2.5, 2.5, 11, 11), tone::red());
    // A small white highlight at the top left.
    whiteDot(p, QPointF(6.3, 6.3), 1.2);
}

void flag(QPainter& p, const Tone& t) {
    casedLine(p, QPointF(3.5, 2), QPointF(3.5, 14.5), handle(), 1.1);
    // The notch at (11.2, 5.6) cuts a swallowtail into the cloth's free end.
    const QPainterPath cloth = through({{4.3, 2}, {14, 2}, {11.2, 5.6}, {14, 9.2}, {4.3, 9.2}});
    solid(p, cloth, t);
}

void exclamation(QPainter& p, const Tone& t) {
    solidEllipse(p, QRectF(1, 1, 14, 14), t);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The white bar and dot carry no pen, so they keep exactly their drawn size.
    p.drawRoundedRect(QRectF(6.8, 3.2, 2.4, 6.8), 1.1, 1.1);
    whiteDot(p, QPointF(8, 12.1), 1.3);
}

void question(QPainter& p) {
    solidEllipse(p, QRectF(1, 1, 14, 14), tone::blue());
    // The hook is stroked in white, 2 units wide, and ends above the dot.
    QPainterPath hook(QPointF(5.5, 6.1));
    hook.cubicTo(5.5, 3.1, 10.5, 3.1, 10.5, 6.1);
    hook.cubicTo(10.5, 8, 8, 8.1, 8, 9.9);
    whiteMark(p, hook, 2.0);
    whiteDot(p, QPointF(8, 12.4), 1.25);
}

void pencil(QPainter& p) {
    // The pencil is laid out flat with its tip to the right, then turned by -45 degrees as a
    // whole.
    rotated(p, -45, [&] {
        // Tip, lead, eraser, then body: the body starts where the eraser ends at x 3.2 and stops
        // at 11.5, where the tip begins.
        const QPainterPath tip = through({{11.5, 5.4}, {15.6, 8}, {11.5, 10.6}});
        solid(p, tip, {QColor(0xf3, 0xd9, 0xb1), QColor(0x7a, 0x5a, 0x2b)});
        p.setPen(Qt::NoPen);
        p.setBrush(inkColour());
        const QPainterPath lead = through({{14, 6.9}, {15.6, 8}, {14, 9.1}});
        p.drawPath(lead);
        solidRect(p, QRectF(0.6, 5.4, 2.6, 5.2), {QColor(0xf0, 0x8f, 0xa0), QColor(0x8c, 0x33, 0x45)}, 0.6);
        solidRect(p, QRectF(3.2, 5.4, 8.3, 5.2), tone::amber(), 0.2);
    });
}

void floppy(QPainter& p) {
    // The top right corner is cut off between (12, 2) and (14, 4).
    const QPainterPath body = through({{2, 2}, {12, 2}, {14, 4}, {14, 14}, {2, 14}});
    solid(p, body, tone::blue());
    solidRect(p, QRectF(4.8, 2, 6.2, 4.5), {QColor(0xdf, 0xe4, 0xea), tone::blue().rim}, 0.2);
    p.setPen(Qt::NoPen);
    p.setBrush(tone::blue().rim);
    // The shutter's opening, in the rim colour.
    p.drawRect(QRectF(8.6, 2.9, 1.4, 2.7));
    solidRect(p, QRectF(4, 8.5, 8, 5.5), tone::paper(), 0.3);
}

void bin(QPainter& p) {
    // The handle first, so the lid covers its lower part.
    solidRect(p, QRectF(6, 1, 4, 2.5), tone::grey(), 0.6);
    const QPainterPath body = through({{3.2, 4.5}, {12.8, 4.5}, {11.8, 15}, {4.2, 15}});
    solid(p, body, tone::grey());
    // The lid is wider than the body so it overhangs both sides.
    solidRect(p, QRectF(1.8, 3, 12.4, 2.2), darker(tone::grey(), 108), 0.6);
    QPainterPath ribs;
    for (qreal x : {6.2, 8.0, 9.8}) {
        ribs.moveTo(x, 7);
        ribs.lineTo(x, 13);
    }
    mark(p, ribs, tone::grey().rim, 0.9);
}

void monitor(QPainter& p) {
    // Neck and foot first, so the case drawn over the neck's top hides the join.
    solidRect(p, QRectF(6.8, 10.5, 2.4, 3), tone::slate(), 0.2);
    solidRect(p, QRectF(4, 13, 8, 1.8), tone::slate(), 0.6);
    solidRect(p, QRectF(1, 1.5, 14, 10), tone::slate(), 1.2);
    QLinearGradient g(0, 3, 0, 10);
    g.setColorAt(0, QColor(0x8c, 0xc4, 0xff));
    g.setColorAt(1, QColor(0x2f, 0x79, 0xd8));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(2.4, 2.9, 11.2, 7.2), 0.3, 0.3);
}

void calendar(QPainter& p) {
    QPainterPath sheet;
    sheet.addRoundedRect(QRectF(1.5, 2.5, 13, 12), 1.0, 1.0);
    solid(p, sheet, tone::paper());
    QLinearGradient g(0, 2.5, 0, 6);
    g.setColorAt(0, tone::red().fill.lighter(112));
    g.setColorAt(1, tone::red().fill);
    // The red band is clipped to the rounded sheet so its top corners stay round; the sheet is
    // then outlined in red over the band.
    fillClipped(p, sheet, QRectF(1.5, 2.5, 13, 3.6), g);
    outline(p, sheet, tone::red().rim);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xc5, 0xcb, 0xd3));
    // Six grey days in two rows of three.
    for (qreal y : {7.6, 10.9})
        for (qreal x : {3.3, 6.9, 10.5})
            p.drawRect(QRectF(x, y, 2.2, 2.2));
    p.setBrush(tone::blue().fill);
    // The middle day of the lower row is painted blue over its grey square.
    p.drawRect(QRectF(6.9, 10.9, 2.2, 2.2));
    // The rings come last so they rise over the sheet's top edge.
    solidRect(p, QRectF(4.3, 1, 1.5, 3), tone::slate(), 0.5);
    solidRect(p, QRectF(10.2, 1, 1.5, 3), tone::slate(), 0.5);
}

void calendars(QPainter& p) {
    // The back calendar sits top right, the front one bottom left, drawn second so it overlaps.
    inBox(p, QRectF(4, 0, 12, 12), [&] { calendar(p); });
    inBox(p, QRectF(0, 4, 12, 12), [&] { calendar(p); });
}

void speech(QPainter& p) {
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(1, 1.5, 14, 10), 2.6, 2.6);
    const QPainterPath tail = through({{3.8, 10.5}, {3.2, 15}, {8, 10.5}});
    // Bubble and tail are united into one outline with no seam between them.
    solid(p, bubble.united(tail), tone::teal());
    QPainterPath wave;
    const qreal heights[] = {2, 5, 3.4, 6, 2.6};
    qreal x = 4.2;
    // Five bars centred on y 6.5, stepping 1.9 from x 4.2; the bar of height 5 runs from y 4 to 9.
    for (qreal h : heights) {
        wave.moveTo(x, 6.5 - h / 2);
        wave.lineTo(x, 6.5 + h / 2);
        x += 1.9;
    }
    whiteMark(p, wave, 1.1);
}

void deskPhone(QPainter& p) {
    const QPainterPath body = through({{4, 7.5}, {12, 7.5}, {14.8, 14.5}, {1.2, 14.5}});
    solid(p, body, tone::slate());
    solidEllipse(p, QRectF(5.7, 8.9, 4.6, 4.6), tone::paper());
    p.setPen(Qt::NoPen);
    p.setBrush(tone::slate().rim);
    p.drawEllipse(QPointF(8, 11.2), 0.8, 0.8);
    QPainterPath receiver;
    receiver.addRoundedRect(QRectF(1, 2, 14, 2.8), 1.4, 1.4);
    QPainterPath ear;
    ear.addRoundedRect(QRectF(1, 2, 4, 4.6), 1.2, 1.2);
    QPainterPath mouth;
    mouth.addRoundedRect(QRectF(11, 2, 4, 4.6), 1.2, 1.2);
    // The bar, earpiece and mouthpiece are united and simplified into one outline.
    solid(p, receiver.united(ear).united(mouth).simplified(), tone::blue());
}

void sliders(QPainter& p) {
    const struct {
        qreal y;
        qreal knob;
        Tone t;
    } rows[] = {{3.5, 10.5, tone::blue()}, {8, 5, tone::green()}, {12.5, 9, tone::amber()}};
    // All tracks are drawn before any knob, so no track crosses a knob.
    for (const auto& r : rows)
        casedLine(p, QPointF(2, r.y), QPointF(14, r.y), tone::grey(), 0.9);
    for (const auto& r : rows)
        solidEllipse(p, QRectF(r.knob - 2, r.y - 2, 4, 4), r.t);
}

// grey swaps each part's colour for a grey one.
void photo(QPainter& p, bool grey) {
    solidRect(p, QRectF(1.5, 2.5, 13, 11), tone::paper(), 1.0);
    const QRectF inner(3, 4, 10, 8);
    QPainterPath frame;
    frame.addRect(inner);
    QLinearGradient sky(0, 4, 0, 12);
    sky.setColorAt(0, grey ? QColor(0xdd, 0xe0, 0xe4) : QColor(0xb9, 0xdc, 0xff));
    sky.setColorAt(1, grey ? QColor(0xc4, 0xc9, 0xcf) : QColor(0x83, 0xbd, 0xf2));
    // The sky fills only the inner frame, through the clip.
    fillClipped(p, frame, inner, sky);
    const QPainterPath hills = through({{3, 12}, {6.5, 7.2}, {9, 10}, {10.6, 8.4}, {13, 12}});
    p.setPen(Qt::NoPen);
    p.setBrush(grey ? tone::grey().fill.darker(115) : tone::green().fill);
    p.drawPath(hills);
    p.setBrush(grey ? tone::grey().fill : tone::amber().fill);
    p.drawEllipse(QPointF(10.6, 6), 1.2, 1.2);
    // The frame's edge last, over the borders of sky and hills.
    outline(p, frame, grey ? tone::grey().rim : tone::paper().rim);
}

void browser(QPainter& p) {
    QPainterPath window;
    window.addRoundedRect(QRectF(1, 1.5, 14, 13), 1.2, 1.2);
    solid(p, window, tone::paper());
    QLinearGradient g(0, 1.5, 0, 4.5);
    g.setColorAt(0, tone::blue().fill.lighter(112));
    g.setColorAt(1, tone::blue().fill);
    // A blue title band clipped to the window's rounded top, then the window outlined in blue over
    // it.
    fillClipped(p, window, QRectF(1, 1.5, 14, 3), g);
    outline(p, window, tone::blue().rim);
    // A smaller globe sits in the window's body.
    inBox(p, QRectF(4.5, 5.5, 7.5, 7.5), [&] { globe(p, tone::blue()); });
}

void voicemail(QPainter& p, const Tone& t) {
    QPainterPath sign;
    // Two rings whose lowest points, y 8.5 + 2.9 = 11.4, are joined by the straight line.
    sign.addEllipse(QPointF(4.5, 8.5), 2.9, 2.9);
    sign.addEllipse(QPointF(11.5, 8.5), 2.9, 2.9);
    sign.moveTo(4.5, 11.4);
    sign.lineTo(11.5, 11.4);
    cased(p, sign, t, 1.6);
}

void cross(QPainter& p) {
    QPainterPath x(QPointF(3.5, 3.5));
    x.lineTo(12.5, 12.5);
    x.moveTo(12.5, 3.5);
    x.lineTo(3.5, 12.5);
    cased(p, x, tone::red(), 2.6);
}

void noEntry(QPainter& p) {
    solidEllipse(p, QRectF(1, 1, 14, 14), tone::red());
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The white bar across the middle.
    p.drawRoundedRect(QRectF(3.6, 6.5, 8.8, 3), 0.8, 0.8);
}

void microphone(QPainter& p) {
    QPainterPath cradle;
    // Starts at 180 degrees and sweeps 180 counterclockwise, so the arc runs under the head from
    // left to right; the stem then drops from the arc's bottom at y 12 to the foot line.
    cradle.arcMoveTo(QRectF(3.2, 2.5, 9.6, 9.5), 180);
    cradle.arcTo(QRectF(3.2, 2.5, 9.6, 9.5), 180, 180);
    cradle.moveTo(8, 12);
    cradle.lineTo(8, 14.5);
    cradle.moveTo(5, 14.5);
    cradle.lineTo(11, 14.5);
    cased(p, cradle, tone::slate(), 1.1);
    // A corner radius of 2.7, half the width of 5.4, makes the capsule's ends fully round.
    solidRect(p, QRectF(5.3, 1, 5.4, 9), tone::slate(), 2.7);
    QPainterPath grille;
    for (qreal y : {3.5, 5.5, 7.5}) {
        grille.moveTo(6.8, y);
        grille.lineTo(9.2, y);
    }
    whiteMark(p, grille, 0.8);
}

void note(QPainter& p) {
    QPainterPath shape;
    shape.addEllipse(QRectF(1.5, 10.5, 5, 3.8));
    shape.addEllipse(QRectF(8.5, 9, 5, 3.8));
    shape.addRect(QRectF(5.4, 3.2, 1.3, 9.2));
    shape.addRect(QRectF(12.4, 1.7, 1.3, 9.2));
    const QPainterPath beam = through({{5.4, 3.2}, {13.7, 1.2}, {13.7, 4}, {5.4, 6}});
    // Under the winding rule overlapping heads and stems add up instead of cancelling; united with
    // the beam and simplified, they become one outline.
    shape.setFillRule(Qt::WindingFill);
    solid(p, shape.united(beam).simplified(), tone::purple());
}

void sortArrow(QPainter& p, bool up) {
    // up puts the triangle's point at y 4 and its base at 11.5; otherwise the point is at y 12.
    solid(p, up ? through({{2, 11.5}, {14, 11.5}, {8, 4}}) : through({{2, 4.5}, {14, 4.5}, {8, 12}}),
          tone::grey());
}

void waves(QPainter& p, const Tone& t) {
    QPainterPath arcs;
    for (qreal r : {6.6, 9.8}) {
        // Both arcs centre on (6.5, 9.5), with radii 6.6 and 9.8, each from 22 degrees spanning 46
        // towards the top right.
        const QRectF box(6.5 - r, 9.5 - r, 2 * r, 2 * r);
        arcs.arcMoveTo(box, 22);
        arcs.arcTo(box, 22, 46);
    }
    // Uncased: a rim would close the gap between the arcs at 16 pixels.
    mark(p, arcs, t.fill, 1.5);
}

void slantArrow(QPainter& p, const Tone& t) {
    // The shaft ends at (9.5, 6.5), inside the head, so the head drawn after covers its end.
    casedLine(p, QPointF(2.5, 13.5), QPointF(9.5, 6.5), t, 2.4);
    const QPainterPath head = through({{14.2, 1.8}, {12.6, 9.8}, {6.2, 3.4}});
    solid(p, head, t);
}

namespace {

QRectF badgeBoxAt(bool top) {
    // A 9-unit box against the right edge: the top one spans y 0 to 9, the bottom one y 7 to 16.
    return top ? QRectF(7, 0, 9, 9) : QRectF(7, 7, 9, 9);
}

// Each kind draws a full 16-unit glyph; the caller's inBox fits it into the corner box.
void drawBadge(QPainter& p, Badge kind) {
    switch (kind) {
    // Plus and Cross are drawn here: a green or red disc with a white stroke of 2.8 or 2.6 units.
    case Badge::Plus: {
        solidEllipse(p, QRectF(1, 1, 14, 14), tone::green());
        QPainterPath plus(QPointF(4.3, 8));
        plus.lineTo(11.7, 8);
        plus.moveTo(8, 4.3);
        plus.lineTo(8, 11.7);
        whiteMark(p, plus, 2.8);
        break;
    }
    case Badge::Cross: {
        solidEllipse(p, QRectF(1, 1, 14, 14), tone::red());
        QPainterPath x(QPointF(5.2, 5.2));
        x.lineTo(10.8, 10.8);
        x.moveTo(10.8, 5.2);
        x.lineTo(5.2, 10.8);
        whiteMark(p, x, 2.6);
        break;
    }
    case Badge::Off:
        noEntry(p);
        break;
    case Badge::Pencil:
        pencil(p);
        break;
    case Badge::Clock:
        clock(p);
        break;
    case Badge::Arrow:
        arrow(p, tone::green());
        break;
    // A plain orange disc with no mark, the unread sign on the calls list's voice message.
    case Badge::Dot:
        solidEllipse(p, QRectF(2.5, 2.5, 11, 11), tone::orange());
        break;
    case Badge::Globe:
        globe(p, tone::blue());
        break;
    case Badge::Disk:
        floppy(p);
        break;
    case Badge::Calendar:
        calendar(p);
        break;
    case Badge::Handset:
        handset(p, tone::green());
        break;
    }
}

} // namespace

void badge(QPainter& p, Badge kind) {
    // A pencil is slender: it takes more room to show.
    const QRectF box = kind == Badge::Pencil ? QRectF(4.5, 4.5, 11.5, 11.5) : badgeBoxAt(false);
    // The pencil's box, 11.5 units from 4.5, still ends at the right and bottom edges like the
    // others.
    inBox(p, box, [&] { drawBadge(p, kind); });
}

void topBadge(QPainter& p, Badge kind) {
    // The same drawing as badge() but in the top box; here the pencil gets no larger box.
    inBox(p, badgeBoxAt(true), [&] { drawBadge(p, kind); });
}

} // namespace zolt::desktop::pictures::glyph
