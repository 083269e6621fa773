#pragma once

#include <QColor>
#include <QPainter>
#include <QPixmap>
#include <QRectF>
#include <QSize>

namespace zolt::desktop {

// How the incoming-call pop-up looks: its own skin, or the owner's plain
// colours (the "Personal" style).
struct PopupLook {
    bool personal = false;
    QColor title;      // the title strip, personal style
    QColor background; // the window, personal style
};

// Paints the whole pop-up: a title strip titleHeight high over the
// background, with a close mark at the strip's right end and a thin frame.
void paintPopup(QPainter& p, const QRectF& window, qreal titleHeight, const PopupLook& look);

// The skin's two pictures, for a window that shows them as separate parts
// (imgTop and imgMain) so that the personal style can hide them.
void paintPopupTitleStrip(QPainter& p, const QRectF& strip);
void paintPopupBackground(QPainter& p, const QRectF& area);
QPixmap popupTitlePixmap(const QSize& size, qreal ratio = 1.0);
QPixmap popupBackgroundPixmap(const QSize& size, qreal ratio = 1.0);

// The close area at the right end of a title strip (imgClose).
QRectF popupCloseArea(const QRectF& strip);
// The colour of the caller's texts on the skin (the title stays silver).
QColor popupSkinTextColour();
// The title's silver.
QColor popupTitleTextColour();

} // namespace zolt::desktop
