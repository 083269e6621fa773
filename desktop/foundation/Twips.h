#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <cmath>

namespace zolt::desktop {

// The windows' design places and their layout formulas are in twips: 1440 to
// the inch, 15 to a pixel at the 96 dots per inch they were drawn for. Qt
// lays out in device-independent pixels of the same size, so one factor
// serves every screen.
inline constexpr int kTwipsPerPixel = 15;

// Rounded to the nearest pixel, halves away from zero.
inline int twipsToPixels(double twips) {
    return static_cast<int>(std::lround(twips / kTwipsPerPixel));
}
inline constexpr int pixelsToTwips(int pixels) {
    return pixels * kTwipsPerPixel;
}

inline QPoint twipsToPixels(const QPoint& twips) {
    return {twipsToPixels(twips.x()), twipsToPixels(twips.y())};
}
inline QSize twipsToPixels(const QSize& twips) {
    return {twipsToPixels(twips.width()), twipsToPixels(twips.height())};
}
// Corners are rounded, so rectangles that meet in twips meet in pixels too.
inline QRect twipsToPixels(const QRect& twips) {
    const int left = twipsToPixels(twips.x());
    const int top = twipsToPixels(twips.y());
    return {left, top, twipsToPixels(twips.x() + twips.width()) - left,
            twipsToPixels(twips.y() + twips.height()) - top};
}

inline constexpr QPoint pixelsToTwips(const QPoint& pixels) {
    return {pixelsToTwips(pixels.x()), pixelsToTwips(pixels.y())};
}
inline constexpr QSize pixelsToTwips(const QSize& pixels) {
    return {pixelsToTwips(pixels.width()), pixelsToTwips(pixels.height())};
}
inline constexpr QRect pixelsToTwips(const QRect& pixels) {
    return {pixelsToTwips(pixels.x()), pixelsToTwips(pixels.y()), pixelsToTwips(pixels.width()),
            pixelsToTwips(pixels.height())};
}

} // namespace zolt::desktop
