#pragma once

#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include <functional>

namespace zolt::desktop::pictures {

// Draws one picture on a 16 x 16 unit square; the painter is already scaled
// to the size asked for and antialiased.
using Drawing = std::function<void(QPainter&)>;

// An icon that draws itself afresh at every size and pixel ratio it is asked
// for (16, 24, 32, 40 pixels, high-DPI screens), so nothing is ever scaled from
// a bitmap. Pixmaps are cached per size and mode; the disabled mode is a pale
// grey copy.
QIcon paintedIcon(Drawing drawing);

// A picture of any shape drawn once: the 16 units run across the width and
// down the height; ratio is the screen's device pixel ratio.
QPixmap paintedPixmap(const QSize& size, qreal ratio, const Drawing& drawing);

// The width in painter units of the rim around every shape: one device pixel
// at 16 pixels, growing to at most two and a half at large sizes, whatever
// scaling the drawing applied since.
qreal rimWidth(const QPainter& p);

} // namespace zolt::desktop::pictures
