// The tab control: tabs numbered from 1 with keys, selection by number or
// key, the event of a change and the pages' rectangle.

#include "desktop/foundation/controlpack/TrellisTabControl.h"

#include <QPixmap>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace zolt::desktop::test {
namespace {

// Each test starts from three tabs. Tab 1 has picture 0. Tab 2 has no picture argument. Tab 3 asks
// for picture 7, but the list holds only one picture. The keys "web" and "Web" differ only in
// letter case, and AddTab returns the number the new tab gets.
class TabControl : public testing::Test {
protected:
    void SetUp() override {
        QPixmap red(16, 16);
        red.fill(Qt::red);
        tabs_.setImageList({QIcon(red)});
        EXPECT_EQ(tabs_.AddTab(QStringLiteral("phone"), QStringLiteral("Telephone"), 0), 1);
        EXPECT_EQ(tabs_.AddTab(QStringLiteral("web"), QStringLiteral("Web")), 2);
        EXPECT_EQ(tabs_.AddTab(QStringLiteral("Web"), QStringLiteral("Other"), 7), 3);
        tabs_.resize(400, 300);
    }
    TrellisTabControl tabs_;
};

TEST_F(TabControl, TabsAreNumberedFromOneAndFoundByTheirKeys) {
    EXPECT_EQ(tabs_.TabCount(), 3);
    EXPECT_EQ(tabs_.TabKey(2), QStringLiteral("web"));
    // Numbers outside 1 to TabCount give an empty key: 0 and 4, when there are three tabs.
    EXPECT_EQ(tabs_.TabKey(0), QString());
    EXPECT_EQ(tabs_.TabKey(4), QString());
    EXPECT_EQ(tabs_.TabForKey(QStringLiteral("web")), 2);
    // Key lookup heeds letter case, so "Web" finds tab 3, not tab 2.
    EXPECT_EQ(tabs_.TabForKey(QStringLiteral("Web")), 3);
    // An unknown key gives 0, which is never a tab number.
    EXPECT_EQ(tabs_.TabForKey(QStringLiteral("fax")), 0);
    EXPECT_EQ(tabs_.TabCaption(1), QStringLiteral("Telephone"));
    // tabIcon counts from 0, unlike the tab numbers, so index 0 is tab 1, which took picture 0.
    EXPECT_FALSE(tabs_.tabIcon(0).isNull());
    // A picture the list does not have shows none.
    EXPECT_TRUE(tabs_.tabIcon(2).isNull());
    ASSERT_NE(tabs_.TabPage(3), nullptr);
    EXPECT_EQ(tabs_.SelectedTab(), 1);
}

TEST_F(TabControl, SelectingByNumberOrKeyRaisesTabClick) {
    QSignalSpy clicks(&tabs_, &TrellisTabControl::TabClick);
    tabs_.SelectTab(2);
    tabs_.SelectTab(QStringLiteral("Web"));
    // An out-of-range number and an unknown key change nothing and raise no TabClick, so the count
    // stays 2 and tab 3 stays selected.
    tabs_.SelectTab(9);
    tabs_.SelectTab(QStringLiteral("fax"));
    EXPECT_EQ(tabs_.SelectedTab(), 3);
    ASSERT_EQ(clicks.count(), 2);
    EXPECT_EQ(clicks.at(0).at(0).toInt(), 2);
    EXPECT_EQ(clicks.at(1).at(0).toInt(), 3);
}

TEST_F(TabControl, AClickOnATabSelectsItAndThePagesLieBelowTheTabs) {
    // The control is shown so the bar has real geometry to click on.
    tabs_.show();
    QSignalSpy clicks(&tabs_, &TrellisTabControl::TabClick);
    QTabBar* bar = tabs_.tabBar();
    // tabRect also counts from 0, so index 1 is tab 2, and TabClick carries 2.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    EXPECT_EQ(tabs_.SelectedTab(), 2);
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).toInt(), 2);
    const QRect client = tabs_.ClientRect();
    // ClientRect is in the control's own coordinates, starting at or below the bar's bottom edge.
    EXPECT_GE(client.top(), bar->geometry().bottom());
    EXPECT_TRUE(tabs_.rect().contains(client));
    const QWidget* page = tabs_.TabPage(2);
    // Page 2's rectangle, mapped into the control's coordinates, must lie wholly inside
    // ClientRect.
    EXPECT_TRUE(client.contains(QRect(page->mapTo(&tabs_, QPoint(0, 0)), page->size())));
}

} // namespace
} // namespace zolt::desktop::test
