#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QPoint>

namespace zolt::desktop {

// The search window's running picture: a magnifying glass that moves over a
// folder, one place per tick, while a search runs.

// The folder (picFolder), 44 x 36 pixels.
QPixmap searchFolderPicture(qreal ratio = 1.0);
// The glass (imgSearch), 16 pixels; also the search window's own icon.
QIcon searchGlassPicture();
// The glass's places over the folder, in pixels from the folder's top left,
// in the order the ticks visit them.
QList<QPoint> searchGlassPlaces();
// The folder with the glass at each place, for a window that shows whole frames.
QList<QPixmap> searchAnimationFrames(qreal ratio = 1.0);

} // namespace zolt::desktop
