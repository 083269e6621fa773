// Call sequences as the service reports them, on the real channels, and what
// the desktop announces, counts and refreshes.

#include "common/ChannelMessage.h"
#include "desktop/startup/frmLineDisplay.h"
#include "desktop/startup/frmMessenger.h"
#include "desktop/startup/frmProc.h"
#include "tests/desktop/startup/ReactionsFixture.h"
#include "tests/desktop/support/Controls.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QTimer>

namespace zolt::desktop::test {
namespace {

// Settings section for the incoming-call announcement; SetUp writes four keys under it, and the
// wait-mode tests turn chkWhenCallerID on in it.
const QString kIncoming = QStringLiteral("Events\\TabInCommingCall");

// Drives the call reactions by delivering service messages on their channels, then reads what was
// shown through shownCalls(), views_.calls and mainWindow_.calls.
class CallActionsTest : public ReactionsFixture {
protected:
    void SetUp() override {
        // The base setup runs first; the lines below then set the globals and the stored settings
        // to the same choices, so both sources agree on announcing each end of a call.
        ReactionsFixture::SetUp();
        // As the settings would say: announce by balloon, both ends of a call.
        DesktopGlobals& g = globals();
        g.gbViewCDIncoming = true;
        g.glDisplayStyleIncoming = 1;
        g.gbViewCDDisconnect = true;
        g.glDisplayStyleDisconnect = 1;
        // Off, so every end of call is announced whatever its type; one test turns it on.
        g.gbOnlyIfGotMessage = false;
        setSetting(kIncoming, QStringLiteral("chkICViewCD"), QStringLiteral("1"));
        setSetting(kIncoming, QStringLiteral("cmbCallDisplayStyleIncomming"), QStringLiteral("1"));
        // With the call controller off and no wait for the caller ID, the first ring already
        // announces the call.
        setSetting(kIncoming, QStringLiteral("chkViewLineControl_IC"), QStringLiteral("0"));
        setSetting(kIncoming, QStringLiteral("chkWhenCallerID"), QStringLiteral("0"));
    }

    // Sends one Tapi_Incomming, then Tapi_Ring numbered 1 up to rings, all on the call-progress
    // channel; ring(0) would send only the Tapi_Incomming.
    void ring(int rings) {
        deliver(kChannelCallProgress, {"Tapi_Incomming", "0", "False"});
        for (int r = 1; r <= rings; ++r)
            deliver(kChannelCallProgress, {"Tapi_Ring", "0", QString::number(r), "False"});
    }
    // The fields go out in this fixed order, and omitted trailing ones are sent as empty strings;
    // the last three are the caller's own display options.
    void callerId(const QString& name, const QString& number, const QString& contact = QString(),
                  const QString& picture = QString(), const QString& details = QString(),
                  const QString& style = QString(), const QString& controller = QString()) {
        deliver(kChannelCallerId,
                {"Tapi_CID", "0", name, number, contact, picture, details, style, controller});
    }
    // The end of a call as the service sends it: on 210, then on 207.
    void idle(const QString& type, bool callProgressFirst = false) {
        const QStringList message{"Tapi_Idle", "0", type};
        // Swapping the order lets one test check that either channel arriving first gives the same
        // single announcement.
        deliver(callProgressFirst ? kChannelCallProgress : kChannelEndOfCall, message);
        deliver(callProgressFirst ? kChannelEndOfCall : kChannelCallProgress, message);
    }
    // Keeps only the recorded calls containing "Ballon", the spelling used by the recorded call
    // names.
    QStringList balloons() const { return shownCalls().filter(QStringLiteral("Ballon")); }
    // Clears the calls recorded so far, so that the following expectations see only what the next
    // call causes.
    void forget() {
        mainWindow_.calls.clear();
        views_.calls.clear();
    }
    // The 16x16 image is one solid colour, so any pixel checked, such as (8, 8), shows which file
    // was loaded. A failed ASSERT here leaves only this helper; the test records the failure and
    // goes on.
    void writePicture(const QString& relative, Qt::GlobalColor colour) {
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file(relative)).path()));
        ASSERT_TRUE(image.save(file(relative), "PNG"));
    }
};

// Both orders in turn; each pass clears the recordings first, so each pass must produce the same
// lists.
TEST_F(CallActionsTest, OneCallOneAnnouncementWhicheverChannelBringsItsEndFirst) {
    for (const bool callProgressFirst : {false, true}) {
        SCOPED_TRACE(callProgressFirst ? "207 first" : "210 first");
        forget();
        ring(3);
        callerId(QStringLiteral("Ann"), QStringLiteral("555"));
        idle(QStringLiteral("2"), callProgressFirst);
        // The ring gives a balloon with UNKNOWN because no caller ID has come yet. The caller ID
        // gives a second one with the name and number, and the end gives "1 New Calls".
        EXPECT_EQ(balloons(), (QStringList{"DisplayBallonCallSetails(Incoming Call|UNKNOWN  UNKNOWN)",
                                           "DisplayBallonCallSetails(Incoming Call|Ann  555)",
                                           "DisplayBallonCallSetails(1 New Calls|Ann  555)"}));
        EXPECT_EQ(views_.calls, (QStringList{"UpdateFolderCount(Last)", "UpdateFolderCount(Last)",
                                             "UpdateFolderCount(\\Data\\Log\\2026\\12\\14\\)"}));
        // Exactly one node click, though the idle message came twice, so the second copy did not
        // end the call again.
        EXPECT_EQ(mainWindow_.calls.count(QStringLiteral("trlTreeView1_NodeClick(Last)")), 1);
        EXPECT_EQ(form().sCallStatus, QStringLiteral("NOTHING"));
        EXPECT_EQ(mainPanel(), QStringLiteral("Ready"));
    }
}

// After a call the service is greeted twice more, so its line-status
// answers put the line state back; not before the wait after the call is
// over: three seconds as built, or what the wait is set to.
TEST_F(CallActionsTest, TheGreetingsAfterTheCallComeOnlyOnceTheWaitIsOver) {
    // setMs 0 leaves the wait untouched; waitMs is the least time the first greeting may come
    // after the end.
    struct Case {
        const char* name;
        int setMs; // 0: as built
        int waitMs;
    };
    for (const Case& c : {Case{"as built", 0, 3000}, Case{"longer, as set", 4500, 4500}}) {
        SCOPED_TRACE(c.name);
        // Fresh reactions, and the greetings of the load are over.
        reactions_.reset();
        // Resetting first destroys the old reactions, so a wait set in the previous case does not
        // carry over into this one.
        reactions_ = std::make_unique<CallReactions>(*host_);
        if (c.setMs)
            reactions_->setAfterCallWaitMs(c.setMs);
        // Stopping the greeting timer and zeroing its count keeps the load's greetings out of what
        // is heard.
        form().tmrHello->stop();
        form().lHelloCount = 0;
        ring(1);

        uDi greetings;
        ASSERT_TRUE(greetings.Connect(kChannelLineCommand));
        QElapsedTimer sinceEnd;
        QList<qint64> heard;
        // Each HELLO on the line-command channel records the milliseconds since sinceEnd started.
        QObject::connect(&greetings, &uDi::MessageArrived, [&](const QString& text) {
            if (text == QStringLiteral("HELLO"))
                heard << sinceEnd.elapsed();
        });
        // Started just before the end of the call, so the recorded times count from the call's
        // end.
        sinceEnd.start();
        idle(QStringLiteral("0"));
        // Waits up to 20 s for two greetings and a stopped timer; on failure it prints how many
        // were heard.
        ASSERT_TRUE(waitFor([&] { return heard.size() >= 2 && !form().tmrHello->isActive(); }, 20000))
            << heard.size();
        EXPECT_GE(heard.first(), c.waitMs);
        // Exactly two, and the stopped timer means no more will follow.
        EXPECT_EQ(heard.size(), 2);
        EXPECT_TRUE(lineCommands().isEmpty());
    }
}

TEST_F(CallActionsTest, OutOfViewTheCallsAreCountedAndTheTrayBlinks) {
    // In view: every announcement says 1 and nothing blinks.
    for (int call = 0; call < 2; ++call) {
        ring(1);
        idle(QStringLiteral("0"));
    }
    // Both calls happen while the window is in view, so the count stays at 1 instead of growing to
    // 2.
    EXPECT_EQ(globals().glNewCallsCount, 1);
    EXPECT_TRUE(shownCalls().filter(QStringLiteral("SetBlink")).isEmpty());

    mainWindow_.IsMinimizedAnswer = true;
    // Reset so the out-of-view count starts from zero: three calls should give 1, 2, 3.
    globals().glNewCallsCount = 0;
    forget();
    for (int call = 0; call < 3; ++call) {
        ring(1);
        idle(QStringLiteral("0"));
    }
    EXPECT_EQ(globals().glNewCallsCount, 3);
    const QStringList shown = shownCalls();
    EXPECT_EQ(shown.filter(QStringLiteral("New Calls")),
              (QStringList{"DisplayBallonCallSetails(1 New Calls|UNKNOWN  UNKNOWN)",
                           "DisplayBallonCallSetails(2 New Calls|UNKNOWN  UNKNOWN)",
                           "DisplayBallonCallSetails(3 New Calls|UNKNOWN  UNKNOWN)"}));
    // One blink request per call announced out of view.
    EXPECT_EQ(shown.count(QStringLiteral("SetBlink(1)")), 3);

    // Hidden to the tray counts as out of view too.
    mainWindow_.IsMinimizedAnswer = false;
    // Not minimized but hidden: the count still grows from 3 to 4.
    globals().gbMainHidden = true;
    ring(1);
    idle(QStringLiteral("0"));
    EXPECT_EQ(globals().glNewCallsCount, 4);
}

TEST_F(CallActionsTest, OnlyCallsThatLeftARecordingAreAnnouncedWhenSoSet) {
    globals().gbOnlyIfGotMessage = true;
    // Only type "0" is expected to go unannounced; types "2" and "3" each give one "New Calls"
    // balloon.
    for (const QString& type : {QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("3")}) {
        SCOPED_TRACE(type.toStdString());
        forget();
        ring(1);
        idle(type);
        EXPECT_EQ(balloons().filter(QStringLiteral("New Calls")).size(), type == QStringLiteral("0") ? 0 : 1);
        // Counted and refreshed either way.
        EXPECT_EQ(views_.calls.size(), 3);
    }
}

// The rings come without a Tapi_Incomming, and the ring numbers skip from 2 to 5.
TEST_F(CallActionsTest, RingsBeyondTheFirstDoNotAnnounceAgain) {
    globals().gbViewLineControl = true;
    deliver(kChannelCallProgress, {"Tapi_Ring", "0", "0", "False"});
    deliver(kChannelCallProgress, {"Tapi_Ring", "0", "1", "False"});
    deliver(kChannelCallProgress, {"Tapi_Ring", "0", "2", "False"});
    deliver(kChannelCallProgress, {"Tapi_Ring", "0", "5", "False"});
    const QStringList shown = shownCalls();
    EXPECT_EQ(shown.filter(QStringLiteral("Ballon")).size(), 1);
    // Rings 0 and 1 ask again: only the call controller shows again.
    EXPECT_EQ(shown.count(QStringLiteral("DisplayCallControl(0)")), 2);
    // The call stays INCOME and the panel shows the last ring number it was given, 5.
    EXPECT_EQ(form().sCallStatus, QStringLiteral("INCOME"));
    EXPECT_EQ(mainPanel(), QStringLiteral("Ring 5"));
}

TEST_F(CallActionsTest, WaitModeAnnouncesWithTheCallerID) {
    // The global and the stored setting are both set, so the rings stay silent until the caller ID
    // comes.
    globals().gbActWhenCallerID = true;
    setSetting(kIncoming, QStringLiteral("chkWhenCallerID"), QStringLiteral("1"));
    ring(2);
    EXPECT_TRUE(balloons().isEmpty());
    callerId(QStringLiteral("Ann"), QStringLiteral("555"), QStringLiteral("Ann Example"));
    // The held-back ring balloon is shown first, then one with the caller; the contact follows the
    // number after " - ".
    EXPECT_EQ(balloons(), (QStringList{"DisplayBallonCallSetails(Incoming Call|UNKNOWN  UNKNOWN)",
                                       "DisplayBallonCallSetails(Incoming Call|Ann  555 - Ann Example)"}));
    idle(QStringLiteral("3"));
    EXPECT_EQ(balloons().last(),
              QStringLiteral("DisplayBallonCallSetails(1 New Calls|Ann  555 - Ann Example)"));
}

TEST_F(CallActionsTest, WaitModeWithoutACallerIDStillCountsTheCall) {
    // Wait mode with no caller ID ever: the rings never announce, but the end still counts the
    // call. Because the window reads as minimized, the count rises to 2 on the second call.
    globals().gbActWhenCallerID = true;
    setSetting(kIncoming, QStringLiteral("chkWhenCallerID"), QStringLiteral("1"));
    mainWindow_.IsMinimizedAnswer = true;
    for (int call = 1; call <= 2; ++call) {
        SCOPED_TRACE(call);
        forget();
        ring(2);
        idle(QStringLiteral("0"));
        EXPECT_EQ(globals().glNewCallsCount, call);
        EXPECT_EQ(
            balloons(),
            QStringList{QStringLiteral("DisplayBallonCallSetails(%1 New Calls|UNKNOWN  UNKNOWN)").arg(call)});
    }
}

TEST_F(CallActionsTest, AnUnansweredOutgoingCallDoesNotSilenceTheNextIncomingOne) {
    ring(1);
    idle(QStringLiteral("0"));
    forget();
    // The dialler placed a call and was closed before the call ended.
    globals().gbDialOut = true;
    // Dialling, then an end of type "1" with no balloon; the dial-out flag is cleared by that end.
    deliver(kChannelCallProgress, {"Tapi_Dialing", "0"});
    idle(QStringLiteral("1"));
    EXPECT_TRUE(balloons().isEmpty());
    EXPECT_FALSE(globals().gbDialOut);
    EXPECT_EQ(mainPanel(), QStringLiteral("Ready"));

    ring(1);
    // The next incoming call is announced and counted as 1.
    idle(QStringLiteral("2"));
    EXPECT_EQ(balloons().filter(QStringLiteral("New Calls")),
              QStringList{QStringLiteral("DisplayBallonCallSetails(1 New Calls|UNKNOWN  UNKNOWN)")});
}

TEST_F(CallActionsTest, TheCallersOwnDisplayOptionsLastUntilTheCallEnds) {
    globals().gbViewLineControl = false;
    ring(1);
    forget();
    // The contact asks for no details but the call controller.
    callerId(QStringLiteral("Bob"), QStringLiteral("777"), QStringLiteral("Bob"), QString(),
             QStringLiteral("False"), QStringLiteral("0"), QStringLiteral("True"));
    EXPECT_TRUE(balloons().isEmpty());
    EXPECT_FALSE(globals().gbViewCDIncoming);
    EXPECT_TRUE(globals().gbViewLineControl);
    deliver(kChannelCallProgress, {"Tapi_Ring", "0", "1", "False"});
    // With the caller's option the controller shows on a ring, though gbViewLineControl was off at
    // the start.
    EXPECT_EQ(shownCalls().count(QStringLiteral("DisplayCallControl(0)")), 1);
    idle(QStringLiteral("0"));
    // The settings hold again.
    EXPECT_TRUE(globals().gbViewCDIncoming);
    EXPECT_EQ(globals().glDisplayStyleIncoming, 1);
    EXPECT_FALSE(globals().gbViewLineControl);

    // Empty or unreadable options leave the settings' values in force.
    ring(1);
    // Style "x" cannot be read and the other options are empty, so nothing is overridden.
    callerId(QStringLiteral("Cy"), QStringLiteral("1"), QString(), QString(), QString(), QStringLiteral("x"),
             QString());
    EXPECT_TRUE(globals().gbViewCDIncoming);
    EXPECT_EQ(globals().glDisplayStyleIncoming, 1);
}

TEST_F(CallActionsTest, ThePopUpShowsTheCallerAndTheContactsPicture) {
    DesktopGlobals& g = globals();
    // Style 0 uses the pop-up rather than a balloon, so the test can read its labels.
    g.glDisplayStyleIncoming = 0;
    g.glDisplayStyleDisconnect = 0;
    // The file is written as "Ann.PNG" but asked for as "ann.png", and the test expects the red
    // image either way.
    writePicture(QStringLiteral("Pics/Ann.PNG"), Qt::red);
    ring(1);
    frmMessenger* popup = reactions_->messenger();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->lblTitle->text(), QStringLiteral("Incoming Call"));
    EXPECT_EQ(popup->lblCallerName->text(), QStringLiteral("UNKNOWN"));
    callerId(QStringLiteral("Ann"), QStringLiteral("555"), QStringLiteral("Ann Example"),
             QStringLiteral("ann.png"));
    EXPECT_EQ(popup->lblCallerName->text(), QStringLiteral("Ann"));
    EXPECT_EQ(popup->lblCallerNumber->text(), QStringLiteral("555"));
    EXPECT_EQ(popup->lblContact->text(), QStringLiteral("Ann Example"));
    EXPECT_EQ(popup->imgContact->pixmap().toImage().pixelColor(8, 8), QColor(Qt::red));
    frmLineDisplay* controller = reactions_->lineDisplay();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(control<QLabel>(*controller, "lblCallerNameInf")->text(), QStringLiteral("Ann"));
    EXPECT_EQ(control<QLabel>(*controller, "lblContactInf")->text(), QStringLiteral("Ann Example"));
    EXPECT_FALSE(control<QLabel>(*controller, "imgContactPic")->pixmap().isNull());

    idle(QStringLiteral("2"));
    // The end of the call reuses the same pop-up: only the title changes, and the contact and
    // picture stay.
    ASSERT_EQ(reactions_->messenger(), popup);
    EXPECT_EQ(popup->lblTitle->text(), QStringLiteral("1 New Calls"));
    EXPECT_EQ(popup->lblContact->text(), QStringLiteral("Ann Example"));
    EXPECT_EQ(popup->imgContact->pixmap().toImage().pixelColor(8, 8), QColor(Qt::red));
}

TEST_F(CallActionsTest, APictureNameThatLeavesThePicsFolderShowsNothing) {
    writePicture(QStringLiteral("Data/secret.png"), Qt::blue);
    writePicture(QStringLiteral("Pics/ok.png"), Qt::green);
    ring(1);
    // Names reaching outside Pics, an absolute path, ".." and a missing file each leave the
    // controller's picture empty.
    for (const QString& name : {QStringLiteral("../Data/secret.png"), QStringLiteral("/etc/passwd"),
                                QStringLiteral(".."), QStringLiteral("missing.png")}) {
        SCOPED_TRACE(name.toStdString());
        callerId(QStringLiteral("Eve"), QStringLiteral("666"), QStringLiteral("Eve"), name);
        EXPECT_TRUE(control<QLabel>(*reactions_->lineDisplay(), "imgContactPic")->pixmap().isNull());
    }
    // "OK.png" is asked for while "ok.png" was written; the green pixel is expected anyway.
    callerId(QStringLiteral("Ok"), QStringLiteral("1"), QStringLiteral("Ok"), QStringLiteral("OK.png"));
    EXPECT_EQ(
        control<QLabel>(*reactions_->lineDisplay(), "imgContactPic")->pixmap().toImage().pixelColor(8, 8),
        QColor(Qt::green));
    // The next call starts without the last caller's picture.
    idle(QStringLiteral("0"));
    // A new ring clears the last caller's picture and name from the controller.
    ring(1);
    EXPECT_TRUE(control<QLabel>(*reactions_->lineDisplay(), "imgContactPic")->pixmap().isNull());
    EXPECT_TRUE(control<QLabel>(*reactions_->lineDisplay(), "lblCallerNameInf")->text().isEmpty());
}

TEST_F(CallActionsTest, APopUpThatClosedBeforeTheCallerIDIsNotOpenedAgain) {
    globals().glDisplayStyleIncoming = 0;
    ring(1);
    ASSERT_NE(reactions_->messenger(), nullptr);
    // Closing the pop-up sets messenger() to null; the later caller ID must not bring it back.
    reactions_->messenger()->UnDisplay();
    EXPECT_EQ(reactions_->messenger(), nullptr);
    callerId(QStringLiteral("Ann"), QStringLiteral("555"));
    EXPECT_EQ(reactions_->messenger(), nullptr);
    // The controller and the main panel still take the caller ID.
    EXPECT_EQ(control<QLabel>(*reactions_->lineDisplay(), "lblCallerNameInf")->text(), QStringLiteral("Ann"));
    EXPECT_EQ(mainPanel(), QStringLiteral("Ann 555"));
}

TEST_F(CallActionsTest, TheMainWindowComesUpAtTheEndOfACallWhenSoSet) {
    // With this set, one Show() follows the end of the call.
    globals().gbOpenAppOnDisconnect = true;
    ring(1);
    idle(QStringLiteral("0"));
    EXPECT_EQ(shownCalls().count(QStringLiteral("Show()")), 1);
}

} // namespace
} // namespace zolt::desktop::test
