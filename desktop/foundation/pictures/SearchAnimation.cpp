/*
 * Makes the search window's animation pictures: a 44 x 36 open folder, a 16-pixel glass, the
 * glass's three places, and whole frames. searchAnimationFrames copies the folder for each place
 * and draws the glass on it, so the frames come in the same order as the places.
 */
#include "desktop/foundation/pictures/SearchAnimation.h"

#include "desktop/foundation/pictures/Glyphs.h"
#include "desktop/foundation/pictures/PaintedIcon.h"

#include <QPainter>

namespace zolt::desktop {

using namespace pictures;

namespace {

constexpr int kFolderWidth = 44;
constexpr int kFolderHeight = 36;
constexpr int kGlassSide = 16;

} // namespace

// paintedPixmap stretches the 16 units separately across 44 and 36 pixels.
QPixmap searchFolderPicture(qreal ratio) {
    return paintedPixmap(QSize(kFolderWidth, kFolderHeight), ratio,
                         [](QPainter& p) { glyph::folder(p, true); });
}

QIcon searchGlassPicture() {
    static const QIcon icon = paintedIcon([](QPainter& p) { glyph::magnifier(p); });
    return icon;
}

QList<QPoint> searchGlassPlaces() {
    // 100,120 / 300,120 / 150,250 twips at 15 twips a pixel.
    return {QPoint(7, 8), QPoint(20, 8), QPoint(10, 17)};
}

QList<QPixmap> searchAnimationFrames(qreal ratio) {
    const QPixmap folder = searchFolderPicture(ratio);
    // The glass is rendered once at the screen ratio and reused on every frame.
    const QPixmap glass = searchGlassPicture().pixmap(QSize(kGlassSide, kGlassSide), ratio);
    QList<QPixmap> frames;
    for (const QPoint& place : searchGlassPlaces()) {
        QPixmap frame = folder;
        QPainter p(&frame);
        // The places are logical pixels; the painter maps them through the folder's ratio.
        p.drawPixmap(place, glass);
        p.end();
        frames.append(frame);
    }
    return frames;
}

} // namespace zolt::desktop
