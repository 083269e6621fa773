/*
 * Builds the settings dialog's page icons once, in the order of SettingsPageImage's indices.
 * LineSchedule is a clock with a handset badge; the other pages use a single glyph each.
 */
#include "desktop/foundation/pictures/SettingsImages.h"

#include "desktop/foundation/pictures/Glyphs.h"
#include "desktop/foundation/pictures/PaintedIcon.h"

namespace zolt::desktop {

using namespace pictures;

QList<QIcon> settingsPageImages() {
    static const QList<QIcon> images = {
        paintedIcon([](QPainter& p) { glyph::sliders(p); }),
        paintedIcon([](QPainter& p) { glyph::deskPhone(p); }),
        paintedIcon([](QPainter& p) {
            glyph::clock(p);
            glyph::badge(p, glyph::Badge::Handset);
        }),
        paintedIcon([](QPainter& p) { glyph::speech(p); }),
        paintedIcon([](QPainter& p) { glyph::book(p, tone::brown()); }),
        paintedIcon([](QPainter& p) { glyph::wrench(p); }),
    };
    return images;
}

} // namespace zolt::desktop
