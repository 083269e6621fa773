// The rebar: bands with tags in rows, its height, and chevrons that raise an
// event instead of dropping anything down themselves.

#include "desktop/foundation/Twips.h"
#include "desktop/foundation/controlpack/TrellisReBar.h"
#include "desktop/foundation/controlpack/TrellisToolBar.h"

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace zolt::desktop::test {
namespace {

// Six text-only buttons make a toolbar wider than the 150-pixel parent in the chevron test, so
// some of its buttons have to be hidden there.
TrellisToolBar* wideToolBar() {
    auto* bar = new TrellisToolBar;
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const char* caption :
         {"Line Closed", "Answering", "Events", "Forwarding", "Remote Access", "Journal"})
        bar->AddButton(QString(), -1, QLatin1String(caption));
    return bar;
}

// Indices follow the order of the AddBand calls, starting at 0. A tag lookup outside 0 to count
// minus 1, as with 3 or -1, gives an empty string. The menu bar and toolbar bands get a chevron,
// while the untagged label band added with false and true gets none.
TEST(ReBar, BandsAreNumberedFromZeroAndKnownByTheirTags) {
    TrellisReBar rebar;
    auto* menus = new QMenuBar;
    menus->addMenu(QStringLiteral("File"));
    EXPECT_EQ(rebar.AddBand(menus, QStringLiteral("MenuBar")), 0);
    EXPECT_EQ(rebar.AddBand(wideToolBar(), QStringLiteral("Toolbar1")), 1);
    EXPECT_EQ(rebar.AddBand(new QLabel, QString(), false, true), 2);
    EXPECT_EQ(rebar.BandCount(), 3);
    EXPECT_EQ(rebar.BandTag(0), QStringLiteral("MenuBar"));
    EXPECT_EQ(rebar.BandTag(1), QStringLiteral("Toolbar1"));
    EXPECT_EQ(rebar.BandTag(2), QString());
    EXPECT_EQ(rebar.BandTag(3), QString());
    EXPECT_EQ(rebar.BandTag(-1), QString());
    EXPECT_EQ(rebar.BandChild(0), menus);
    EXPECT_NE(rebar.Chevron(0), nullptr);
    EXPECT_NE(rebar.Chevron(1), nullptr);
    EXPECT_EQ(rebar.Chevron(2), nullptr);
    EXPECT_EQ(rebar.BandOfChevron(rebar.Chevron(1)), 1);
}

// The rebar sits in a shown 600-pixel parent so FitToParent has a width to take. Adding a second
// row must raise HeightChanged exactly once, carrying the height RebarHeight then reports.
TEST(ReBar, EachNewRowAddsToTheHeightAndSaysSo) {
    QWidget parent;
    auto* rebar = new TrellisReBar(&parent);
    rebar->AddBand(wideToolBar(), QStringLiteral("One"));
    parent.resize(600, 200);
    parent.show();
    rebar->FitToParent();
    const int one = rebar->RebarHeight();
    EXPECT_EQ(rebar->width(), 600);
    // The spy starts after the first row exists, so only height changes from later bands are
    // counted.
    QSignalSpy heights(rebar, &TrellisReBar::HeightChanged);
    rebar->AddBand(wideToolBar(), QStringLiteral("Two"));
    // The new band shows once the event loop has run.
    QCoreApplication::processEvents();
    rebar->FitToParent();
    ASSERT_EQ(heights.count(), 1);
    EXPECT_GT(heights.at(0).at(0).toInt(), one);
    EXPECT_EQ(rebar->RebarHeight(), heights.at(0).at(0).toInt());
    // A band beside the last one keeps the row count.
    rebar->AddBand(new QLabel(QStringLiteral("x")), QStringLiteral("Three"), false);
    QCoreApplication::processEvents();
    rebar->FitToParent();
    // Still one signal: the label joined the second row, so the height did not change.
    EXPECT_EQ(heights.count(), 1);
}

// The spacer takes band 0, so the toolbar is band 1. At 150 pixels wide the toolbar cannot show
// all six buttons, which is what makes its chevron visible.
TEST(ReBar, ANarrowToolBarsChevronRaisesChevronClickWithItsPlaceInTwips) {
    QWidget parent;
    auto* rebar = new TrellisReBar(&parent);
    TrellisToolBar* bar = wideToolBar();
    rebar->AddBand(new QLabel(QStringLiteral("spacer")), QString());
    rebar->AddBand(bar, QStringLiteral("Toolbar1"));
    parent.resize(150, 100);
    parent.show();
    rebar->FitToParent();
    QCoreApplication::processEvents();
    ASSERT_TRUE(bar->HasHiddenButtons());
    QToolButton* chevron = rebar->Chevron(1);
    ASSERT_TRUE(chevron && chevron->isVisible());

    QSignalSpy clicks(rebar, &TrellisReBar::ChevronClick);
    QTest::mouseClick(chevron, Qt::LeftButton);
    ASSERT_EQ(clicks.count(), 1);
    const QList<QVariant> args = clicks.at(0);
    // Right and bottom are expected as x plus width and y plus height, one pixel past QRect::right
    // and QRect::bottom, each converted with pixelsToTwips.
    const QRect onScreen(chevron->mapToGlobal(QPoint(0, 0)), chevron->size());
    EXPECT_EQ(args.at(0).toInt(), 1);
    EXPECT_EQ(args.at(1).toInt(), pixelsToTwips(onScreen.x()));
    EXPECT_EQ(args.at(2).toInt(), pixelsToTwips(onScreen.y()));
    EXPECT_EQ(args.at(3).toInt(), pixelsToTwips(onScreen.x() + onScreen.width()));
    EXPECT_EQ(args.at(4).toInt(), pixelsToTwips(onScreen.y() + onScreen.height()));
    // The toolbar's own drop-down stays shut: the owner decides.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    // The keyboard presses it too.
    chevron->setFocus();
    // The spy keeps its first entry, so a count of two shows the key press raised its own
    // ChevronClick.
    QTest::keyClick(chevron, Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

} // namespace
} // namespace zolt::desktop::test
