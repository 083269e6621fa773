#pragma once

#include <QRect>

namespace zolt::desktop {

// The main window's areas in twips, in the window's client coordinates (the
// top strip starts at 0). W and H are the window's size with its frame.
struct MainLayout {
    // The frame the formulas allow around the client area: the window's size
    // is the client area's plus these. Fixed, so that a stored size comes back
    // as the same client area whatever the desktop's decorations.
    static constexpr int kFrameWidth = 90;
    static constexpr int kFrameHeight = 480;

    int W = 0;
    int H = 0;
    int topStripHeight = 0;  // picHolder
    int statusBarHeight = 0; // trlStatusBar1

    QRect quickBar;     // picDefaultAnswering
    QRect daRings;      // picDA_Rings
    QRect daGreets;     // picDA_Greets
    QRect daRecMessage; // picDA_RecMessage
    QRect cmbGreets;
    QRect hostGreets; // tlbrHostCmbPlayerGRTN
    int lblGreetsWidth = 0;
    QRect caption; // PicPlace
    QRect tree;    // trlTreeView1
    QRect grid;    // trlGrid1
    QRect player;  // PicPlayer
    QRect noItems; // picNoItems
};

// Form_Resize: lays the areas out for the window size in W and H, each step
// with the values the steps before it left. A width or height that comes out
// below zero is not applied: that area keeps its previous one.
void layOutMainWindow(MainLayout& l);

// The splitter between the folder tree and the calls list: the band where the
// pointer drags the tree's edge (tree top < y < player strip top - 100).
bool inSplitterBand(const MainLayout& l, int y);

// A window's frame (pixels) kept on the screen area it opens on: a frame
// larger than the area is shrunk to it; a shrunk frame, and any frame when
// placeInside, is moved as little as it takes to lie inside the area.
QRect fitFrameToArea(QRect frame, const QRect& area, bool placeInside);

} // namespace zolt::desktop
