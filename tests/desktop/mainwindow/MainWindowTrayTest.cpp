// The main window's side of the tray: a balloon click, a left and a right
// click on the icon, each ending the blink, and hiding and showing the window
// from the menus. The events come from the tray icon itself.

#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisPopupMenu.h"
#include "desktop/foundation/controlpack/TrellisStatusBar.h"
#include "tests/desktop/mainwindow/MainWindowFixture.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>

namespace zolt::desktop::test {
namespace {

class MainWindowTrayTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        frmSysTray::setTrayAvailableForTesting(true);
    }

    frmSysTray& tray() { return *window().m_frmSysTray(); }
    QSystemTrayIcon& icon() { return *const_cast<QSystemTrayIcon*>(tray().trayIcon()); }

    // The window hidden in the tray, blinking over new calls.
    void hiddenAndBlinking(Qt::WindowStates state = Qt::WindowNoState) {
        window().Show();
        window().setWindowState(state);
        ASSERT_TRUE(window().close() == false && !window().isVisible());
        globals().glNewCallsCount = 3;
        window().SetBlink(true);
        window().tmrBlink_Timer();
        ASSERT_NE(tray().IconHandle().cacheKey(), tray().Icon().cacheKey());
        link_.calls.clear();
    }
    bool blinkEnded() {
        return !window().tmrBlink->isActive() && tray().IconHandle().cacheKey() == tray().Icon().cacheKey();
    }
    void clickMenu(const char* key) {
        TrellisPopupMenu* menu = window().m_cMenu();
        const int index = menu->IndexForKey(QLatin1String(key));
        ASSERT_GT(index, 0) << key;
        menu->action(index)->trigger();
    }
    QStringList controllerShown() const { return link_.calls.filter(QStringLiteral("LineDisplay")); }
};

struct BalloonCase {
    const char* name;
    bool loading;
    const char* callStatus;
    bool controller;  // the call controller opens
    bool windowShown; // the window comes back, neither minimised nor maximised
};

class BalloonClick : public MainWindowTrayTest, public testing::WithParamInterface<BalloonCase> {};

TEST_P(BalloonClick, EndsTheBlinkAndShowsWhatTheCallCallsFor) {
    const BalloonCase& c = GetParam();
    hiddenAndBlinking(Qt::WindowMaximized);
    globals().gbLoading = c.loading;
    link_.sCallStatusAnswer = QLatin1String(c.callStatus);

    emit icon().messageClicked();
    EXPECT_EQ(globals().glNewCallsCount, 0);
    EXPECT_TRUE(blinkEnded());
    EXPECT_EQ(controllerShown(),
              c.controller ? QStringList{QStringLiteral("ShowLineDisplay()")} : QStringList());
    EXPECT_EQ(window().isVisible(), c.windowShown);
    if (c.windowShown) {
        EXPECT_FALSE(window().windowState() & (Qt::WindowMaximized | Qt::WindowMinimized));
    }
}

INSTANTIATE_TEST_SUITE_P(Tray, BalloonClick,
                         testing::Values(BalloonCase{"whileLoading", true, "NOTHING", false, false},
                                         BalloonCase{"ringing", false, "INCOME", true, false},
                                         BalloonCase{"answered", false, "ANSWERED", true, false},
                                         BalloonCase{"noCall", false, "NOTHING", false, true},
                                         BalloonCase{"unknownStatus", false, "DIALING", false, false}),
                         [](const testing::TestParamInfo<BalloonCase>& testCase) {
                             return std::string(testCase.param.name);
                         });

TEST_F(MainWindowTrayTest, ALeftClickShowsTheWindowAsItWas) {
    hiddenAndBlinking(Qt::WindowMaximized);
    globals().gbMainHidden = true;

    emit icon().activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(window().isVisible());
    EXPECT_TRUE(window().windowState().testFlag(Qt::WindowMaximized));
    EXPECT_EQ(globals().glNewCallsCount, 0);
    EXPECT_TRUE(blinkEnded());
    EXPECT_FALSE(globals().gbMainHidden);
    EXPECT_FALSE(tray().lastBalloon().has_value());
}

TEST_F(MainWindowTrayTest, ALeftClickWhileLoadingShowsTheTitleBalloonInsteadOfTheWindow) {
    hiddenAndBlinking();
    globals().gbLoading = true;

    emit icon().activated(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(window().isVisible());
    ASSERT_TRUE(tray().lastBalloon().has_value());
    EXPECT_EQ(tray().lastBalloon()->message, gsTextTable(18));
    EXPECT_EQ(tray().lastBalloon()->title, globals().gsAppTitle);
    EXPECT_EQ(tray().lastBalloon()->icon, 1);
    EXPECT_TRUE(blinkEnded());
}

TEST_F(MainWindowTrayTest, ARightClickPopsTheTrayMenuUpAtTheCursorAndLeavesTheWindowHidden) {
    hiddenAndBlinking();
    globals().gbMainHidden = true;
    const QPoint cursor(120, 140);
    QCursor::setPos(cursor);
    TrellisPopupMenu* menu = window().m_cMenu();
    const int show = menu->IndexForKey(QStringLiteral("stShow"));
    QMenu* trayMenu = menu->groupOf(show);
    ASSERT_NE(trayMenu, nullptr);
    ASSERT_FALSE(trayMenu->isVisible());

    emit icon().activated(QSystemTrayIcon::Context);
    EXPECT_TRUE(trayMenu->isVisible());
    EXPECT_EQ(trayMenu->pos(), cursor);
    EXPECT_EQ(trayMenu->defaultAction(), menu->action(show));
    // Its items are the tray's own.
    EXPECT_EQ(menu->groupOf(menu->IndexForKey(QStringLiteral("stExit"))), trayMenu);
    EXPECT_EQ(globals().glNewCallsCount, 0);
    EXPECT_TRUE(blinkEnded());
    // The release clears the hidden mark though the window stays hidden.
    EXPECT_FALSE(globals().gbMainHidden);
    EXPECT_FALSE(window().isVisible());
    trayMenu->hide();

    // Its show item brings the window back.
    clickMenu("stShow");
    EXPECT_TRUE(window().isVisible());
}

TEST_F(MainWindowTrayTest, HideFromTheMenusHidesIntoTheTrayAndOnlyShowBringsTheWindowBack) {
    window().Show();
    QSignalSpy unloaded(&window(), &frmMain::unloaded);

    clickMenu("Hide");
    EXPECT_FALSE(window().isVisible());
    EXPECT_TRUE(window().IsLoaded());
    EXPECT_TRUE(globals().gbMainHidden);
    EXPECT_EQ(unloaded.count(), 0);
    EXPECT_FALSE(globals().gbExiting);

    clickMenu("stShow");
    EXPECT_TRUE(window().isVisible());
    EXPECT_FALSE(globals().gbMainHidden);
    EXPECT_EQ(unloaded.count(), 0);
}

TEST_F(MainWindowTrayTest, HideWithoutATrayLeavesTheWindowUp) {
    frmSysTray::setTrayAvailableForTesting(false);
    window().Show();
    clickMenu("Hide");
    EXPECT_TRUE(window().isVisible());
    EXPECT_FALSE(globals().gbMainHidden);
    EXPECT_TRUE(window().IsLoaded());
}

// While the service leaves calls ringing for want of room, the tray's
// tooltip says so under the line's state and its icon is the warning
// picture, and the line's status panel says it, its tooltip too; all of it
// goes once the line is answered again.
TEST_F(MainWindowTrayTest, CallsLeftRingingStandInTheTrayAndTheLinePanelUntilAnsweredAgain) {
    window().Hide();
    ASSERT_NE(window().m_frmSysTray(), nullptr);
    TrellisStatusBar& bar = *window().trlStatusBar1();
    const qint64 normal = tray().Icon().cacheKey();
    window().ShowLeftRinging(true, QString());
    const QString text = bar.PanelText(6);
    ASSERT_TRUE(text.contains(QStringLiteral("ringing"))) << text.toStdString();
    EXPECT_TRUE(icon().toolTip().contains(text)) << icon().toolTip().toStdString();
    EXPECT_NE(tray().Icon().cacheKey(), normal);
    EXPECT_EQ(bar.PanelText(6), text);
    EXPECT_TRUE(bar.PanelToolTip(6).contains(text));
    // Said again with the next status, over the line's state just shown.
    bar.setPanelText(6, QStringLiteral("Line Open"));
    window().ShowLeftRinging(true, QString());
    EXPECT_EQ(bar.PanelText(6), text);

    window().ShowLeftRinging(false, QString());
    EXPECT_FALSE(icon().toolTip().contains(text)) << icon().toolTip().toStdString();
    EXPECT_EQ(tray().Icon().cacheKey(), normal);
    // The line's state written after it stands alone.
    bar.setPanelText(6, QStringLiteral("Line Open"));
    EXPECT_FALSE(bar.PanelToolTip(6).contains(text));
}

// Another cause than a full disk stands in the service's words, not as a full disk.
TEST_F(MainWindowTrayTest, CallsLeftRingingForAnotherCauseSayThatCause) {
    window().Hide();
    const QString cause = QStringLiteral("The day folder below /x/Data/Log cannot be made (Not a directory)");
    window().ShowLeftRinging(true, cause);
    EXPECT_EQ(window().trlStatusBar1()->PanelText(6), cause);
    EXPECT_TRUE(icon().toolTip().contains(cause)) << icon().toolTip().toStdString();
    EXPECT_FALSE(icon().toolTip().contains(QStringLiteral("full"))) << icon().toolTip().toStdString();
}

} // namespace
} // namespace zolt::desktop::test
