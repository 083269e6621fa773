// The main window's layout formulas, in twips, apart from any widget.

#include "desktop/mainwindow/MainLayout.h"

#include <gtest/gtest.h>

namespace zolt::desktop::test {
namespace {

// A window of the default width with the design's panels: the quick
// answering bar shown, a tree 3000 twips wide.
MainLayout designLayout(int W, int H, int quickBar = 495) {
    MainLayout l;
    l.W = W;
    l.H = H;
    // The design's fixed heights: a top strip of 1200 twips, a status bar and caption strip of 375
    // each, and a player strip of 1455 further down.
    l.topStripHeight = 1200;
    l.statusBarHeight = 375;
    // The quick bar's height is the parameter, so passing 0 lays the window out with the bar
    // switched off.
    l.quickBar = QRect(0, 0, 12765, quickBar);
    l.daRings = QRect(0, 0, 1695, 375);
    l.daGreets = QRect(1680, 0, 8000, 375);
    l.daRecMessage = QRect(0, 0, 2655, 375);
    l.cmbGreets = QRect(840, 60, 6000, 315);
    l.hostGreets = QRect(0, 45, 1500, 360);
    l.lblGreetsWidth = 705;
    l.caption = QRect(30, 0, 12000, 375);
    l.tree = QRect(0, 0, 3000, 100);
    l.grid = QRect(0, 0, 100, 100);
    l.player = QRect(0, 0, 17160, 1455);
    l.noItems = QRect(0, 0, 4695, 255);
    return l;
}

TEST(MainLayout, AWindowOfTheDefaultWidthLaysOutAsDesigned) {
    MainLayout l = designLayout(12765, 7275);
    layOutMainWindow(l);
    // The caption is W - 200 wide: 12765 - 200 = 12565.
    EXPECT_EQ(l.caption.width(), 12565);
    // The quick bar takes W - 100, so 12665 here and 50 in the narrow window below.
    EXPECT_EQ(l.quickBar.width(), 12665);
    // The recording strip is right-aligned: 12765 - 2655 = 10110.
    EXPECT_EQ(l.daRecMessage.left(), 10110);
    // The greetings strip fills the gap between the rings strip and the recording strip: 12765 -
    // 2655 - 1695 = 8415.
    EXPECT_EQ(l.daGreets.width(), 8415);
    EXPECT_EQ(l.cmbGreets.width(), 8415 - 1500);
    // 6915 is the combo's width, so the host box starts after the combo, the 705-twip label and a
    // 180-twip gap.
    EXPECT_EQ(l.hostGreets.left(), 6915 + 705 + 180);
    // The list starts 30 twips right of the tree's 3000-twip width, and its width leaves 120 twips
    // for the tree's margin and the gap.
    EXPECT_EQ(l.grid.left(), 3030);
    EXPECT_EQ(l.grid.width(), 12765 - (3000 + 120));
    EXPECT_EQ(l.tree.left(), 0);
}

TEST(MainLayout, AreasStackBelowTheTopStrip) {
    MainLayout l = designLayout(12765, 7275);
    layOutMainWindow(l);
    EXPECT_EQ(l.quickBar.top(), 1200);
    // The caption strip lies 40 twips under the quick bar: 1200 + 495 + 40 = 1735.
    EXPECT_EQ(l.caption.top(), 1200 + 495 + 40);
    // The tree and list start under the top strip, quick bar and caption, plus 100: 1200 + 375 +
    // 495 + 100 = 2170.
    const int treeTop = 1200 + 375 + 495 + 100;
    EXPECT_EQ(l.tree.top(), treeTop);
    EXPECT_EQ(l.grid.top(), treeTop);
    // The tree reserves 500 twips above the status bar: 7275 - (375 + 2170 + 500) = 4230.
    EXPECT_EQ(l.tree.height(), 7275 - (375 + treeTop + 500));
    // The list leaves room for the player strip and 1000 twips more: 7275 - (2170 + 1455 + 1000) =
    // 2650.
    EXPECT_EQ(l.grid.height(), 7275 - (treeTop + 1455 + 1000));
    EXPECT_EQ(l.player.left(), 3000);
    EXPECT_EQ(l.player.top(), l.grid.top() + l.grid.height() + 20);
    EXPECT_EQ(l.player.size(), QSize(17160, 1455));
    // The empty-list notice sits 700 twips below the list top and is centred across the list's
    // width.
    EXPECT_EQ(l.noItems.top(), treeTop + 700);
    EXPECT_EQ(l.noItems.left(), l.grid.width() / 2 + l.grid.left() - 4695 / 2);
}

TEST(MainLayout, WithTheQuickAnsweringBarOffTheCaptionStripSitsUnderTheTopStrip) {
    MainLayout l = designLayout(12765, 7275, 0);
    layOutMainWindow(l);
    EXPECT_EQ(l.caption.top(), 1200 + 40);
    EXPECT_EQ(l.tree.top(), 1200 + 375 + 100);
}

TEST(MainLayout, SizesBelowZeroAreNotAppliedAndTheNextStepsGoOn) {
    // At 150 by 900 twips, the caption's width (150 - 200) and the list's width and height come
    // out negative.
    MainLayout l = designLayout(150, 900);
    const QRect caption = l.caption;
    const QRect grid = l.grid;
    layOutMainWindow(l);
    // W - 200 and the list's width and height are negative: kept.
    EXPECT_EQ(l.caption.width(), caption.width());
    EXPECT_EQ(l.grid.width(), grid.width());
    EXPECT_EQ(l.grid.height(), grid.height());
    EXPECT_EQ(l.quickBar.width(), 50);
    // Places are still applied, from the kept sizes.
    EXPECT_EQ(l.player.top(), l.grid.top() + grid.height() + 20);
    // A negative place is applied as it comes: 150 - 2655 = -2505.
    EXPECT_EQ(l.daRecMessage.left(), 150 - 2655);
}

TEST(MainLayout, TheSplitterBandLiesBetweenTheTreeTopAndTheStripAbove) {
    MainLayout l = designLayout(12765, 7275);
    layOutMainWindow(l);
    const int top = l.tree.top();
    // The band runs from the tree top to 100 twips above the player strip, and both ends are
    // outside it.
    const int bottom = l.player.top() - 100;
    struct Case {
        int y;
        bool in;
    };
    for (const Case& c : {Case{top, false}, Case{top + 1, true}, Case{bottom - 1, true}, Case{bottom, false},
                          Case{top - 500, false}, Case{bottom + 500, false}})
        EXPECT_EQ(inSplitterBand(l, c.y), c.in) << c.y;
}

} // namespace
} // namespace zolt::desktop::test
