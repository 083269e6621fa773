// The call controller: its buttons follow the call, each press is one command.

#include "common/ChannelMessage.h"
#include "desktop/foundation/controlpack/TrellisToolBar.h"
#include "desktop/startup/frmLineDisplay.h"
#include "desktop/startup/frmProc.h"
#include "tests/desktop/startup/ReactionsFixture.h"
#include "tests/desktop/support/Controls.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>

namespace zolt::desktop::test {
namespace {

using LineDisplayTest = ReactionsFixture;

// "R A D N S" for the enabled buttons, "-" for disabled ones, "*" after R when pressed.
QString buttons(const frmLineDisplay& w) {
    // The letters are appended in toolbar order, so an expected value reads left to right;
    // "R*ADN-" means record enabled and pressed, answer, drop and nothing enabled, stop disabled.
    QString out;
    // Pairs each frmLineDisplay button index with its letter; the order of this list is the order
    // of the output string.
    const QList<QPair<int, QChar>> names = {{frmLineDisplay::RecordCall, 'R'},
                                            {frmLineDisplay::AnswerMachine, 'A'},
                                            {frmLineDisplay::DropTheCall, 'D'},
                                            {frmLineDisplay::DoNothing, 'N'},
                                            {frmLineDisplay::StopProc, 'S'}};
    for (const auto& [index, name] : names) {
        // A disabled button still takes its place as "-", so every result has exactly five letters
        // or dashes, plus at most one star.
        out += control<TrellisToolBar>(w, "cToolbar1")->ButtonEnabled(index) ? name : QChar('-');
        // Only the record button is tested for the pressed state, and the star follows its letter
        // or its dash; "-*" therefore means disabled yet pressed.
        if (index == frmLineDisplay::RecordCall &&
            control<TrellisToolBar>(w, "cToolbar1")->ButtonPressed(index))
            out += QLatin1Char('*');
    }
    return out;
}

TEST_F(LineDisplayTest, TheButtonsFollowTheCallStatusAndTheRecordFlag) {
    struct Case {
        QString status;
        bool rec;
        QString shown;
    };
    // Traced: "ANSWERED" with the record flag set gives "-*---S", so record stays pressed while
    // disabled and only stop is usable. The lowercase "income" row expects all five disabled, so
    // the status is not matched without regard to case.
    const Case cases[] = {
        {"NOTHING", false, "RADNS"},  {"INCOME", false, "RADN-"}, {"INCOME", true, "R*ADN-"},
        {"ANSWERED", true, "-*---S"}, {"income", false, "-----"},
    };
    // One window serves every case, so each RangButtons call has to set each button from the
    // current status and flag alone, never from what the previous case left.
    frmLineDisplay& w = reactions_->LoadLineDisplay();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status.toStdString());
        // sCallStatus and bRecCall are written straight into the form, and RangButtons is then
        // called by hand so the toolbar is rebuilt from them.
        form().sCallStatus = c.status;
        form().bRecCall = c.rec;
        w.RangButtons();
        EXPECT_EQ(buttons(w), c.shown);
    }
}

TEST_F(LineDisplayTest, EachButtonSendsItsCommand) {
    frmLineDisplay& w = reactions_->LoadLineDisplay();
    // The window is shown so each action has a visible tool button widget for QTest::mouseClick to
    // reach.
    w.show();
    // Clicks the widget behind the action rather than triggering the action, so the toolbar's own
    // click path is the one exercised.
    const auto press = [&](int index) {
        QTest::mouseClick(control<TrellisToolBar>(w, "cToolbar1")
                              ->widgetForAction(control<TrellisToolBar>(w, "cToolbar1")->buttonAction(index)),
                          Qt::LeftButton);
    };
    press(frmLineDisplay::RecordCall);
    // The first press is waited for alone so bRecCall can be checked as true before the second
    // press turns it back off.
    ASSERT_TRUE(waitForCommands(1));
    EXPECT_TRUE(form().bRecCall);
    press(frmLineDisplay::RecordCall);
    press(frmLineDisplay::AnswerMachine);
    press(frmLineDisplay::DropTheCall);
    press(frmLineDisplay::DoNothing);
    press(frmLineDisplay::StopProc);
    // Six commands: two record toggles and four plain ones. RecCall carries the new flag after a
    // CRLF ("True", then "False"); the others are the bare command name.
    ASSERT_TRUE(waitForCommands(6));
    EXPECT_EQ(lineCommands(), (QStringList{"RecCall\r\nTrue", "RecCall\r\nFalse", "AnswerMachine",
                                           "DropTheCall", "DoNothing", "StopProc"}));
    EXPECT_FALSE(form().bRecCall);
    // The count includes the separator found at index 4.
    EXPECT_EQ(control<TrellisToolBar>(w, "cToolbar1")->ButtonCount(), 6);
    EXPECT_TRUE(control<TrellisToolBar>(w, "cToolbar1")->buttonAction(4)->isSeparator());
}

TEST_F(LineDisplayTest, WithoutTheServiceLinkAPressChangesNothingButTheButton) {
    frmLineDisplay& w = reactions_->LoadLineDisplay();
    // The form pointer is taken before Unload so the assertion proves there was a link to remove.
    frmProc* old = host_->form();
    host_->Unload();
    ASSERT_NE(old, nullptr);
    // trigger() works on the unshown window; the toolbar still flips its own pressed state even
    // though no command can go out.
    control<TrellisToolBar>(w, "cToolbar1")->buttonAction(frmLineDisplay::RecordCall)->trigger();
    EXPECT_TRUE(control<TrellisToolBar>(w, "cToolbar1")->ButtonPressed(frmLineDisplay::RecordCall));
    // The next refresh puts the button back from the flag.
    w.RangButtons();
    // No command was sent, so bRecCall is unchanged and the refresh clears the pressed look the
    // trigger gave.
    EXPECT_FALSE(control<TrellisToolBar>(w, "cToolbar1")->ButtonPressed(frmLineDisplay::RecordCall));
}

TEST_F(LineDisplayTest, ItsPlaceIsKeptBetweenShowings) {
    {
        // The reference lives only inside this block because UnloadLineDisplay removes the window
        // it refers to.
        frmLineDisplay& w = reactions_->LoadLineDisplay();
        // With no stored place, the first load puts the window at the origin.
        EXPECT_EQ(w.pos(), QPoint(0, 0));
        w.move(40, 30);
        neighbour<ServiceLink>().UnloadLineDisplay();
    }
    EXPECT_EQ(reactions_->lineDisplay(), nullptr);
    EXPECT_EQ(setting(QStringLiteral("CallController"), QStringLiteral("Left")), QStringLiteral("600"));
    EXPECT_EQ(setting(QStringLiteral("CallController"), QStringLiteral("Top")), QStringLiteral("450"));
    // The old window is gone, so ShowLineDisplay loads a new one, which must be visible and placed
    // from the stored values.
    neighbour<ServiceLink>().ShowLineDisplay();
    ASSERT_NE(reactions_->lineDisplay(), nullptr);
    EXPECT_TRUE(reactions_->lineDisplay()->isVisible());
    EXPECT_EQ(reactions_->lineDisplay()->pos(), QPoint(40, 30));
}

TEST_F(LineDisplayTest, ItsTextsComeFromTheTextTable) {
    frmLineDisplay& w = reactions_->LoadLineDisplay();
    // Every caption here is looked up in the text table, including the stop button shown as "Hang
    // Up".
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Call Controller"));
    EXPECT_EQ(control<QLabel>(w, "lblCallerName")->text(), QStringLiteral("Caller Name"));
    EXPECT_EQ(control<QLabel>(w, "lblContact")->text(), QStringLiteral("Contact"));
    EXPECT_EQ(control<TrellisToolBar>(w, "cToolbar1")->ButtonCaption(frmLineDisplay::StopProc),
              QStringLiteral("Hang Up"));
    EXPECT_EQ(control<TrellisStatusBar>(w, "trlStatusBar1")->PanelText(1), QStringLiteral("Ready"));
}

TEST_F(LineDisplayTest, RightToLeftTheValuesStandLeftOfTheirTitles) {
    // gbRTL is global and set before the load. EXPECT_LT does not abort, so the reset below always
    // runs and later tests start left to right.
    globals().gbRTL = true;
    frmLineDisplay& w = reactions_->LoadLineDisplay();
    w.show();
    EXPECT_LT(control<QWidget>(w, "TabDetails")->geometry().left(),
              control<QWidget>(w, "tabTitle")->geometry().left());
    globals().gbRTL = false;
}

} // namespace
} // namespace zolt::desktop::test
