/*
 * Checks how NotifySettingsImpl manages the notification dialogs: the events dialog is built by
 * Load, reused by each later Load and ShowEvents, and removed by Unload, while each of the other
 * Show calls sends its own dialog through the fixture's modal runner. The tests use modalAnswer_
 * to look inside each dialog while it is being shown, recording its tab or ticks, editing it, and
 * then pressing Cancel or OK. One test shows that opening forwarding from the mail indicator only
 * stores the switch once the dialog's OK runs.
 */
#include "desktop/foundation/controlpack/TrellisTabControl.h"
#include "desktop/notify/NotifySettingsImpl.h"
#include "desktop/notify/frmEvents.h"
#include "desktop/notify/frmForward.h"
#include "platform/settings/RegistryRoutines.h"
#include "tests/desktop/notify/NotifyFixture.h"
#include "tests/desktop/support/Controls.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace zolt::desktop::test {
namespace {

using NotifySettingsTest = NotifyFixture;

TEST_F(NotifySettingsTest, TheEventsDialogIsLoadedOnceAndShownOnItsFirstTab) {
    NotifySettingsImpl settings;
    settings.Load();
    // Load builds the events dialog without showing it.
    frmEvents* events = settings.events();
    ASSERT_NE(events, nullptr);
    EXPECT_FALSE(events->isVisible());
    // Tab 3 is selected beforehand so the check inside the runner proves that ShowEvents resets it
    // to tab 1.
    events->TabControl1->SelectTab(3);
    modalAnswer_ = [](QDialog& dialog) {
        auto& shown = static_cast<frmEvents&>(dialog);
        EXPECT_EQ(shown.TabControl1->SelectedTab(), 1);
        control<QPlainTextEdit>(shown, "txtTTS_IC")->setPlainText("edited");
        // The edit is cancelled inside the runner, while the dialog is still being shown.
        shown.cmdCancel_Click();
        return int(QDialog::Rejected);
    };
    settings.ShowEvents();
    // A second Load keeps the same dialog object, and the cancelled edit is gone from it, leaving
    // the stored default text.
    settings.Load();
    EXPECT_EQ(settings.events(), events);
    EXPECT_EQ(control<QPlainTextEdit>(*events, "txtTTS_IC")->toPlainText(),
              "Incoming call from <CALLER_NAME> <CALLER_NUMBER>");
    // Unload drops the dialog without marking the application as exiting.
    settings.Unload();
    EXPECT_EQ(settings.events(), nullptr);
    EXPECT_FALSE(globals_->gbExiting);
}

TEST_F(NotifySettingsTest, EachOtherDialogIsMadeForItsShowing) {
    NotifySettingsImpl settings;
    QList<int> accessTabs;
    // For frmAccess the runner records which tab ShowAccess opened, by finding TabControl1 among
    // the dialog's children.
    modalAnswer_ = [&](QDialog& dialog) {
        if (auto* tabs = dialog.findChild<TrellisTabControl*>("TabControl1");
            tabs && dialog.objectName() == "frmAccess")
            accessTabs << tabs->SelectedTab();
        return int(QDialog::Rejected);
    };
    settings.ShowForward();
    settings.ShowAccess(1);
    settings.ShowAccess(2);
    settings.ShowMailDetails();
    settings.ShowSmtp();
    // Each Show call goes through the runner once, in the order they were made.
    EXPECT_EQ(modals_, (QStringList{"frmForward", "frmAccess", "frmAccess", "frmMailDetails", "frmSmtp"}));
    // ShowAccess opens frmAccess on the tab it was given.
    EXPECT_EQ(accessTabs, (QList<int>{1, 2}));
}

// The main window's mail indicator switching forwarding on while something
// is missing: the dialog comes up ticked, and only its OK stores the switch.
TEST_F(NotifySettingsTest, ForwardingByMailComesUpTickedAndIsStoredByOk) {
    // MAPI "1" chooses the mail program, so the address is all that OK still needs.
    appSettings(QStringLiteral("MailForward\\SMTP"))
        .SetRegistryValue(QStringLiteral("MAPI"), QStringLiteral("1"));
    NotifySettingsImpl settings;
    bool ticked = false;
    modalAnswer_ = [&](QDialog& dialog) {
        auto& forward = static_cast<frmForward&>(dialog);
        ticked = control<QCheckBox>(forward, "chkSendToMail")->isChecked();
        EXPECT_TRUE(control<QLineEdit>(forward, "txtMailTo")->isEnabled());
        control<QLineEdit>(forward, "txtMailTo")->setText(QStringLiteral("owner@example.org"));
        // The dialog comes up ticked but stores nothing; only this OK stores the switch and the
        // address.
        forward.cmdOK_Click();
        return forward.result();
    };
    settings.ShowForwardSendingMail();
    EXPECT_TRUE(ticked);
    EXPECT_EQ(modals_, QStringList{"frmForward"});
    EXPECT_EQ(appSettings(QStringLiteral("Forward\\Mail")).text(QStringLiteral("chkSendToMail")), "1");
    EXPECT_EQ(appSettings(QStringLiteral("Forward\\Mail")).text(QStringLiteral("txtMailTo")),
              "owner@example.org");
}

} // namespace
} // namespace zolt::desktop::test
