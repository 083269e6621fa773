// The line state and the call's progress as the desktop shows them, driven
// by real messages on the service's channels.

#include "common/ChannelMessage.h"
#include "desktop/startup/frmDialer.h"
#include "desktop/startup/frmLineDisplay.h"
#include "desktop/startup/frmProc.h"
#include "tests/desktop/startup/ReactionsFixture.h"
#include "tests/desktop/support/Controls.h"

#include <QComboBox>
#include <QPushButton>
#include <QTimer>

namespace zolt::desktop::test {
namespace {

using LineStatusTest = ReactionsFixture;

TEST_F(LineStatusTest, TheLineStateReachesTheSettingsWindowTheButtonThePanelAndTheMenu) {
    struct Case {
        const char* name;
        QString state;
        QString autoMode;
        QString selected;
        bool autoAfter;
        // Button text and image, gnLineState, panel 6, open and close checks;
        // "" for a button text means unchanged.
        QString button;
        int image;
        long lineState;
        QString panel;
        bool openChecked;
        bool closeChecked;
    };
    // Message fields: "LineStatus", "0" in every message, the state, then the automatic flag. In
    // automatic mode the caption is "Automatic" while the image and gnLineState still follow the
    // real state, and the panel adds the next switch time.
    const Case cases[] = {
        {"closed in automatic mode", "1", "True", "SelectLineState(2)", true, "Automatic", 1, 1,
         "Line closed, opens at 4:00:00 PM", false, true},
        {"open in automatic mode", "0", "True", "SelectLineState(2)", true, "Automatic", 0, 0,
         "Line open, closes at 8:00:00 AM", true, false},
        {"open", "0", "False", "SelectLineState(0)", false, "Line Open", 0, 0, "Line Open", true, false},
        {"closed", "1", "False", "SelectLineState(1)", false, "Line Closed", 1, 1, "Line Closed", false,
         true},
        // An unknown state is taken for "closed" but shows nothing new.
        {"state 2", "2", "False", "SelectLineState(1)", false, "", -5, -5, "unchanged", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every shown value is reset to a marker (-5, "old", "unchanged", both menu checks off) so
        // a case that leaves something alone can be told from one that writes it.
        globals().gbAutoMode = !c.autoAfter;
        globals().gnLineState = -5;
        toolbar_.setButtonCaption(0, QStringLiteral("old"));
        toolbar_.setButtonImage(0, -5);
        bar_.setPanelText(6, QStringLiteral("unchanged"));
        menu_->setChecked(1, false);
        menu_->setChecked(2, false);
        answering_.calls.clear();
        // 7 is not a mode any case stores, so a report that wrote the owner's choice would show
        // here.
        setSetting(QStringLiteral("Properties\\TabLineStat"), QStringLiteral("cmbLineStat"),
                   QStringLiteral("7"));
        // "state 2" is not 0 or 1: the settings window selects closed, yet caption, image,
        // gnLineState, panel and menu all keep their markers.
        deliver(kChannelCallProgress, {"LineStatus", "0", c.state, c.autoMode});
        // The owner's choice is stored when made; a report stores nothing.
        EXPECT_EQ(setting(QStringLiteral("Properties\\TabLineStat"), QStringLiteral("cmbLineStat")),
                  QStringLiteral("7"));
        EXPECT_EQ(answering_.calls, QStringList{c.selected});
        EXPECT_EQ(globals().gbAutoMode, c.autoAfter);
        // An empty expected caption stands for "unchanged", i.e. the "old" marker set above.
        EXPECT_EQ(toolbar_.ButtonCaption(0), c.button.isEmpty() ? QStringLiteral("old") : c.button);
        EXPECT_EQ(toolbar_.ButtonImage(0), c.image < 0 ? -1 : c.image);
        EXPECT_EQ(globals().gnLineState, c.lineState);
        EXPECT_EQ(mainPanel(), c.panel);
        EXPECT_EQ(menu_->Checked(1), c.openChecked);
        EXPECT_EQ(menu_->Checked(2), c.closeChecked);
    }
}

// Closed without the owner choosing it: shown closed, while the owner's
// mode stays stored, so the line opens by it again.
TEST_F(LineStatusTest, ALineClosedWithoutTheOwnersChoiceIsShownClosedAndTheChoiceKept) {
    // Both reasons travel as a fifth field, after the automatic flag.
    for (const char* why : {"ServiceEnds", "LineUnavailable"}) {
        SCOPED_TRACE(why);
        setSetting(QStringLiteral("Properties\\TabLineStat"), QStringLiteral("cmbLineStat"),
                   QStringLiteral("0"));
        // Opens the line first so the following close is a real change of state.
        deliver(kChannelCallProgress, {"LineStatus", "0", "0", "False"});
        // Cleared after the open so only what the close caused is counted.
        answering_.calls.clear();
        deliver(kChannelCallProgress, {"LineStatus", "0", "1", "False", why});
        EXPECT_EQ(setting(QStringLiteral("Properties\\TabLineStat"), QStringLiteral("cmbLineStat")),
                  QStringLiteral("0"));
        // No SelectLineState call, so the settings window still shows the owner's mode; on failure
        // the calls are printed joined by "|".
        EXPECT_TRUE(answering_.calls.isEmpty()) << answering_.calls.join('|').toStdString();
        EXPECT_EQ(toolbar_.ButtonCaption(0), QStringLiteral("Line Closed"));
        EXPECT_EQ(globals().gnLineState, 1);
        EXPECT_EQ(mainPanel(), QStringLiteral("Line Closed"));
        EXPECT_TRUE(menu_->Checked(2));
    }
}

// A LineNote is appended to the current state text after " - " and lasts until the next
// LineStatus.
TEST_F(LineStatusTest, ANoteAfterTheLineStateIsShownWithItUntilTheNextState) {
    const QString note =
        QStringLiteral("Registration at sip:192.0.2.1 as sip:100@192.0.2.1: the registrar refused "
                       "the account or its password (401 Unauthorized)");
    deliver(kChannelCallProgress, {"LineStatus", "0", "0", "False"});
    deliver(kChannelCallProgress, {"LineNote", "0", note});
    EXPECT_EQ(mainPanel(), QStringLiteral("Line Open - ") + note);
    // The note does not touch gnLineState.
    EXPECT_EQ(globals().gnLineState, 0) << "the line is open all the same";
    deliver(kChannelCallProgress, {"LineStatus", "0", "0", "False"});
    // A new LineStatus rewrites the panel and drops the note even though the state did not change.
    EXPECT_EQ(mainPanel(), QStringLiteral("Line Open"));
}

TEST_F(LineStatusTest, EveryProgressReportReplacesTheStatusLineInBothPlaces) {
    struct Case {
        const char* name;
        long channel;
        QStringList message;
        QString text;
    };
    // Cases run in order on one desktop. Caller id arrives on kChannelCallerId and end of call on
    // kChannelEndOfCall; the "OpenRemotAccess" digit reads "Remote Access" instead of "Digit :
    // ..." and Tapi_Idle turns the line back to "Ready".
    const Case cases[] = {
        {"incoming", kChannelCallProgress, {"Tapi_Incomming", "0", "False"}, "Incoming Call"},
        {"ring", kChannelCallProgress, {"Tapi_Ring", "0", "3", "False"}, "Ring 3"},
        {"caller",
         kChannelCallerId,
         {"Tapi_CID", "0", "Ann", "555", "", "", "False", "0", "False"},
         "Ann 555"},
        {"connected", kChannelCallProgress, {"Tapi_Connected", "0"}, "Connected"},
        {"greeting", kChannelCallProgress, {"PlayGreet", "0"}, "Connected - Playing the greeting"},
        {"legal notice",
         kChannelCallProgress,
         {"PlayLegalGreet", "0"},
         "Connected - Playing the legal notice"},
        {"message", kChannelCallProgress, {"RecMessage", "0"}, "Connected - Recording a message"},
        {"recorded call", kChannelCallProgress, {"RecCall", "0"}, "Connected - Recording the call"},
        {"digit", kChannelCallProgress, {"Tapi_MonitorDigit", "0", "5"}, "Digit : 5"},
        {"remote access",
         kChannelCallProgress,
         {"Tapi_MonitorDigit", "0", "OpenRemotAccess"},
         "Remote Access"},
        {"disconnected", kChannelCallProgress, {"Tapi_Disconnected", "0"}, "Disconnected"},
        {"end of call", kChannelEndOfCall, {"Tapi_Idle", "0", "0"}, "Ready"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        deliver(c.channel, c.message);
        EXPECT_EQ(mainPanel(), c.text);
        // The controller's status panel must carry the same text as the main one after every
        // report.
        EXPECT_EQ(controllerPanel(), c.text);
    }
    // Loaded by the first text, never shown.
    ASSERT_NE(reactions_->lineDisplay(), nullptr);
    EXPECT_FALSE(reactions_->lineDisplay()->isVisible());
}

TEST_F(LineStatusTest, ConnectedAnswersTheCallAndRefreshesTheControllerButtons) {
    // A ring loads the controller; stop stays disabled while the call only rings.
    deliver(kChannelCallProgress, {"Tapi_Ring", "0", "1", "False"});
    frmLineDisplay* controller = reactions_->lineDisplay();
    ASSERT_NE(controller, nullptr);
    EXPECT_FALSE(control<TrellisToolBar>(*controller, "cToolbar1")->ButtonEnabled(frmLineDisplay::StopProc));
    deliver(kChannelCallProgress, {"Tapi_Connected", "0"});
    // Connected makes the status ANSWERED and the buttons follow it as in the ANSWERED row of the
    // button table: stop enabled, answer machine disabled.
    EXPECT_EQ(form().sCallStatus, QStringLiteral("ANSWERED"));
    EXPECT_TRUE(control<TrellisToolBar>(*controller, "cToolbar1")->ButtonEnabled(frmLineDisplay::StopProc));
    EXPECT_FALSE(
        control<TrellisToolBar>(*controller, "cToolbar1")->ButtonEnabled(frmLineDisplay::AnswerMachine));
    // An answered incoming call raises no message box, unlike the dialled recorded call below.
    EXPECT_TRUE(scripted_.messages().isEmpty());
}

TEST_F(LineStatusTest, TheVoiceMailboxChangingCallsReloadsTheListWithoutTouchingTheStatus) {
    // The selected node is what the reload has to click again, so it is set to a known item.
    tree_.setSelectedNode(tree_.Item(QStringLiteral("Last")));
    bar_.setPanelText(6, QStringLiteral("before"));
    // "DoRefresh" in place of a digit asks for the list reload.
    deliver(kChannelCallProgress, {"Tapi_MonitorDigit", "0", "DoRefresh"});
    QStringList clicks;
    // Other recorded calls of the main window are ignored; only tree node clicks and toolbar
    // clicks are kept, in order.
    for (const QString& call : mainWindow_.calls) {
        if (call.startsWith(QStringLiteral("trlTreeView1_NodeClick")) ||
            call.startsWith(QStringLiteral("tlbr")))
            clicks << call;
    }
    // The reload first clicks the selected node and then the calls-list button 20; both, in that
    // order, are required.
    EXPECT_EQ(clicks, (QStringList{"trlTreeView1_NodeClick(Last)", "tlbrCallsList_ButtonClick(20)"}));
    // The panel keeps its marker, so this digit text, unlike a real digit, is never displayed.
    EXPECT_EQ(mainPanel(), QStringLiteral("before"));
}

TEST_F(LineStatusTest, AnOutgoingCallFromTheDiallerIsFollowedInTheDialler) {
    frmDialer& dialer = reactions_->LoadDialer();
    // The number shown while dialling is read from this combo box's edit text.
    control<QComboBox>(dialer, "cmbCallNumber")->setEditText(QStringLiteral("5551234"));
    globals().gbDialOutRec = true;
    deliver(kChannelCallProgress, {"Tapi_Dialing", "0"});
    // Dialling disables send and record so a second call cannot start from the dialler.
    EXPECT_FALSE(control<QPushButton>(dialer, "cndSend")->isEnabled());
    EXPECT_FALSE(control<QPushButton>(dialer, "cmdRecCall")->isEnabled());
    EXPECT_EQ(control<TrellisStatusBar>(dialer, "trlStatusBar1")->PanelText(1),
              QStringLiteral("Dialing 5551234"));

    // The recorded call answered: the owner is told, the call timer runs.
    scripted_.queueMessage(vbOK);
    deliver(kChannelCallProgress, {"Tapi_Connected", "0"});
    ASSERT_EQ(scripted_.messages().size(), 1);
    EXPECT_EQ(scripted_.messages().at(0).text, QStringLiteral("The call was answered."));
    EXPECT_TRUE(dialer.Timer1->isActive());
    EXPECT_EQ(form().sCallStatus, QStringLiteral("ANSWERED"));
    // Calling the timer slot once by hand stands for one second of call time, so no real second is
    // waited for.
    dialer.Timer1_Timer();
    EXPECT_EQ(control<TrellisStatusBar>(dialer, "trlStatusBar1")->PanelText(1),
              QStringLiteral("Call time: 0:00:01"));

    // Its end: not announced, the dialler ready for the next call.
    globals().gbViewCDDisconnect = true;
    globals().glDisplayStyleDisconnect = 1;
    globals().gbOnlyIfGotMessage = false;
    deliver(kChannelEndOfCall, {"Tapi_Idle", "0", "4"});
    EXPECT_FALSE(dialer.Timer1->isActive());
    EXPECT_TRUE(control<QPushButton>(dialer, "cndSend")->isEnabled());
    EXPECT_TRUE(control<QPushButton>(dialer, "cmdRecCall")->isEnabled());
    EXPECT_EQ(control<TrellisStatusBar>(dialer, "trlStatusBar1")->PanelText(1), QStringLiteral("Ready"));
    // Both dial flags and the dial seconds are reset, so the next call starts from zero.
    EXPECT_FALSE(globals().gbDialOut || globals().gbDialOutRec);
    EXPECT_EQ(globals().glDialSeconds, 0);
    EXPECT_TRUE(shownCalls().filter(QStringLiteral("Ballon")).isEmpty());
}

TEST_F(LineStatusTest, AnAnswerNoticedAfterTheCallEndedDoesNotBringTheCallBack) {
    frmDialer& dialer = reactions_->LoadDialer();
    globals().gbDialOut = true;
    deliver(kChannelCallProgress, {"Tapi_Dialing", "0"});
    // While the owner reads the notice, the far end hangs up.
    scripted_.whileOpen = [this] { deliver(kChannelEndOfCall, {"Tapi_Idle", "0", "1"}); };
    deliver(kChannelCallProgress, {"Tapi_Connected", "0"});
    EXPECT_EQ(scripted_.messages().size(), 1);
    // The end that arrived during the box wins: the status stays NOTHING, both panels read "Ready"
    // and the timer is stopped.
    EXPECT_EQ(form().sCallStatus, QStringLiteral("NOTHING"));
    EXPECT_EQ(control<TrellisStatusBar>(dialer, "trlStatusBar1")->PanelText(1), QStringLiteral("Ready"));
    EXPECT_EQ(mainPanel(), QStringLiteral("Ready"));
    EXPECT_FALSE(dialer.Timer1->isActive());
}

TEST_F(LineStatusTest, DialingWithTheDiallerClosedOnlyReArmsTheEndOfCall) {
    // Set true so the clearing that Tapi_Dialing does can be seen.
    globals().gbEndCallActionsDone = true;
    bar_.setPanelText(6, QStringLiteral("before"));
    deliver(kChannelCallProgress, {"Tapi_Dialing", "0"});
    EXPECT_FALSE(globals().gbEndCallActionsDone);
    // With no dialler loaded none is created, and the panel marker shows nothing is displayed
    // either.
    EXPECT_EQ(reactions_->dialer(), nullptr);
    EXPECT_EQ(mainPanel(), QStringLiteral("before"));
}

// What is sent is the owner's choice, and stored as it goes.
TEST_F(LineStatusTest, TheLineModeIsAskedForOnlyWithoutACall) {
    struct Case {
        const char* name;
        int mode;
        QString timeOn;
        QString timeOff;
        QString status;
        QString sent; // "" nothing
        QString stored;
    };
    // Mode 2 sends "AUTO" with both times on their own CRLF lines, even when empty. During a ring
    // or a call, and for the unknown mode 3, nothing is sent and the 7 marker stays.
    const Case cases[] = {
        {"open", 0, "", "", "NOTHING", "ON", "0"},
        {"close", 1, "", "", "NOTHING", "OFF", "1"},
        {"automatic", 2, "16:00:00", "08:00:00", "NOTHING", "AUTO\r\n16:00:00\r\n08:00:00", "2"},
        {"automatic without times", 2, "", "", "NOTHING", "AUTO\r\n\r\n", "2"},
        {"during a ring", 1, "", "", "INCOME", "", "7"},
        {"during a call", 0, "", "", "ANSWERED", "", "7"},
        {"unknown mode", 3, "", "", "NOTHING", "", "7"},
    };
    // Running total of texts expected on the line so far: the marker of each case, plus one
    // command when the case sends.
    int sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bar_.setPanelText(6, QStringLiteral("before"));
        form().sCallStatus = c.status;
        setSetting(QStringLiteral("Properties\\TabLineStat"), QStringLiteral("cmbLineStat"),
                   QStringLiteral("7"));
        neighbour<ServiceLink>().SetLineMode(c.mode, c.timeOn, c.timeOff);
        EXPECT_EQ(setting(QStringLiteral("Properties\\TabLineStat"), QStringLiteral("cmbLineStat")),
                  c.stored);
        // The wait text appears in every case, even when nothing goes out.
        EXPECT_EQ(mainPanel(), QStringLiteral("Changing the line state, please wait..."));
        // A marker after each case shows what the case itself sent.
        form().udiOut->Send(QStringLiteral("marker"));
        sent += (c.sent.isEmpty() ? 1 : 2);
        ASSERT_TRUE(waitForCommands(sent));
        const QStringList commands = lineCommands();
        EXPECT_EQ(commands.last(), QStringLiteral("marker"));
        if (!c.sent.isEmpty())
            EXPECT_EQ(commands.at(commands.size() - 2), c.sent);
        else
            EXPECT_TRUE(commands.size() == 1 || commands.at(commands.size() - 2) == QStringLiteral("marker"));
    }
}

TEST_F(LineStatusTest, WithoutTheServiceLinkTheLineModeShowsNothing) {
    bar_.setPanelText(6, QStringLiteral("before"));
    host_->Unload();
    neighbour<ServiceLink>().SetLineMode(0, QString(), QString());
    EXPECT_EQ(mainPanel(), QStringLiteral("before"));
}

} // namespace
} // namespace zolt::desktop::test
