// The incoming-call pop-up: its slide counted in ticks, its self-close, its
// clicks and its two looks.

#include "common/ChannelMessage.h"
#include "desktop/startup/frmMessenger.h"
#include "tests/desktop/startup/ReactionsFixture.h"

#include <QLabel>
#include <QTest>
#include <QTimer>

namespace zolt::desktop::test {
namespace {

const QString kAdvanced = QStringLiteral("Events\\Advanced");

class MessengerTest : public ReactionsFixture {
protected:
    frmMessenger& popup() { return reactions_->LoadMessenger(); }
    bool gone() const { return reactions_->messenger() == nullptr; }
};

TEST_F(MessengerTest, LoadingShowsItAboveTheScreenWithoutTheFocus) {
    frmMessenger& p = popup();
    EXPECT_TRUE(p.isVisible());
    // The loaded pop-up waits at -2850, which is 45 twips further up than its own height of 2805.
    EXPECT_EQ(p.Top(), -2850);
    EXPECT_TRUE(p.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(p.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(p.windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(p.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(p.HeightTwips(), 2805);
}

TEST_F(MessengerTest, WithoutAnimationItIsPlacedAndUnloadedAtOnce) {
    frmMessenger& p = popup();
    // With bAnimate false, Display places the pop-up at 0,0 and starts no slide timer.
    p.bAnimate = false;
    p.Display();
    EXPECT_EQ(p.Top(), 0);
    EXPECT_EQ(p.Left(), 0);
    EXPECT_FALSE(p.tmrAnimate->isActive());
    p.UnDisplay();
    EXPECT_TRUE(gone());
}

// Here the slide moves 50 twips per tick. From -2805, 56 ticks reach -5, and the 57th is held at 0
// instead of going 45 past.
TEST_F(MessengerTest, TheSlideGoesByTicksAndEndsExactlyAtTheEdge) {
    frmMessenger& p = popup();
    p.bAnimate = true;
    p.lAnimateFaster = 0;
    p.Display();
    EXPECT_EQ(p.sStat, QStringLiteral("ON"));
    EXPECT_EQ(p.Top(), -2805);
    EXPECT_TRUE(p.tmrAnimate->isActive());
    // The timer is stopped so that the test drives each tick itself and no real tick can interfere
    // with the count.
    p.tmrAnimate->stop();
    for (int tick = 1; tick <= 56; ++tick)
        p.tmrAnimate_Timer();
    EXPECT_EQ(p.Top(), -5);
    // The timer is restarted before the last tick to show that reaching the edge is what stops it.
    p.tmrAnimate->start();
    p.tmrAnimate_Timer();
    EXPECT_EQ(p.Top(), 0);
    EXPECT_FALSE(p.tmrAnimate->isActive());

    // Out again, 150 twips a tick: the last step overshoots, the next one unloads.
    p.lAnimateFaster = 100;
    // Going out, the step is 50 plus lAnimateFaster. Here that gives 150 twips, so 19 ticks from 0
    // reach -2850.
    p.UnDisplay();
    EXPECT_EQ(p.sStat, QStringLiteral("OFF"));
    p.tmrAnimate->stop();
    for (int tick = 1; tick <= 19; ++tick)
        p.tmrAnimate_Timer();
    EXPECT_EQ(p.Top(), -2850);
    EXPECT_FALSE(gone());
    p.tmrAnimate_Timer();
    EXPECT_TRUE(gone());
}

// lCloseAfter counts one-second ticks. Five ticks leave the pop-up in place, and the sixth unloads
// it.
TEST_F(MessengerTest, ItClosesItselfOnTheTickAfterTheCount) {
    frmMessenger& p = popup();
    p.bAnimate = false;
    p.bClose = true;
    p.lCloseAfter = 5;
    p.Display();
    EXPECT_TRUE(p.tmrCloseAfter->isActive());
    EXPECT_EQ(p.tmrCloseAfter->interval(), 1000);
    p.tmrCloseAfter->stop();
    for (int tick = 1; tick <= 5; ++tick)
        p.tmrCloseAfter_Timer();
    EXPECT_EQ(p.ticks(), 5);
    EXPECT_FALSE(gone());
    p.tmrCloseAfter_Timer();
    EXPECT_TRUE(gone());
}

// A second Display moves the pop-up back to minus its height but leaves the close count at the two
// ticks already made.
TEST_F(MessengerTest, ASecondShowingRestartsTheSlideButNotTheCount) {
    frmMessenger& p = popup();
    p.bAnimate = true;
    p.bClose = true;
    p.lCloseAfter = 10;
    p.Display();
    p.tmrCloseAfter_Timer();
    p.tmrCloseAfter_Timer();
    p.tmrAnimate_Timer();
    p.Display();
    EXPECT_EQ(p.Top(), -p.HeightTwips());
    EXPECT_EQ(p.ticks(), 2);
}

// A right click closes the pop-up without the controller. A left or middle click on the caller
// labels or the contact image closes it and also opens the controller. A left click on imgClose
// only closes, and the title, the top image and a right click on imgClose do nothing.
TEST_F(MessengerTest, ARightClickClosesALeftClickAlsoOpensTheCallController) {
    struct Case {
        const char* control;
        Qt::MouseButton button;
        bool closes;
        bool opensController;
    };
    const Case cases[] = {
        {"lblCallerName", Qt::RightButton, true, false},   {"lblCallerName", Qt::LeftButton, true, true},
        {"lblCallerNumber", Qt::MiddleButton, true, true}, {"imgContact", Qt::LeftButton, true, true},
        {"imgMain", Qt::RightButton, true, false},         {"imgClose", Qt::LeftButton, true, false},
        {"imgClose", Qt::RightButton, false, false},       {"lblTitle", Qt::LeftButton, false, false},
        {"imgTop", Qt::LeftButton, false, false},
    };
    for (const Case& c : cases) {
        // Only right versus any other button is shown, which is enough to tell apart the rows that
        // share a control.
        SCOPED_TRACE(std::string(c.control) + (c.button == Qt::RightButton ? " right" : " other"));
        // Calls are cleared for each case so that the controller check sees only this click.
        mainWindow_.calls.clear();
        frmMessenger& p = popup();
        p.bAnimate = false;
        p.Display();
        auto* target = p.findChild<QWidget*>(QString::fromLatin1(c.control));
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, c.button, {}, target->rect().center());
        EXPECT_EQ(gone(), c.closes);
        EXPECT_EQ(mainWindow_.calls.contains(QStringLiteral("DisplayCallControl(0)")), c.opensController);
        // A pop-up the click left open is unloaded, so each case starts without one.
        if (!gone())
            p.UnDisplay();
    }
}

// The default skin shows imgMain and imgTop. The personal style hides both and paints with stored
// colours.
TEST_F(MessengerTest, TheSkinOrThePersonalColours) {
    {
        frmMessenger& p = popup();
        EXPECT_FALSE(p.personal());
        EXPECT_TRUE(p.imgMain->isVisibleTo(&p));
        EXPECT_TRUE(p.imgTop->isVisibleTo(&p));
        p.UnDisplay();
    }
    // Only the exact word chooses the plain colours; a colour is red, green, blue from the low byte.
    setSetting(kAdvanced, QStringLiteral("Style"), QStringLiteral("personal"));
    EXPECT_FALSE(popup().personal());
    popup().UnDisplay();
    setSetting(kAdvanced, QStringLiteral("Style"), QStringLiteral("Personal"));
    // Each colour is decoded with red taken from the low byte. 8388608 is 0x800000 and gives
    // 0,0,128, 65535 gives 255,255,0, and 255 gives 255,0,0.
    setSetting(kAdvanced, QStringLiteral("picTitle"), QStringLiteral("8388608"));
    setSetting(kAdvanced, QStringLiteral("picBG"), QStringLiteral("65535"));
    setSetting(kAdvanced, QStringLiteral("picFont"), QStringLiteral("255"));
    frmMessenger& p = popup();
    EXPECT_TRUE(p.personal());
    EXPECT_FALSE(p.imgMain->isVisibleTo(&p));
    EXPECT_FALSE(p.imgTop->isVisibleTo(&p));
    EXPECT_EQ(p.look().title, QColor(0, 0, 128));
    EXPECT_EQ(p.look().background, QColor(255, 255, 0));
    EXPECT_EQ(p.lblCallerName->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // picFont colours the caller name, while the title text stays light grey.
    EXPECT_EQ(p.lblTitle->palette().color(QPalette::WindowText), QColor(0xc0, 0xc0, 0xc0));
    const QImage shot = p.grab().toImage();
    // Near the bottom middle lies the background, and the left edge of Picture1 carries the title
    // colour.
    EXPECT_EQ(shot.pixelColor(p.width() / 2, p.height() - 4), QColor(255, 255, 0));
    EXPECT_EQ(shot.pixelColor(4, p.Picture1->height() / 2), QColor(0, 0, 128));
}

// The style test of the call-events dialog: the shown pop-up goes at once,
// without its slide, and the next one reads the look stored meanwhile.
TEST_F(MessengerTest, UnloadingDestroysItAtOnceSoTheNextOneReadsTheNewLook) {
    // Although bAnimate is true, UnloadMessenger removes the pop-up without sliding it out, and a
    // second call with none left does nothing.
    frmMessenger& first = popup();
    first.bAnimate = true;
    first.Display();
    EXPECT_FALSE(first.personal());
    setSetting(kAdvanced, QStringLiteral("Style"), QStringLiteral("Personal"));
    neighbour<ServiceLink>().UnloadMessenger();
    EXPECT_TRUE(gone());
    neighbour<ServiceLink>().UnloadMessenger(); // none left: nothing happens
    MessengerOptions options;
    options.bTest = true;
    // The new pop-up reads the Personal style that was stored while the first one was still shown.
    neighbour<ServiceLink>().ShowMessenger(options);
    ASSERT_FALSE(gone());
    EXPECT_TRUE(reactions_->messenger()->personal());
}

// What the call-events dialog's tests ask for is how the pop-up moves.
TEST_F(MessengerTest, ShowingItWithOptionsSlidesAndClosesAsTheyAsk) {
    MessengerOptions sliding;
    sliding.bTest = true;
    sliding.bAnimate = true;
    sliding.lAnimateFaster = 25;
    sliding.bClose = true;
    sliding.lCloseAfter = 2;
    neighbour<ServiceLink>().ShowMessenger(sliding);
    frmMessenger& p = popup();
    EXPECT_EQ(p.Top(), -2805);
    ASSERT_TRUE(p.tmrAnimate->isActive());
    p.tmrAnimate->stop();
    p.tmrAnimate_Timer();
    EXPECT_EQ(p.Top(), -2805 + 75);
    ASSERT_TRUE(p.tmrCloseAfter->isActive());
    p.tmrCloseAfter->stop();
    p.tmrCloseAfter_Timer();
    p.tmrCloseAfter_Timer();
    EXPECT_EQ(p.sStat, QStringLiteral("ON"));
    p.tmrCloseAfter_Timer();
    EXPECT_EQ(p.sStat, QStringLiteral("OFF"));
    // The pop-up is removed at once so that the next ShowMessenger builds a new one.
    neighbour<ServiceLink>().UnloadMessenger();

    // Default options give no slide and no close timer, with the pop-up at 0.
    MessengerOptions still;
    still.bTest = true;
    neighbour<ServiceLink>().ShowMessenger(still);
    frmMessenger& q = popup();
    EXPECT_EQ(q.Top(), 0);
    EXPECT_FALSE(q.tmrAnimate->isActive());
    EXPECT_FALSE(q.tmrCloseAfter->isActive());
}

// A test showing fills in placeholder texts and a tooltip, then resets bTest. The caller's
// messages that follow then reuse the same pop-up.
TEST_F(MessengerTest, ATestShowingIsFollowedByTheRealCaller) {
    MessengerOptions test;
    test.bTest = true;
    test.lblTitle = QStringLiteral("Incoming Call");
    neighbour<ServiceLink>().ShowMessenger(test);
    frmMessenger& p = popup();
    EXPECT_EQ(p.lblCallerName->text(), QStringLiteral("Caller Name"));
    EXPECT_EQ(p.lblCallerNumber->text(), QStringLiteral("Caller Number"));
    EXPECT_EQ(p.lblContact->text(), QStringLiteral("Contact Name"));
    EXPECT_EQ(p.lblCallerName->toolTip(), QStringLiteral("This is a test of the call display."));
    EXPECT_FALSE(p.bTest);

    // The incoming-call display settings are set before the messages arrive, since they are read
    // as the messages are handled.
    globals().gbViewCDIncoming = true;
    globals().glDisplayStyleIncoming = 0;
    deliver(kChannelCallProgress, {"Tapi_Incomming", "0", "False"});
    deliver(kChannelCallerId, {"Tapi_CID", "0", "Ann", "555", "", "", "", "", ""});
    // The pop-up is not replaced: the caller-ID message overwrites the placeholder texts and
    // clears the fields it leaves empty, including the tooltip.
    EXPECT_EQ(reactions_->messenger(), &p);
    EXPECT_EQ(p.lblCallerName->text(), QStringLiteral("Ann"));
    EXPECT_EQ(p.lblCallerNumber->text(), QStringLiteral("555"));
    EXPECT_TRUE(p.lblContact->text().isEmpty());
    EXPECT_TRUE(p.lblCallerName->toolTip().isEmpty());
}

} // namespace
} // namespace zolt::desktop::test
