// Clicks on the status panels, and the line-mode items of the menus: what
// pops up where, what the service link is asked and what is stored.

#include "desktop/foundation/Twips.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/controlpack/TrellisPopupMenu.h"
#include "desktop/foundation/controlpack/TrellisStatusBar.h"
#include "tests/desktop/mainwindow/MainWindowFixture.h"

#include <QAction>
#include <QMenu>
#include <QTest>

namespace zolt::desktop::test {
namespace {

class StatusPanelsTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        window().Show();
        // High on the screen, so a menu below the status bar fits where it is put.
        window().move(0, 0);
        window().resize(640, 320);
        QCoreApplication::processEvents();
        link_.calls.clear();
    }

    TrellisStatusBar& bar() { return *window().trlStatusBar1(); }
    // A real press of the mouse on the panel.
    void clickPanel(int panel, Qt::MouseButton button) {
        const QPoint at = bar().PanelRect(panel).center();
        QWidget* target = bar().childAt(at);
        ASSERT_NE(target, nullptr) << panel;
        QTest::mouseClick(target, button, {}, target->mapFrom(&bar(), at));
    }
    QMenu* groupOf(const char* key) {
        TrellisPopupMenu* menu = window().m_cMenu();
        return menu->groupOf(menu->IndexForKey(QLatin1String(key)));
    }
    // The status panels' menus and the line-mode group that are up.
    QList<QMenu*> menusUp() {
        QList<QMenu*> up;
        for (const char* key : {"cpOpenVoiceMail", "cpOpenWeb-Server", "cpOpenMailNotice", "ON", "stShow"}) {
            QMenu* group = groupOf(key);
            if (group && group->isVisible() && !up.contains(group))
                up << group;
        }
        return up;
    }
    void closeMenus() {
        for (QMenu* menu : menusUp())
            menu->hide();
    }
};

struct PanelMenuCase {
    int panel;
    const char* key; // the item the menu is designated by
    int reference;   // the panel whose place it is put by
    int acrossTwips; // from the reference panel's left edge
};

class PanelMenu : public StatusPanelsTest, public testing::WithParamInterface<PanelMenuCase> {};

TEST_P(PanelMenu, ALeftClickPopsThePanelsGroupUpByItsReferencePanel) {
    const PanelMenuCase& c = GetParam();
    ASSERT_TRUE(menusUp().isEmpty());
    clickPanel(c.panel, Qt::LeftButton);
    QMenu* group = groupOf(c.key);
    ASSERT_EQ(menusUp(), QList<QMenu*>{group});
    const QRect reference = bar().PanelRect(c.reference);
    const QPoint expected =
        bar().mapToGlobal(reference.topLeft() + QPoint(twipsToPixels(c.acrossTwips), twipsToPixels(300)));
    EXPECT_EQ(group->pos(), expected);
    TrellisPopupMenu* menu = window().m_cMenu();
    EXPECT_EQ(group->defaultAction(), menu->action(menu->IndexForKey(QLatin1String(c.key))));
    closeMenus();
    EXPECT_TRUE(link_.calls.filter(QStringLiteral("LineDisplay")).isEmpty());
    // Once it is gone, the next left click brings it again.
    clickPanel(c.panel, Qt::LeftButton);
    EXPECT_EQ(menusUp(), QList<QMenu*>{group});
    closeMenus();

    // Another button shows no menu and gives the status bar the focus.
    window().trlGrid1()->setFocus();
    clickPanel(c.panel, Qt::RightButton);
    EXPECT_TRUE(menusUp().isEmpty());
    EXPECT_EQ(window().focusWidget(), &bar());
}

INSTANTIATE_TEST_SUITE_P(Panels, PanelMenu,
                         testing::Values(PanelMenuCase{1, "cpOpenVoiceMail", 1, 100},
                                         PanelMenuCase{2, "cpOpenWeb-Server", 1, 600},
                                         PanelMenuCase{3, "cpOpenMailNotice", 3, 1100}),
                         [](const testing::TestParamInfo<PanelMenuCase>& testCase) {
                             return "panel" + std::to_string(testCase.param.panel);
                         });

TEST_F(StatusPanelsTest, TheLinePanelOpensTheCallControllerWithAnyButtonAndTheClockAndCountDoNothing) {
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        link_.calls.clear();
        clickPanel(6, button);
        EXPECT_EQ(link_.calls.filter(QStringLiteral("LineDisplay")),
                  QStringList{QStringLiteral("ShowLineDisplay()")})
            << button;
        EXPECT_TRUE(menusUp().isEmpty());
    }
    for (const int panel : {4, 5}) {
        link_.calls.clear();
        clickPanel(panel, Qt::LeftButton);
        EXPECT_EQ(link_.calls, QStringList()) << panel;
        EXPECT_TRUE(menusUp().isEmpty()) << panel;
    }
}

struct LineModeCase {
    const char* key;
    const char* asked; // of the service link, which stores what it sends
};

class LineModeItem : public StatusPanelsTest, public testing::WithParamInterface<LineModeCase> {};

TEST_P(LineModeItem, AsksForTheModeAndStoresNothingItself) {
    const LineModeCase& c = GetParam();
    const QString lineStat = QStringLiteral("Properties\\TabLineStat");
    setSetting(lineStat, QStringLiteral("cmbLineStat"), QStringLiteral("0"));
    globals().gsTimeOn = QStringLiteral("4:00:00 PM");
    globals().gsTimeOff = QStringLiteral("8:00:00 AM");
    TrellisPopupMenu* menu = window().m_cMenu();
    const int index = menu->IndexForKey(QLatin1String(c.key));
    ASSERT_GT(index, 0);

    menu->action(index)->trigger();
    EXPECT_EQ(link_.calls.filter(QStringLiteral("SetLineMode")), QStringList{QLatin1String(c.asked)});
    EXPECT_EQ(setting(lineStat, QStringLiteral("cmbLineStat")), QStringLiteral("0"));
}

INSTANTIATE_TEST_SUITE_P(
    Menus, LineModeItem,
    testing::Values(LineModeCase{"ON", "SetLineMode(0||)"}, LineModeCase{"stOpenLine", "SetLineMode(0||)"},
                    LineModeCase{"OFF", "SetLineMode(1||)"}, LineModeCase{"stCloseLine", "SetLineMode(1||)"},
                    LineModeCase{"AUTO", "SetLineMode(2|4:00:00 PM|8:00:00 AM)"}),
    [](const testing::TestParamInfo<LineModeCase>& testCase) { return std::string(testCase.param.key); });

} // namespace
} // namespace zolt::desktop::test
