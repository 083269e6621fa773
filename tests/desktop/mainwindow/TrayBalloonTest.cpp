// Call balloons stay up as long as the events dialog's "Close the tray
// balloon after (seconds)" says.

#include "tests/desktop/mainwindow/MainWindowFixture.h"

namespace zolt::desktop::test {
namespace {

// Adds nothing to MainWindowFixture; the tests use its window(), globals() and setting helpers.
class TrayBalloonTest : public MainWindowFixture {};

// Each case stores or removes the events value, shows one call balloon and checks its time-out:
// "25" gives 25 × 1000 = 25000 ms; missing, empty, zero and non-numeric values all give 10000;
// "99999" is held to 3600000, one hour.
TEST_F(TrayBalloonTest, ACallBalloonStaysForTheSecondsOfTheEventsDialog) {
    struct Case {
        const char* name;
        const char* stored; // nullptr: no value
        long timeOutMs;
    };
    const Case cases[] = {
        {"the installation's 10 seconds", "10", 10000},
        {"25 seconds", "25", 25000},
        {"missing", nullptr, 10000},
        {"empty", "", 10000},
        {"zero", "0", 10000},
        {"not a number", "soon", 10000},
        {"more than an hour", "99999", 3600000},
    };
    frmSysTray::setTrayAvailableForTesting(true);
    window().Hide();
    frmSysTray* tray = window().m_frmSysTray();
    ASSERT_NE(tray, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored)
            setSetting(QStringLiteral("Events\\Advanced"), QStringLiteral("txtCLoseBallonAfter"),
                       QLatin1String(c.stored));
        else
            removeSetting(QStringLiteral("Events\\Advanced"), QStringLiteral("txtCLoseBallonAfter"));
        const QString text = QStringLiteral("Ann Example - 5551234 (%1)").arg(QLatin1String(c.name));
        window().DisplayBallonCallSetails(QStringLiteral("Incoming call"), text);
        const auto& balloon = tray->lastBalloon();
        ASSERT_TRUE(balloon.has_value());
        EXPECT_EQ(balloon->message, text);
        EXPECT_EQ(balloon->title, QStringLiteral("Incoming call"));
        EXPECT_EQ(balloon->icon, 1);
        EXPECT_EQ(balloon->timeOutMs, c.timeOutMs);
    }
}

// A tray click with button 1 while gbLoading is set shows text 18 for the stored 7 seconds, 7000
// ms; gbLoading is cleared again straight after the click.
TEST_F(TrayBalloonTest, TheBalloonOfATrayClickWhileLoadingStaysAsLong) {
    setSetting(QStringLiteral("Events\\Advanced"), QStringLiteral("txtCLoseBallonAfter"),
               QStringLiteral("7"));
    frmSysTray::setTrayAvailableForTesting(true);
    window().Hide();
    globals().gbLoading = true;
    window().m_frmSysTray_SysTrayMouseDown(1);
    globals().gbLoading = false;
    const auto& balloon = window().m_frmSysTray()->lastBalloon();
    ASSERT_TRUE(balloon.has_value());
    EXPECT_EQ(balloon->message, gsTextTable(18));
    EXPECT_EQ(balloon->timeOutMs, 7000);
}

} // namespace
} // namespace zolt::desktop::test
