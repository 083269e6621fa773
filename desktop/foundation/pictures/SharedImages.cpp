/*
 * Builds the shared 33-icon set once, in the exact order of SharedImage's indices, since windows
 * look icons up by number. Most entries paint one glyph. withBadge pairs a plain drawing function
 * with a badge drawn over it. Small named functions supply the grey, closed-folder and mail
 * variants that several entries reuse.
 */
#include "desktop/foundation/pictures/SharedImages.h"

#include "desktop/foundation/pictures/Glyphs.h"
#include "desktop/foundation/pictures/PaintedIcon.h"

namespace zolt::desktop {

using namespace pictures;
using glyph::Badge;

namespace {

// Captures the function pointer and badge kind by value, so the icon can redraw at any later size.
// The object is drawn first and the badge over it.
QIcon withBadge(void (*object)(QPainter&), Badge kind) {
    return paintedIcon([object, kind](QPainter& p) {
        object(p);
        glyph::badge(p, kind);
    });
}

void closedFolder(QPainter& p) {
    glyph::folder(p, false);
}

void greyHandset(QPainter& p) {
    glyph::handset(p, tone::grey());
}

void greyEnvelope(QPainter& p) {
    glyph::envelope(p, tone::grey(), false);
}

void greyMobile(QPainter& p) {
    glyph::mobile(p, tone::grey());
}

void greyGlobe(QPainter& p) {
    glyph::globe(p, tone::grey());
}

void mailEnvelope(QPainter& p) {
    glyph::envelope(p, tone::sky(), false);
}

void ruledPage(QPainter& p) {
    glyph::page(p, true);
}

void journal(QPainter& p) {
    glyph::book(p, tone::brown());
}

} // namespace

// The list is built on the first call only; a change in order here changes every window's
// pictures.
QList<QIcon> sharedImages() {
    static const QList<QIcon> images = {
        paintedIcon([](QPainter& p) {
            glyph::envelope(p, tone::paper(), false);
            glyph::topBadge(p, Badge::Dot);
        }),
        paintedIcon([](QPainter& p) { glyph::envelope(p, tone::paper(), true); }),
        paintedIcon([](QPainter& p) { glyph::card(p); }),
        withBadge(ruledPage, Badge::Pencil),
        paintedIcon([](QPainter& p) { glyph::cross(p); }),
        paintedIcon([](QPainter& p) { glyph::floppy(p); }),
        withBadge(closedFolder, Badge::Arrow),
        paintedIcon([](QPainter& p) { glyph::arrow(p, tone::blue()); }),
        paintedIcon([](QPainter& p) { rotated(p, 180, [&] { glyph::arrow(p, tone::blue()); }); }),
        paintedIcon([](QPainter& p) { glyph::person(p, tone::blue()); }),
        paintedIcon([](QPainter& p) { glyph::bell(p, tone::amber()); }),
        paintedIcon([](QPainter& p) { glyph::globe(p, tone::blue()); }),
        paintedIcon([](QPainter& p) { glyph::gear(p, tone::slate()); }),
        paintedIcon([](QPainter& p) { glyph::magnifier(p); }),
        paintedIcon([](QPainter& p) { glyph::cassette(p); }),
        paintedIcon([](QPainter& p) { glyph::handset(p, tone::green()); }),
        withBadge(greyHandset, Badge::Off),
        paintedIcon([](QPainter& p) { glyph::keypad(p); }),
        withBadge(mailEnvelope, Badge::Arrow),
        paintedIcon([](QPainter& p) { glyph::mobile(p, tone::blue()); }),
        withBadge(closedFolder, Badge::Plus),
        withBadge(closedFolder, Badge::Pencil),
        withBadge(closedFolder, Badge::Cross),
        paintedIcon([](QPainter& p) { glyph::question(p); }),
        paintedIcon([](QPainter& p) { glyph::browser(p); }),
        paintedIcon([](QPainter& p) { glyph::stop(p); }),
        paintedIcon([](QPainter& p) { glyph::pause(p); }),
        paintedIcon([](QPainter& p) { glyph::play(p); }),
        paintedIcon([](QPainter& p) { mailEnvelope(p); }),
        withBadge(greyEnvelope, Badge::Off),
        withBadge(greyMobile, Badge::Off),
        withBadge(greyGlobe, Badge::Off),
        withBadge(journal, Badge::Globe),
    };
    return images;
}

} // namespace zolt::desktop
