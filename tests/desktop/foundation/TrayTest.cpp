/*
 * Exercises frmSysTray through its properties and the signals of the QSystemTrayIcon it holds.
 * Tests emit that icon's activated and messageClicked signals directly and watch the wrapper's own
 * mouse and balloon signals. Static test switches set whether a tray exists and whether it has
 * placed the icon; a test that sets one resets it to std::nullopt at its end so later tests get
 * the normal detection. Tooltip, balloon text and title are cut to fixed lengths, standing notices
 * are appended under the tooltip, and CloseBalloone puts the icon up again with the program's own
 * picture and tip.
 */
#include "desktop/foundation/frmSysTray.h"
#include "platform/settings/RegistryRoutines.h"
#include "tests/support/Programs.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

namespace zolt::desktop {
namespace {

QSystemTrayIcon* icon(frmSysTray& tray) {
    // trayIcon() returns a const pointer; dropping the const lets tests emit the icon's signals as
    // the platform would.
    return const_cast<QSystemTrayIcon*>(tray.trayIcon());
}

TEST(Tray, TooltipIsCutAt127Characters) {
    frmSysTray tray;
    EXPECT_EQ(tray.ToolTip(), kAppTitle);
    // 200 'x' with 'A' at index 126 and 'B' at 127, so keeping 127 characters must end on 'A' and
    // drop 'B'.
    const QString longTip = QString(200, QLatin1Char('x')).replace(126, 2, QStringLiteral("AB"));
    tray.setToolTip(longTip);
    EXPECT_EQ(tray.ToolTip().size(), 127);
    EXPECT_EQ(tray.ToolTip(), longTip.left(127));
    EXPECT_TRUE(tray.ToolTip().endsWith(QLatin1Char('A')));
    EXPECT_EQ(tray.trayIcon()->toolTip(), longTip.left(127));
    // An empty tip reaches the tray icon as empty, not as kAppTitle.
    tray.setToolTip(QString());
    EXPECT_EQ(tray.trayIcon()->toolTip(), QString());
}

// One activation reason and the wrapper signals it must raise, in order; name becomes the test
// name.
struct ClickCase {
    const char* name;
    QSystemTrayIcon::ActivationReason reason;
    QStringList events;
};

class TrayClicks : public testing::TestWithParam<ClickCase> {};

TEST_P(TrayClicks, BecomeMouseEvents) {
    frmSysTray tray;
    QStringList seen;
    QObject::connect(&tray, &frmSysTray::SysTrayMouseDown,
                     [&](long b) { seen << QStringLiteral("Down %1").arg(b); });
    QObject::connect(&tray, &frmSysTray::SysTrayMouseUp,
                     [&](long b) { seen << QStringLiteral("Up %1").arg(b); });
    QObject::connect(&tray, &frmSysTray::SysTrayDoubleClick,
                     [&](long b) { seen << QStringLiteral("Double %1").arg(b); });
    // The icon's activation is what the wrapper turns into its own mouse signals.
    emit icon(tray)->activated(GetParam().reason);
    EXPECT_EQ(seen, GetParam().events);
}

// Left gives a down-up pair for button 1 and right for button 2; a double click gives Double then
// Up with button 1; a middle click raises nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrayClicks,
    testing::Values(
        ClickCase{"Left", QSystemTrayIcon::Trigger, {QStringLiteral("Down 1"), QStringLiteral("Up 1")}},
        ClickCase{"Right", QSystemTrayIcon::Context, {QStringLiteral("Down 2"), QStringLiteral("Up 2")}},
        ClickCase{
            "Double", QSystemTrayIcon::DoubleClick, {QStringLiteral("Double 1"), QStringLiteral("Up 1")}},
        ClickCase{"Middle", QSystemTrayIcon::MiddleClick, {}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(Tray, BalloonClickIsReported) {
    frmSysTray tray;
    int clicked = 0;
    QObject::connect(&tray, &frmSysTray::BalloonClicked, [&] { ++clicked; });
    emit icon(tray)->messageClicked();
    EXPECT_EQ(clicked, 1);
}

TEST(Tray, BlinkingAndCloseBallooneRestoreTheOwnPictureAndTip) {
    frmSysTray tray;
    const QIcon own = tray.Icon();
    // The null handle is kept as the property's value, while the tray itself still shows a
    // picture.
    tray.setIconHandle(QIcon());
    EXPECT_TRUE(tray.IconHandle().isNull());
    EXPECT_FALSE(tray.trayIcon()->icon().isNull());
    tray.setIconHandle(own);
    EXPECT_EQ(tray.IconHandle().cacheKey(), own.cacheKey());
    tray.setToolTip(QStringLiteral("3 new calls"));
    tray.setIconHandle(QIcon());
    // CloseBalloone brings back kAppTitle and the own picture, discarding the tip and handle set
    // before.
    tray.CloseBalloone();
    EXPECT_EQ(tray.ToolTip(), kAppTitle);
    EXPECT_EQ(tray.IconHandle().cacheKey(), own.cacheKey());
    // Events still come from the icon put up afresh.
    int clicked = 0;
    QObject::connect(&tray, &frmSysTray::BalloonClicked, [&] { ++clicked; });
    emit icon(tray)->messageClicked();
    EXPECT_EQ(clicked, 1);
}

// A standing notice stays in the tooltip under whatever is set there, also
// when the icon is put up afresh, until it is taken away; a marking one
// shows the warning picture as the program's own meanwhile.
TEST(Tray, AStandingNoticeStaysInTheTooltipUntilTakenAway) {
    frmSysTray tray;
    const QIcon own = tray.Icon();
    const QString notice = QStringLiteral("No answering service runs: calls are not answered");
    tray.setStandingNotice(QStringLiteral("NoService"), notice, true);
    EXPECT_EQ(tray.ToolTip(), kAppTitle + QLatin1Char('\n') + notice);
    EXPECT_EQ(tray.trayIcon()->toolTip(), tray.ToolTip());
    // A marking notice swaps in the warning picture as the program's own, and the handle follows
    // it.
    EXPECT_NE(tray.Icon().cacheKey(), own.cacheKey());
    EXPECT_EQ(tray.IconHandle().cacheKey(), tray.Icon().cacheKey());

    tray.setToolTip(QStringLiteral("Connecting"));
    tray.CloseBalloone();
    EXPECT_EQ(tray.ToolTip(), kAppTitle + QLatin1Char('\n') + notice);
    EXPECT_EQ(tray.IconHandle().cacheKey(), tray.Icon().cacheKey());
    EXPECT_EQ(tray.StandingNotice(QStringLiteral("NoService")), notice);

    tray.setStandingNotice(QStringLiteral("Greeting"),
                           QStringLiteral("The greeting \"Day\" cannot be played"));
    EXPECT_TRUE(tray.ToolTip().endsWith(QStringLiteral("\nThe greeting \"Day\" cannot be played")));
    // An empty text removes that notice's line; with no marking notice left the original picture
    // returns to both Icon and IconHandle.
    tray.setStandingNotice(QStringLiteral("NoService"), QString());
    EXPECT_EQ(tray.ToolTip(), kAppTitle + QStringLiteral("\nThe greeting \"Day\" cannot be played"));
    EXPECT_EQ(tray.Icon().cacheKey(), own.cacheKey());
    EXPECT_EQ(tray.IconHandle().cacheKey(), own.cacheKey());
    tray.setStandingNotice(QStringLiteral("Greeting"), QString());
    EXPECT_EQ(tray.ToolTip(), kAppTitle);
}

TEST(Tray, ABalloonShowsItsFirst255CharactersUnderA63CharacterTitle) {
    frmSysTray::setTrayAvailableForTesting(true);
    frmSysTray tray;
    EXPECT_FALSE(tray.lastBalloon().has_value());
    // 254 'm', then "MX", then 44 'x': 300 characters whose first 255 end on 'M'; the 64-character
    // title below is cut to 63, ending on 'T'.
    const QString message =
        QString(254, QLatin1Char('m')) + QStringLiteral("MX") + QString(44, QLatin1Char('x'));
    const QString title = QString(62, QLatin1Char('t')) + QStringLiteral("TX");
    tray.ShowBalloonTip(message, title, 2, 1000);
    ASSERT_TRUE(tray.lastBalloon().has_value());
    EXPECT_EQ(tray.lastBalloon()->message, message.left(255));
    EXPECT_TRUE(tray.lastBalloon()->message.endsWith(QLatin1Char('M')));
    EXPECT_EQ(tray.lastBalloon()->title, title.left(63));
    EXPECT_EQ(tray.lastBalloon()->icon, 2);
    EXPECT_EQ(tray.lastBalloon()->timeOutMs, 1000);

    // Where there is no tray there is no balloon either.
    frmSysTray::setTrayAvailableForTesting(false);
    frmSysTray without;
    without.ShowBalloonTip(message, title, 1, 1000);
    EXPECT_FALSE(without.lastBalloon().has_value());
    // Back to normal tray detection for the tests that follow.
    frmSysTray::setTrayAvailableForTesting(std::nullopt);
}

// A balloon asked for before the tray has docked a new icon would point at
// the screen's corner: it waits for the icon's place, bounded.
TEST(Tray, ABalloonWaitsUntilTheTrayHasPlacedTheIcon) {
    struct Case {
        const char* name;
        bool placedAtOnce;
        // With neither flag set the placement never becomes known and only the bound ends the
        // wait.
        bool placedLater; // else the tray never says where the icon is
        bool closedMeanwhile;
    };
    const Case cases[] = {
        {"placed at once", true, false, false},
        {"placed a moment later", false, true, false},
        {"a tray that never says where", false, false, false},
        {"the icon taken down meanwhile", false, true, true},
    };
    frmSysTray::setTrayAvailableForTesting(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Whether the icon's place is known at the moment the balloon is asked for.
        frmSysTray::setTrayPlacedForTesting(c.placedAtOnce);
        frmSysTray tray;
        QElapsedTimer asked;
        asked.start();
        tray.ShowBalloonTip(QStringLiteral("first"), QStringLiteral("Title"), 1, 1000);
        if (c.placedAtOnce) {
            ASSERT_TRUE(tray.lastBalloon().has_value());
            EXPECT_EQ(tray.lastBalloon()->message, QStringLiteral("first"));
            continue;
        }
        EXPECT_FALSE(tray.lastBalloon().has_value());
        // Not shown yet: the request is held until the icon has a place.
        EXPECT_TRUE(tray.balloonWaiting());
        // A later balloon replaces the one that waits.
        tray.ShowBalloonTip(QStringLiteral("second"), QStringLiteral("Title"), 2, 1000);
        // Only the latest request is kept while waiting; it is the one later shown with icon 2.
        EXPECT_FALSE(tray.lastBalloon().has_value());
        if (c.closedMeanwhile) {
            tray.CloseBalloone();
            // CloseBalloone also drops a waiting balloon, so none appears later.
            EXPECT_FALSE(tray.balloonWaiting());
            EXPECT_FALSE(tray.lastBalloon().has_value());
            continue;
        }
        if (c.placedLater)
            frmSysTray::setTrayPlacedForTesting(true);
        ASSERT_TRUE(zolt::test::waitUntil([&] { return tray.lastBalloon().has_value(); }));
        EXPECT_EQ(tray.lastBalloon()->message, QStringLiteral("second"));
        EXPECT_EQ(tray.lastBalloon()->icon, 2);
        EXPECT_FALSE(tray.balloonWaiting());
        if (!c.placedLater) {
            // With no place ever reported the balloon still appears, but only after kPlaceWaitMs,
            // less 100 ms of slack.
            EXPECT_GE(asked.elapsed(), frmSysTray::kPlaceWaitMs - 100);
        }
    }
    frmSysTray::setTrayPlacedForTesting(std::nullopt);
    frmSysTray::setTrayAvailableForTesting(std::nullopt);
}

TEST(Tray, WithoutATrayTheWindowStaysShown) {
    QWidget window;
    window.show();
    frmSysTray::setTrayAvailableForTesting(false);
    // Without a tray the call returns false and leaves the window on screen.
    EXPECT_FALSE(HideWindowToTray(&window));
    EXPECT_TRUE(window.isVisible());
    // A maximised window keeps its size; a hidden one comes back.
    window.showMaximized();
    EXPECT_FALSE(HideWindowToTray(&window));
    // The window is shown again without losing its maximised state.
    EXPECT_TRUE(window.windowState().testFlag(Qt::WindowMaximized));
    window.hide();
    EXPECT_FALSE(HideWindowToTray(&window));
    EXPECT_TRUE(window.isVisible());
    frmSysTray::setTrayAvailableForTesting(true);
    // With a tray the window is hidden and true is returned.
    EXPECT_TRUE(HideWindowToTray(&window));
    EXPECT_FALSE(window.isVisible());
    frmSysTray::setTrayAvailableForTesting(std::nullopt);
}

} // namespace
} // namespace zolt::desktop
