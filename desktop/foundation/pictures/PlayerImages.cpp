/*
 * Builds the icon lists for the message players, the greeting and sound preview toolbars, and the
 * call controller. Each list's order matches its Index enum in the header. Play, Stop and Delete
 * are taken from the shared set and the rest are painted here. Every list is built once, on its
 * first call, and then returned by copy.
 */
#include "desktop/foundation/pictures/PlayerImages.h"

#include "desktop/foundation/pictures/Glyphs.h"
#include "desktop/foundation/pictures/PaintedIcon.h"
#include "desktop/foundation/pictures/SharedImages.h"

namespace zolt::desktop {

using namespace pictures;
using glyph::Badge;

QList<QIcon> playerImages() {
    const QList<QIcon> shared = sharedImages();
    // The static list is built on the first call only; later calls still fetch sharedImages() but
    // do not use it.
    static const QList<QIcon> images = {shared.at(SharedImage::Play), shared.at(SharedImage::Stop)};
    return images;
}

QList<QIcon> greetingPreviewImages() {
    const QList<QIcon> shared = sharedImages();
    static const QList<QIcon> images = {
        shared.at(SharedImage::Play),
        shared.at(SharedImage::Stop),
        paintedIcon([](QPainter& p) {
            // The microphone moves 2 units left to leave room for the badge at the right.
            inBox(p, QRectF(-2, 0, 16, 16), [&] { glyph::microphone(p); });
            glyph::badge(p, Badge::Plus);
        }),
        shared.at(SharedImage::Delete),
    };
    return images;
}

QList<QIcon> soundPreviewImages() {
    const QList<QIcon> shared = sharedImages();
    static const QList<QIcon> images = {
        shared.at(SharedImage::Play),
        shared.at(SharedImage::Stop),
        paintedIcon([](QPainter& p) {
            // The note shrinks to 15 units and moves 1 unit up and left before the badge is drawn
            // over it.
            inBox(p, QRectF(-1, -1, 15, 15), [&] { glyph::note(p); });
            glyph::badge(p, Badge::Plus);
        }),
        shared.at(SharedImage::Delete),
    };
    return images;
}

QList<QIcon> callControlImages() {
    const QList<QIcon> shared = sharedImages();
    static const QList<QIcon> images = {
        paintedIcon([](QPainter& p) { glyph::record(p); }),
        shared.at(SharedImage::AnsweringMode),
        paintedIcon([](QPainter& p) {
            glyph::handset(p, tone::green());
            glyph::badge(p, Badge::Cross);
        }),
        paintedIcon([](QPainter& p) {
            glyph::bell(p, tone::grey());
            glyph::badge(p, Badge::Off);
        }),
        paintedIcon([](QPainter& p) { rotated(p, 135, [&] { glyph::handset(p, tone::red()); }); }),
    };
    return images;
}

} // namespace zolt::desktop
