/*
 * Builds the calls lists' and the contacts list's pictures from painted glyphs, each list in the
 * order of its index enum in CallImages.h. Each list is built once in a function-local static and
 * returned as a QList copy. contactListImages takes four of its entries from callTypeImages by
 * index, so those pictures follow that list's order.
 */
#include "desktop/foundation/pictures/CallImages.h"

#include "desktop/foundation/pictures/Glyphs.h"
#include "desktop/foundation/pictures/PaintedIcon.h"

namespace zolt::desktop {

using namespace pictures;

namespace {

// A recorded call: the arrow of its way in or out and the red recording dot.
void recordedCall(QPainter& p, bool incoming) {
    // Incoming turns the green arrow by 180 degrees so it points to the bottom left; outgoing
    // keeps the blue one rising to the top right.
    if (incoming)
        rotated(p, 180, [&] { glyph::slantArrow(p, tone::green()); });
    else
        glyph::slantArrow(p, tone::blue());
    // Drawn after the arrow so the dot lies over it, shrunk into the bottom right quarter.
    inBox(p, QRectF(8, 8, 8, 8), [&] { glyph::record(p); });
}

} // namespace

QList<QIcon> callTypeImages() {
    static const QList<QIcon> images = {
        paintedIcon([](QPainter& p) { glyph::clock(p); }),
        paintedIcon([](QPainter& p) { glyph::flag(p, tone::grey()); }),
        paintedIcon([](QPainter& p) { glyph::exclamation(p, tone::grey()); }),
        paintedIcon([](QPainter& p) { glyph::flag(p, tone::red()); }),
        paintedIcon([](QPainter& p) { glyph::exclamation(p, tone::red()); }),
        paintedIcon([](QPainter& p) { glyph::sortArrow(p, false); }),
        paintedIcon([](QPainter& p) { glyph::sortArrow(p, true); }),
        paintedIcon([](QPainter& p) {
            glyph::voicemail(p, tone::blue());
            glyph::topBadge(p, glyph::Badge::Dot);
        }),
        paintedIcon([](QPainter& p) { glyph::voicemail(p, tone::grey()); }),
        paintedIcon([](QPainter& p) { recordedCall(p, true); }),
        paintedIcon([](QPainter& p) { recordedCall(p, false); }),
    };
    return images;
}

QList<QIcon> contactListImages() {
    const QList<QIcon> calls = callTypeImages();
    static const QList<QIcon> images = {
        calls.at(CallTypeImage::Emergency),       paintedIcon([](QPainter& p) { glyph::photo(p, false); }),
        calls.at(CallTypeImage::SortDescending),  calls.at(CallTypeImage::SortAscending),
        calls.at(CallTypeImage::EmergencyHeader), paintedIcon([](QPainter& p) { glyph::photo(p, true); }),
    };
    return images;
}

} // namespace zolt::desktop
