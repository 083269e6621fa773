/*
 * Builds the main and contacts toolbar picture lists in the order of MainToolImage and
 * ContactToolImage. Pictures taken from the shared list are mixed with ones painted from glyphs.
 * Each list is built once, on the first call, and later calls return the same list.
 */
#include "desktop/foundation/pictures/ToolbarImages.h"

#include "desktop/foundation/pictures/Glyphs.h"
#include "desktop/foundation/pictures/PaintedIcon.h"
#include "desktop/foundation/pictures/SharedImages.h"

namespace zolt::desktop {

using namespace pictures;
using glyph::Badge;

QList<QIcon> mainToolbarImages() {
    // Fetched on every call, but read only on the first call, when the static list is built.
    const QList<QIcon> shared = sharedImages();
    static const QList<QIcon> images = {
        shared.at(SharedImage::OpenLine),
        shared.at(SharedImage::CloseLine),
        shared.at(SharedImage::AnsweringMode),
        shared.at(SharedImage::CallEvents),
        shared.at(SharedImage::Forwarding),
        paintedIcon([](QPainter& p) {
            // The mobile glyph is drawn in a 16-by-16 box shifted two units left, and the globe
            // badge goes over it, giving the RemoteAccess picture.
            inBox(p, QRectF(-2, 0, 16, 16), [&] { glyph::mobile(p, tone::blue()); });
            glyph::badge(p, Badge::Globe);
        }),
        paintedIcon([](QPainter& p) { glyph::persons(p); }),
        shared.at(SharedImage::Settings),
        paintedIcon([](QPainter& p) { glyph::book(p, tone::brown()); }),
        shared.at(SharedImage::Search),
    };
    return images;
}

QList<QIcon> contactToolbarImages() {
    static const QList<QIcon> images = {
        paintedIcon([](QPainter& p) {
            glyph::person(p, tone::blue());
            glyph::badge(p, Badge::Cross);
        }),
        paintedIcon([](QPainter& p) {
            glyph::person(p, tone::blue());
            glyph::badge(p, Badge::Pencil);
        }),
        paintedIcon([](QPainter& p) {
            glyph::person(p, tone::blue());
            glyph::badge(p, Badge::Plus);
        }),
    };
    return images;
}

} // namespace zolt::desktop
