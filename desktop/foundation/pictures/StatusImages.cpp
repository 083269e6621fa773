/*
 * Provides the line status icons, the tray pictures and the fault mark. Line status reuses the
 * shared open and close pictures and adds three painted states, two of them built with the
 * sounding helper. The tray's new-calls and warning pictures draw the program icon at the
 * painter's device size and put a badge on top. Each painted icon is made once and kept in a
 * static.
 */
#include "desktop/foundation/pictures/StatusImages.h"

#include "desktop/foundation/ProgramIcon.h"
#include "desktop/foundation/pictures/Glyphs.h"
#include "desktop/foundation/pictures/PaintedIcon.h"
#include "desktop/foundation/pictures/SharedImages.h"

#include <cmath>

namespace zolt::desktop {

using namespace pictures;
using glyph::Badge;

namespace {

// A handset that sounds: smaller, with waves at the top right.
void sounding(QPainter& p, const Tone& set, const Tone& wave) {
    // The handset shrinks to 13 units in the lower left, leaving the top right free for the waves
    // drawn at full size.
    inBox(p, QRectF(0, 3, 13, 13), [&] { glyph::handset(p, set); });
    glyph::waves(p, wave);
}

} // namespace

QList<QIcon> lineStatusImages() {
    const QList<QIcon> shared = sharedImages();
    static const QList<QIcon> images = {
        shared.at(SharedImage::OpenLine),
        shared.at(SharedImage::CloseLine),
        paintedIcon([](QPainter& p) {
            glyph::handset(p, tone::green());
            glyph::badge(p, Badge::Clock);
        }),
        paintedIcon([](QPainter& p) { sounding(p, tone::orange(), tone::orange()); }),
        paintedIcon([](QPainter& p) {
            // The handset's fill is 20% lighter than blue's, under green waves.
            sounding(p, {tone::blue().fill.lighter(120), tone::blue().rim}, tone::green());
        }),
    };
    return images;
}

QIcon trayPicture(TrayPicture which) {
    switch (which) {
    case TrayPicture::Normal:
        return programIcon();
    case TrayPicture::NewCalls: {
        static const QIcon icon = paintedIcon([](QPainter& p) {
            // The painter's unit length times 16 gives the icon's device side, so the program icon
            // is fetched at the exact size drawn; at 32 pixels the scale is 2 and the side is 32.
            const int side = qRound(16 * std::hypot(p.transform().m11(), p.transform().m12()));
            // An empty source rect draws the whole pixmap into the 16-unit square.
            p.drawPixmap(QRectF(0, 0, 16, 16), programIcon().pixmap(side, side), QRectF());
            glyph::topBadge(p, Badge::Dot);
        });
        return icon;
    }
    case TrayPicture::Warning: {
        static const QIcon icon = paintedIcon([](QPainter& p) {
            const int side = qRound(16 * std::hypot(p.transform().m11(), p.transform().m12()));
            p.drawPixmap(QRectF(0, 0, 16, 16), programIcon().pixmap(side, side), QRectF());
            glyph::badge(p, Badge::Cross);
        });
        return icon;
    }
    case TrayPicture::Blank: {
        // Draws nothing, giving a transparent picture of the tray's size.
        static const QIcon icon = paintedIcon([](QPainter&) {});
        return icon;
    }
    }
    // Reached only for values outside the enum, and gives a null icon.
    return QIcon();
}

QIcon faultMark() {
    static const QIcon icon = paintedIcon([](QPainter& p) { glyph::exclamation(p, tone::red()); });
    return icon;
}

} // namespace zolt::desktop
