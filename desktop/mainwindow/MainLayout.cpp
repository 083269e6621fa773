/*
 * Sizes and places the main window's areas in twips from its size, tests the splitter band, and
 * keeps a window frame on a screen area; the functions share no state.
 */
#include "desktop/mainwindow/MainLayout.h"

#include <algorithm>

namespace zolt::desktop {

namespace {

void setWidth(QRect& r, int width) {
    if (width >= 0)
        r.setWidth(width);
}

void setHeight(QRect& r, int height) {
    if (height >= 0)
        r.setHeight(height);
}

} // namespace

void layOutMainWindow(MainLayout& l) {
    const int W = l.W;
    const int H = l.H;
    l.tree.moveLeft(0);
    setWidth(l.caption, W - 200);
    setWidth(l.quickBar, W - 100);
    l.quickBar.moveTop(l.topStripHeight);
    l.caption.moveTop(l.topStripHeight + l.quickBar.height() + 40);
    l.daRecMessage.moveLeft(W - l.daRecMessage.width());
    setWidth(l.daGreets, W - (l.daRings.width() + l.daRecMessage.width()));
    setWidth(l.cmbGreets, l.daGreets.width() - l.hostGreets.width());
    l.hostGreets.moveLeft(l.cmbGreets.width() + l.lblGreetsWidth + 180);
    // The tree and the grid share this top, and the height steps below read it back through
    // tree.top().
    const int treeTop = l.topStripHeight + l.caption.height() + l.quickBar.height() + 100;
    l.tree.moveTop(treeTop);
    l.grid.moveTop(treeTop);
    setHeight(l.tree, H - (l.statusBarHeight + l.tree.top() + 500));
    l.grid.moveLeft(l.tree.width() + 30);
    setWidth(l.grid, W - (l.grid.left() + 90));
    setHeight(l.grid, H - (l.tree.top() + l.player.height() + 1000));
    l.player.moveLeft(l.tree.width());
    // The player sits 20 below the grid's bottom, so the grid's height computed just before fixes
    // the player's top.
    l.player.moveTop(l.grid.height() + l.grid.top() + 20);
    l.noItems.moveTop(l.grid.top() + 700);
    l.noItems.moveLeft(l.grid.width() / 2 + l.grid.left() - l.noItems.width() / 2);
}

bool inSplitterBand(const MainLayout& l, int y) {
    return l.tree.top() < y && y < l.player.top() - 100;
}

QRect fitFrameToArea(QRect frame, const QRect& area, bool placeInside) {
    if (area.isEmpty())
        return frame;
    bool moveInside = placeInside;
    if (frame.width() > area.width()) {
        frame.setWidth(area.width());
        moveInside = true;
    }
    if (frame.height() > area.height()) {
        frame.setHeight(area.height());
        moveInside = true;
    }
    if (moveInside) {
        // The frame is no larger than the area by now, so the upper bound never falls below the
        // lower, as std::clamp requires. For example, an area 0 to 1919 wide and a frame 800 wide
        // at left 1500 gives clamp(1500, 0, 1120), which is 1120.
        frame.moveLeft(std::clamp(frame.left(), area.left(), area.right() + 1 - frame.width()));
        frame.moveTop(std::clamp(frame.top(), area.top(), area.bottom() + 1 - frame.height()));
    }
    return frame;
}

} // namespace zolt::desktop
