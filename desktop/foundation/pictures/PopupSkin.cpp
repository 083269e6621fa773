/*
 * Paints the incoming-call pop-up, either as its own skin or in the owner's two plain colours.
 * paintPopup splits the window into a title strip of the given height and a body below it. The
 * skin is a gradient body with a faint handset mark and a dark strip with accent lines. In both
 * looks, a close mark drawn in popupCloseArea and a one-pixel frame go over the top. The title and
 * background can also be rendered alone, or as pixmaps, for windows that show them separately.
 */
#include "desktop/foundation/pictures/PopupSkin.h"

#include "desktop/foundation/pictures/Glyphs.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QPen>

#include <algorithm>

namespace zolt::desktop {

using namespace pictures;

namespace {

// A colour that stands out on the given one: dark on light, light on dark.
QColor contrastTo(const QColor& c) {
    // Lightness above 0.55 counts as light and gets the dark colour.
    return c.lightnessF() > 0.55 ? QColor(0x2d, 0x33, 0x3b) : QColor(0xe8, 0xec, 0xf0);
}

void closeMark(QPainter& p, const QRectF& strip, const QColor& colour) {
    const QRectF area = popupCloseArea(strip);
    // The X spans 0.4 of the close area's shorter side. For a 177 x 25 strip the area is 33 x 25,
    // giving half 5 and a pen max(1.5, 25/12) of about 2.08.
    const qreal half = std::min(area.width(), area.height()) * 0.2;
    const QPointF c = area.center();
    QPainterPath x(c + QPointF(-half, -half));
    x.lineTo(c + QPointF(half, half));
    x.moveTo(c + QPointF(half, -half));
    x.lineTo(c + QPointF(-half, half));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour, std::max<qreal>(1.5, strip.height() / 12.0), Qt::SolidLine, Qt::RoundCap));
    p.drawPath(x);
}

void fillTopToBottom(QPainter& p, const QRectF& area, const QColor& top, const QColor& bottom) {
    QLinearGradient g(area.topLeft(), area.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(area, g);
}

// A pixmap of size at the device pixel ratio, transparent where paint leaves it.
QPixmap paintedPixmap(const QSize& size, qreal ratio, void (*paint)(QPainter&, const QRectF&)) {
    // The ratio is set before painting, so paint receives the logical size and the painter maps it
    // to device pixels.
    QPixmap pixmap(QSize(qRound(size.width() * ratio), qRound(size.height() * ratio)));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    paint(p, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

void frame(QPainter& p, const QRectF& window, const QColor& colour) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour, 1));
    // Insetting by half a pixel puts the 1-pixel line on whole pixels just inside the window.
    p.drawRect(window.adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace

QRectF popupCloseArea(const QRectF& strip) {
    // The close area is 33 of the strip's 177 pixels at the design size.
    const qreal width = std::min(strip.width(), strip.height() * 33.0 / 25.0);
    return QRectF(strip.right() - width, strip.top(), width, strip.height());
}

QColor popupSkinTextColour() {
    return QColor(0x1f, 0x2d, 0x3d);
}

QColor popupTitleTextColour() {
    return QColor(0xc0, 0xc0, 0xc0);
}

void paintPopupTitleStrip(QPainter& p, const QRectF& strip) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    fillTopToBottom(p, strip, QColor(0x34, 0x48, 0x60), QColor(0x1b, 0x26, 0x34));
    p.setPen(QPen(QColor(0x5a, 0x72, 0x8e), 1, Qt::SolidLine, Qt::FlatCap));
    // A light line along the top pixel row and a 2-pixel accent line centred one pixel above the
    // bottom, so it covers the last two rows.
    p.drawLine(QPointF(strip.left(), strip.top() + 0.5), QPointF(strip.right(), strip.top() + 0.5));
    p.setPen(QPen(QColor(0xf5, 0x92, 0x2e), 2, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(strip.left(), strip.bottom() - 1), QPointF(strip.right(), strip.bottom() - 1));
    closeMark(p, strip, popupTitleTextColour());
    p.restore();
}

void paintPopupBackground(QPainter& p, const QRectF& area) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    fillTopToBottom(p, area, QColor(0xf6, 0xf9, 0xfd), QColor(0xd6, 0xe3, 0xf2));
    // A large faint handset in the corner, the program's mark.
    const qreal side = std::min(area.width(), area.height()) * 0.6;
    const QRectF mark(area.right() - side * 0.85, area.bottom() - side * 0.85, side, side);
    p.setClipRect(area);
    p.setOpacity(0.08);
    p.translate(mark.topLeft());
    p.scale(side / 16.0, side / 16.0);
    // Fill and rim use the same colour, so at 8% opacity the mark reads as one flat shape.
    glyph::handset(p, {QColor(0x1d, 0x4f, 0x9a), QColor(0x1d, 0x4f, 0x9a)});
    p.restore();
}

void paintPopup(QPainter& p, const QRectF& window, qreal titleHeight, const PopupLook& look) {
    const QRectF strip(window.left(), window.top(), window.width(), titleHeight);
    const QRectF body(window.left(), window.top() + titleHeight, window.width(),
                      window.height() - titleHeight);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The personal look uses the owner's flat colours and picks contrasting colours for the close
    // mark and frame.
    if (look.personal) {
        p.fillRect(body, look.background);
        p.fillRect(strip, look.title);
        closeMark(p, strip, contrastTo(look.title));
        frame(p, window, contrastTo(look.background));
    } else {
        paintPopupBackground(p, body);
        // The strip is painted after the body so it lies on top where they meet.
        paintPopupTitleStrip(p, strip);
        frame(p, window, QColor(0x3c, 0x4f, 0x66));
    }
    p.restore();
}

QPixmap popupTitlePixmap(const QSize& size, qreal ratio) {
    return paintedPixmap(size, ratio, paintPopupTitleStrip);
}

QPixmap popupBackgroundPixmap(const QSize& size, qreal ratio) {
    return paintedPixmap(size, ratio, paintPopupBackground);
}

} // namespace zolt::desktop
