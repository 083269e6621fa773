/*
 * Paints the folder tree's pictures, in TreeImage order, and the two drag pictures shown over the
 * tree. Each is built once in a function-local static and returned by value.
 */
#include "desktop/foundation/pictures/FolderImages.h"

#include "desktop/foundation/pictures/Glyphs.h"
#include "desktop/foundation/pictures/PaintedIcon.h"

namespace zolt::desktop {

using namespace pictures;

QList<QIcon> folderTreeImages() {
    static const QList<QIcon> images = {
        paintedIcon([](QPainter& p) { glyph::monitor(p); }),
        paintedIcon([](QPainter& p) { glyph::folder(p, true); }),
        paintedIcon([](QPainter& p) { glyph::folder(p, false, tone::amber(), true); }),
        paintedIcon([](QPainter& p) { glyph::calendar(p); }),
        paintedIcon([](QPainter& p) { glyph::calendars(p); }),
        paintedIcon([](QPainter& p) {
            // Saved: a closed folder with the disk badge in its bottom right corner.
            glyph::folder(p, false);
            glyph::badge(p, glyph::Badge::Disk);
        }),
        paintedIcon([](QPainter& p) { glyph::bin(p); }),
        paintedIcon([](QPainter& p) {
            // An open folder with a calendar badge, the open year, month or day folder.
            glyph::folder(p, true);
            glyph::badge(p, glyph::Badge::Calendar);
        }),
        paintedIcon([](QPainter& p) { glyph::folder(p, false); }),
        paintedIcon([](QPainter& p) { glyph::history(p); }),
    };
    return images;
}

QIcon dragAllowedPicture() {
    static const QIcon icon = paintedIcon([](QPainter& p) {
        // The card is shrunk to 15 units at the top left, and the green arrow badge drawn after it
        // covers its bottom right.
        inBox(p, QRectF(0, 0, 15, 15), [&] { glyph::card(p); });
        glyph::badge(p, glyph::Badge::Arrow);
    });
    return icon;
}

QIcon dragRefusedPicture() {
    static const QIcon icon = paintedIcon([](QPainter& p) { glyph::noEntry(p); });
    return icon;
}

} // namespace zolt::desktop
