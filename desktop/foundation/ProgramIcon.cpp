/*
 * Draws the program's icon in code with QPainter: a rounded square and a handset path whose
 * coordinates are fractions of the side, so the one shape scales to any size.
 */
#include "desktop/foundation/ProgramIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace zolt::desktop {

namespace {

// A dark-red rounded square with a white handset: drawn, so no picture file
// has to travel with the program.
QPixmap drawIcon(int side) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = side;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(192, 0, 0));
    // Inset half a pixel so the antialiased edge stays inside; the corner radius is 18% of the
    // side, 5.76 pixels at 32.
    p.drawRoundedRect(QRectF(0.5, 0.5, s - 1, s - 1), s * 0.18, s * 0.18);

    QPainterPath handset;
    handset.moveTo(s * 0.22, s * 0.30);
    handset.cubicTo(s * 0.22, s * 0.62, s * 0.38, s * 0.78, s * 0.70, s * 0.78);
    handset.lineTo(s * 0.78, s * 0.66);
    handset.lineTo(s * 0.64, s * 0.56);
    handset.lineTo(s * 0.56, s * 0.62);
    handset.cubicTo(s * 0.48, s * 0.58, s * 0.42, s * 0.52, s * 0.38, s * 0.44);
    handset.lineTo(s * 0.44, s * 0.36);
    handset.lineTo(s * 0.34, s * 0.22);
    handset.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(handset);
    return pixmap;
}

} // namespace

QPixmap programPicture(int side) {
    return drawIcon(side);
}

QIcon programIcon() {
    // Built once, on the first call, from six drawn sizes; programPicture draws anew on each call.
    static const QIcon icon = [] {
        QIcon made;
        for (int side : {16, 22, 24, 32, 48, 64})
            made.addPixmap(drawIcon(side));
        return made;
    }();
    return icon;
}

} // namespace zolt::desktop
