/*
 * Drives the forwarding dialog frmForward against settings stored under the Forward\Mail,
 * Forward\App and MailForward\SMTP keys, finding its widgets by object name. Each test writes
 * settings through the fixture, builds the dialog so that it reads them, works its boxes and
 * buttons, and then checks what OK wrote back, which message texts were queued, which nested
 * dialogs the fixture's modal runner recorded, and the main window's indicator and menu. Test mail
 * takes the service link fake's SendByQ when the mail program is chosen, and otherwise a local
 * SmtpServer, with the test waiting on testMailDone because that send finishes later. The program
 * test runs a real command line inside a temporary folder.
 */
#include "desktop/foundation/controlpack/TrellisTabControl.h"
#include "desktop/foundation/pictures/SharedImages.h"
#include "desktop/notify/frmForward.h"
#include "desktop/notify/frmSmtp.h"
#include "platform/mail/Mail.h"
#include "tests/desktop/notify/NotifyFixture.h"
#include "tests/desktop/support/Controls.h"
#include "tests/support/Programs.h"
#include "tests/support/SmtpServer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <chrono>

namespace zolt::desktop::test {
namespace {

// Settings subkeys the dialog reads and writes; the backslash separates the key levels.
const QString kMail = QStringLiteral("Forward\\Mail");
const QString kApp = QStringLiteral("Forward\\App");
// The transport key, shared with frmSmtp; the dialog only reads it, to decide whether mail can be
// sent.
const QString kSmtp = QStringLiteral("MailForward\\SMTP");

using ForwardDialogTest = NotifyFixture;

TEST_F(ForwardDialogTest, TheSevenValuesAreShownAndWrittenBack) {
    // A server name makes the own-server transport complete, so the mail controls come up enabled.
    setValue(kSmtp, "txtSMTP", "mail.example.org");
    // Each row is subkey, value name and stored text; the same list seeds the settings and then
    // checks what OK wrote back.
    const QList<std::tuple<QString, QString, QString>> rows = {
        {kMail, "chkSendToMail", "1"},
        {kMail, "cmbActMail", "1"},
        {kMail, "txtMailTo", "owner@example.org"},
        {kApp, "chkApp", "1"},
        {kApp, "cmbActApp", "1"},
        {kApp, "txtAppTo", "notify \"<CALLER_NAME>\"\r\n--x"},
        {kApp, "chkBGAPP", "1"},
    };
    // These values must be stored before the dialog is built, because the constructor is what
    // reads them.
    for (const auto& [subkey, name, text] : rows)
        setValue(subkey, name, text);
    frmForward dialog;
    EXPECT_TRUE(control<QPushButton>(dialog, "cmdTestMail")->isEnabled());
    EXPECT_EQ(control<QComboBox>(dialog, "cmbActApp")->currentIndex(), 1);
    // The stored CR LF shows as a single LF in the plain text box, while the quotes and the
    // placeholder stay as they are.
    EXPECT_EQ(control<QPlainTextEdit>(dialog, "txtAppTo")->toPlainText(), "notify \"<CALLER_NAME>\"\n--x");
    // Overwriting every value with x proves that OK writes the dialog's contents rather than
    // leaving the earlier values in place.
    for (const auto& [subkey, name, text] : rows)
        setValue(subkey, name, "x");
    control<QPushButton>(dialog, "cmdOK")->click();
    // Each value is back to its original text, including the CR LF in txtAppTo, so line breaks are
    // written as CR LF.
    for (const auto& [subkey, name, text] : rows)
        EXPECT_EQ(value(subkey, name), text) << qPrintable(name);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // With mail forwarding switched on, OK sets status panel 3 to the mail-on image and ticks the
    // open item of the menu pair.
    EXPECT_EQ(panelImage(3), SharedImage::MailOn);
    EXPECT_TRUE(menuChecked("cpOpenMailNotice"));
    EXPECT_FALSE(menuChecked("cpCloseMailNotice"));
    // OK also calls SetDefaultNotice() on the contact card fake.
    EXPECT_TRUE(card_.calls.contains("SetDefaultNotice()"));
}

// With its keys emptied, an untouched OK writes exactly these names and
// values: a misspelt or extra name fails here.
TEST_F(ForwardDialogTest, AnUntouchedOkOverEmptyKeysWritesExactlyItsValues) {
    emptyKey(kMail);
    emptyKey(kApp);
    frmForward dialog;
    control<QPushButton>(dialog, "cmdOK")->click();
    using Values = QMap<QString, QString>;
    // Nothing was stored, so the unchecked boxes write "0", the lists write their first position
    // 0, and the text boxes write empty strings.
    EXPECT_EQ(storedValues(kMail), (Values{{"chkSendToMail", "0"}, {"cmbActMail", "0"}, {"txtMailTo", ""}}));
    EXPECT_EQ(storedValues(kApp),
              (Values{{"chkApp", "0"}, {"cmbActApp", "0"}, {"txtAppTo", ""}, {"chkBGAPP", "0"}}));
}

// With no stored values at all, both switches start off and every control that depends on them
// starts disabled.
TEST_F(ForwardDialogTest, FreshSettingsLeaveEverythingOffAndOkTurnsTheIndicatorOff) {
    frmForward dialog;
    EXPECT_FALSE(control<QCheckBox>(dialog, "chkSendToMail")->isChecked());
    EXPECT_EQ(control<QComboBox>(dialog, "cmbActMail")->currentIndex(), 0);
    for (QWidget* w : QList<QWidget*>{
             control<QComboBox>(dialog, "cmbActMail"), control<QLineEdit>(dialog, "txtMailTo"),
             control<QPushButton>(dialog, "cmdSmtp"), control<QPushButton>(dialog, "cmdMailDetails"),
             control<QPushButton>(dialog, "cmdTestMail"), control<QComboBox>(dialog, "cmbActApp"),
             control<QPlainTextEdit>(dialog, "txtAppTo"), control<QCheckBox>(dialog, "chkBGAPP"),
             control<QPushButton>(dialog, "cmdTestApp"), control<QLabel>(dialog, "lblAppParm")})
        EXPECT_FALSE(w->isEnabled()) << qPrintable(w->objectName());
    // Not forwarding by mail: the address is saved as typed, unchecked.
    control<QLineEdit>(dialog, "txtMailTo")->setText("not an address");
    // No address check runs when forwarding by mail is off, so OK saves the text and sets the
    // indicator to the mail-off image.
    control<QPushButton>(dialog, "cmdOK")->click();
    EXPECT_EQ(value(kMail, "txtMailTo"), "not an address");
    EXPECT_EQ(panelImage(3), SharedImage::MailOff);
    EXPECT_TRUE(menuChecked("cpCloseMailNotice"));
}

TEST_F(ForwardDialogTest, EnablingRulesFollowTheirSwitches) {
    frmForward dialog;
    // The true pass is followed by a false pass, so each switch is shown both to enable its
    // controls and to disable them again.
    for (bool on : {true, false}) {
        control<QCheckBox>(dialog, "chkSendToMail")->setChecked(on);
        for (QWidget* w : QList<QWidget*>{
                 control<QComboBox>(dialog, "cmbActMail"), control<QLabel>(dialog, "lblMailTo"),
                 control<QLineEdit>(dialog, "txtMailTo"), control<QPushButton>(dialog, "cmdSmtp"),
                 control<QPushButton>(dialog, "cmdMailDetails"), control<QPushButton>(dialog, "cmdTestMail")})
            EXPECT_EQ(w->isEnabled(), on) << qPrintable(w->objectName());
        // The program switch is toggled after the mail checks, so a mail control that followed
        // chkApp by mistake would fail the loop above.
        control<QCheckBox>(dialog, "chkApp")->setChecked(on);
        for (QWidget* w : QList<QWidget*>{
                 control<QComboBox>(dialog, "cmbActApp"), control<QLabel>(dialog, "lblAppPath"),
                 control<QPlainTextEdit>(dialog, "txtAppTo"), control<QLabel>(dialog, "lblAppParm"),
                 control<QCheckBox>(dialog, "chkBGAPP"), control<QPushButton>(dialog, "cmdTestApp")})
            EXPECT_EQ(w->isEnabled(), on) << qPrintable(w->objectName());
    }
}

// In every case OK is pressed with mail forwarding ticked, so the address and the transport are
// checked before anything is saved.
TEST_F(ForwardDialogTest, OkRefusesABadAddressAndAMissingTransport) {
    struct Case {
        const char* address;
        const char* mapi;
        const char* server;
        // The number is the text table index of the expected message; 380 is what all the refused
        // addresses get and 381 is what a missing server gets.
        long text; // 0: saved
        bool transportDialog;
    };
    // Address, MAPI flag and server name; MAPI "1" picks the mail program, which saves even with
    // an empty server name.
    const QList<Case> cases = {
        {"", "0", "smtp.example.org", 380, false},
        {"a@b.c", "0", "smtp.example.org", 380, false},
        // A line break would end the server's command the address goes in.
        {"owner@example.org\r\nRSET", "0", "smtp.example.org", 380, false},
        {"owner@example.org\n", "0", "smtp.example.org", 380, false},
        {"owner@example.org\rx", "0", "smtp.example.org", 380, false},
        {"owner@example.org", "0", "", 381, true},
        {"owner@example.org", "1", "", 0, false},
        {"owner@example.org", "0", "smtp.example.org", 0, false},
    };
    for (const Case& c : cases) {
        // The sentinel "stored" shows that a refused OK writes nothing, because it must still be
        // there afterwards.
        setValue(kMail, "txtMailTo", "stored");
        setValue(kSmtp, "MAPI", c.mapi);
        setValue(kSmtp, "txtSMTP", c.server);
        // Clearing the answers and the recorded modals for each case keeps messages and dialogs
        // from earlier cases out of the checks.
        answers_ = QueuedDialogAnswers();
        modals_.clear();
        frmForward dialog;
        // Starting on tab 2 lets the 380 check below see the dialog switch back to tab 1, where
        // the address box is.
        dialog.TabControl1->SelectTab(2);
        control<QCheckBox>(dialog, "chkSendToMail")->setChecked(true);
        control<QLineEdit>(dialog, "txtMailTo")->setText(c.address);
        control<QPushButton>(dialog, "cmdOK")->click();
        if (c.text) {
            EXPECT_EQ(messageTexts(), QStringList{gsTextTable(c.text)}) << c.address;
            EXPECT_EQ(value(kMail, "txtMailTo"), "stored");
            // Only the missing-server case opens frmSmtp, after its message; the fixture's runner
            // rejects that dialog.
            EXPECT_EQ(modals_, c.transportDialog ? QStringList{"frmSmtp"} : QStringList{});
            if (c.text == 380) {
                EXPECT_EQ(dialog.TabControl1->SelectedTab(), 1);
            }
        } else {
            EXPECT_TRUE(messageTexts().isEmpty());
            // When the case passes, the address is saved exactly as it was typed.
            EXPECT_EQ(value(kMail, "txtMailTo"), c.address);
        }
    }
}

TEST_F(ForwardDialogTest, ATransportSetOnTheWayIsSavedButTheForwardingWaitsForTheNextOk) {
    setValue(kSmtp, "MAPI", "0");
    setValue(kSmtp, "txtSMTP", "");
    // The nested frmSmtp gets a server name and its own OK, so the transport is saved while the
    // first OK of frmForward is still running.
    modalAnswer_ = [](QDialog& shown) {
        auto& transport = static_cast<frmSmtp&>(shown);
        control<QLineEdit>(transport, "txtSMTP")->setText("smtp.example.org");
        transport.cmdOK_Click();
        return transport.result();
    };
    frmForward dialog;
    control<QCheckBox>(dialog, "chkSendToMail")->setChecked(true);
    control<QLineEdit>(dialog, "txtMailTo")->setText("owner@example.org");
    control<QPushButton>(dialog, "cmdOK")->click();
    EXPECT_EQ(modals_, QStringList{"frmSmtp"});
    EXPECT_EQ(value(kSmtp, "txtSMTP"), "smtp.example.org");
    // The first OK still stops after the transport dialog: the switch is not stored and the dialog
    // is not accepted.
    EXPECT_EQ(value(kMail, "chkSendToMail"), "0");
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    control<QPushButton>(dialog, "cmdOK")->click();
    EXPECT_EQ(value(kMail, "chkSendToMail"), "1");
    EXPECT_EQ(value(kMail, "txtMailTo"), "owner@example.org");
    // Only the first OK's 381 message was queued, so the second OK passed with the new server and
    // showed nothing.
    EXPECT_EQ(messageTexts(), QStringList{gsTextTable(381)});
}

TEST_F(ForwardDialogTest, TestMailGoesThroughTheRelayWhenTheMailProgramIsChosen) {
    // MAPI "1" sends the test through the service link rather than through a mail server.
    setValue(kSmtp, "MAPI", "1");
    frmForward dialog;
    control<QCheckBox>(dialog, "chkSendToMail")->setChecked(true);
    control<QLineEdit>(dialog, "txtMailTo")->setText("owner@example.org");
    control<QPushButton>(dialog, "cmdTestMail")->click();
    // SendByQ receives the address, the subject, the body naming the application title and an
    // empty last field, joined by bars.
    EXPECT_EQ(
        link_.calls.filter("SendByQ"),
        QStringList{"SendByQ(owner@example.org|Test Mail|Test Mail From " + globals_->gsAppTitle + "|)"});
    // The relay path leaves the tester label empty, because no progress or result is shown for it.
    EXPECT_EQ(control<QLabel>(dialog, "lblMailTester")->text(), "");
}

TEST_F(ForwardDialogTest, TestMailReachesARealMailServerWithItsLogin) {
    // The local server accepts exactly this login, so the test also shows that the stored user
    // name and password reach it.
    zolt::test::SmtpServer::Options options;
    options.authUser = "owner";
    options.authPassword = "s3cret-pass";
    zolt::test::SmtpServer server(options);
    // The server's output is printed if it failed to start, which tells a startup failure apart
    // from a send failure.
    ASSERT_TRUE(server.started()) << qPrintable(server.output());
    setValue(kSmtp, "MAPI", "0");
    setValue(kSmtp, "txtSMTP", server.address());
    setValue(kSmtp, "txtSMTPUserName", "owner");
    setValue(kSmtp, "txtSMTPPass", "s3cret-pass");
    frmForward dialog;
    control<QCheckBox>(dialog, "chkSendToMail")->setChecked(true);
    control<QLineEdit>(dialog, "txtMailTo")->setText("owner@example.org");
    QSignalSpy done(&dialog, &frmForward::testMailDone);
    control<QPushButton>(dialog, "cmdTestMail")->click();
    // Right after the click the label already starts with text 980, so the send runs on after
    // cmdTestMail's handler has returned.
    EXPECT_EQ(control<QLabel>(dialog, "lblMailTester")->text().left(gsTextTable(980).size()),
              gsTextTable(980));
    // testMailDone carries a success flag as its first argument; the wait allows up to 20 seconds.
    ASSERT_TRUE(done.wait(20000));
    EXPECT_TRUE(done.first().first().toBool());
    EXPECT_EQ(control<QLabel>(dialog, "lblMailTester")->text(), gsTextTable(981));
    ASSERT_EQ(server.messages().size(), 1);
    const QByteArray mail = server.raw(0);
    EXPECT_TRUE(mail.contains("Subject: Test Mail From " + globals_->gsAppTitle.toUtf8()));
    EXPECT_TRUE(mail.contains("owner@example.org"));
    // The sender is the dialog's own kTestSender, not a value read from settings.
    EXPECT_TRUE(mail.contains(frmForward::kTestSender.toUtf8()));
}

TEST_F(ForwardDialogTest, TestMailToAServerThatIsDownReportsTheFailureWithoutThePassword) {
    setValue(kSmtp, "MAPI", "0");
    // The port from closedPort() takes no connection, so the send fails while connecting.
    setValue(kSmtp, "txtSMTP", QStringLiteral("127.0.0.1:%1").arg(zolt::test::closedPort()));
    setValue(kSmtp, "txtSMTPUserName", "owner");
    setValue(kSmtp, "txtSMTPPass", "s3cret-pass");
    frmForward dialog;
    // A three-second connect timeout keeps the failure well inside the 20-second wait below.
    dialog.Mail1()->setConnectTimeout(std::chrono::seconds(3));
    control<QCheckBox>(dialog, "chkSendToMail")->setChecked(true);
    control<QLineEdit>(dialog, "txtMailTo")->setText("owner@example.org");
    QSignalSpy done(&dialog, &frmForward::testMailDone);
    control<QPushButton>(dialog, "cmdTestMail")->click();
    ASSERT_TRUE(done.wait(20000));
    EXPECT_FALSE(done.first().first().toBool());
    const QString shown = control<QLabel>(dialog, "lblMailTester")->text();
    // Text 982 holds a <%S> placeholder; only the part before it is compared, since the rest is
    // filled in with the error.
    EXPECT_TRUE(shown.startsWith(gsTextTable(982).section("<%S>", 0, 0))) << qPrintable(shown);
    EXPECT_NE(shown, gsTextTable(981));
    EXPECT_FALSE(shown.contains("s3cret-pass"));
}

// The password goes to the mail server only to log in, which needs a user
// name, and never shows, also when the server repeats it in its refusal.
TEST_F(ForwardDialogTest, TestMailSendsThePasswordOnlyToLogInAndNeverShowsIt) {
    // Each case pairs a login with whether the mail arrives and the credential command the server
    // should record.
    struct Case {
        const char* name;
        const char* user;
        const char* password;
        bool sent;               // the mail arrives
        const char* credentials; // what the server was given, nullptr: no login
    };
    const Case cases[] = {
        {"refused login, repeated by the server", "owner", "Wr0ng-pass", false,
         "CREDENTIALS owner Wr0ng-pass"},
        {"accepted login", "owner", "s3cret-pass", true, "CREDENTIALS owner s3cret-pass"},
        {"no user name, no login", "", "s3cret-pass", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zolt::test::SmtpServer::Options options;
        options.authUser = "owner";
        options.authPassword = "s3cret-pass";
        // echoPassword makes the server repeat the password it was given in its refusal, so the
        // label check below can catch it being shown.
        options.echoPassword = true;
        zolt::test::SmtpServer server(options);
        ASSERT_TRUE(server.started()) << qPrintable(server.output());
        setValue(kSmtp, "MAPI", "0");
        setValue(kSmtp, "txtSMTP", server.address());
        setValue(kSmtp, "txtSMTPUserName", c.user);
        setValue(kSmtp, "txtSMTPPass", c.password);
        frmForward dialog;
        control<QCheckBox>(dialog, "chkSendToMail")->setChecked(true);
        control<QLineEdit>(dialog, "txtMailTo")->setText("owner@example.org");
        QSignalSpy done(&dialog, &frmForward::testMailDone);
        control<QPushButton>(dialog, "cmdTestMail")->click();
        ASSERT_TRUE(done.wait(20000));
        EXPECT_EQ(done.first().first().toBool(), c.sent);
        EXPECT_EQ(server.messages().size(), c.sent ? 1 : 0);

        const QStringList commands = server.commands();
        // The server records a login as CREDENTIALS followed by the user and the password, which
        // is how the test sees what was sent.
        if (c.credentials) {
            EXPECT_TRUE(commands.contains(QLatin1String(c.credentials))) << qPrintable(commands.join('|'));
        } else {
            // With an empty user name, no command may start with AUTH or CREDENTIALS, even though
            // a password is stored.
            EXPECT_TRUE(commands.filter(QRegularExpression("^(AUTH|CREDENTIALS)")).isEmpty())
                << qPrintable(commands.join('|'));
        }
        if (c.sent) {
            // Even when the login works, the password must not appear anywhere in the delivered
            // message.
            EXPECT_FALSE(server.raw(0).contains(c.password));
        }
        const QString shown = control<QLabel>(dialog, "lblMailTester")->text();
        // The label shows exactly text 981 only when the mail arrived; in every other case it
        // shows something else, without the password.
        EXPECT_EQ(shown == gsTextTable(981), c.sent) << qPrintable(shown);
        EXPECT_FALSE(shown.contains(QLatin1String(c.password))) << qPrintable(shown);
    }
}

TEST_F(ForwardDialogTest, TestMailChecksTheAddressAndTheTransportFirst) {
    setValue(kSmtp, "MAPI", "0");
    setValue(kSmtp, "txtSMTP", "");
    frmForward dialog;
    control<QCheckBox>(dialog, "chkSendToMail")->setChecked(true);
    control<QLineEdit>(dialog, "txtMailTo")->setText("nobody");
    control<QPushButton>(dialog, "cmdTestMail")->click();
    control<QLineEdit>(dialog, "txtMailTo")->setText("owner@example.org");
    control<QPushButton>(dialog, "cmdTestMail")->click();
    EXPECT_EQ(messageTexts(), (QStringList{gsTextTable(380), gsTextTable(381)}));
    EXPECT_EQ(modals_, QStringList{"frmSmtp"});
    EXPECT_EQ(dialog.Mail1()->pending(), 0);
    EXPECT_TRUE(link_.calls.filter("SendByQ").isEmpty());
}

// The command line is split into arguments and run without a shell; its
// placeholders reach the program as they stand.
TEST_F(ForwardDialogTest, ProgramTestStartsTheCommandLineAsArguments) {
    QTemporaryDir dir;
    // The file name carries a placeholder and shell separators; if they were expanded or split,
    // another name would appear, or a command would run.
    const QString target = dir.filePath("call <CALLER_NAME>; rm -rf x");
    frmForward dialog;
    control<QCheckBox>(dialog, "chkApp")->setChecked(true);
    // The path is quoted so that it reaches touch as a single argument.
    control<QPlainTextEdit>(dialog, "txtAppTo")->setPlainText("touch \"" + target + "\"");
    control<QPushButton>(dialog, "cmdTestApp")->click();
    EXPECT_TRUE(zolt::test::waitUntil([&] { return QFile::exists(target); }));
    EXPECT_EQ(control<QLabel>(dialog, "lblAppResults")->text(), "");
    // Exactly one file exists, with the literal name, so nothing was substituted and no second
    // command ran.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"call <CALLER_NAME>; rm -rf x"});

    // A program that does not exist makes the test fail to start; the label then shows a message
    // ending in a bracketed part.
    control<QPlainTextEdit>(dialog, "txtAppTo")->setPlainText(dir.filePath("no-such-program") + " arg");
    control<QPushButton>(dialog, "cmdTestApp")->click();
    EXPECT_TRUE(control<QLabel>(dialog, "lblAppResults")->text().endsWith(")"));
    EXPECT_TRUE(control<QLabel>(dialog, "lblAppResults")->text().contains(" ("));
}

TEST_F(ForwardDialogTest, ButtonsOpenTheTransportAndTemplateDialogsAndTheHelpPages) {
    frmForward dialog;
    control<QCheckBox>(dialog, "chkSendToMail")->setChecked(true);
    control<QCheckBox>(dialog, "chkApp")->setChecked(true);
    // Both switches are ticked first because the buttons are only enabled when their switch is on.
    control<QPushButton>(dialog, "cmdSmtp")->click();
    control<QPushButton>(dialog, "cmdMailDetails")->click();
    // The runner records each nested dialog by object name and rejects it, because no modalAnswer_
    // is set.
    EXPECT_EQ(modals_, (QStringList{"frmSmtp", "frmMailDetails"}));
    control<QPushButton>(dialog, "cmdHelp")->click();
    // The parameters label has no click signal to drive, so its handler is called directly.
    dialog.lblAppParm_Click();
    ASSERT_EQ(helpPages_.size(), 2);
    EXPECT_TRUE(helpPages_[0].toLocalFile().endsWith("/Help/SendCallToEmail.htm"));
    EXPECT_TRUE(helpPages_[1].toLocalFile().endsWith("/Help/Parameters.htm"));
    control<QPushButton>(dialog, "cmdCancel")->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Cancel rejects the dialog and leaves the ticked switch unstored.
    EXPECT_EQ(value(kMail, "chkSendToMail"), "0");
}

TEST_F(ForwardDialogTest, AStoredListPositionOutsideTheListIsWrittenAsMinusOne) {
    // Position 5 is outside the mail action list, so the box shows no selection.
    setValue(kMail, "cmbActMail", "5");
    frmForward dialog;
    EXPECT_EQ(control<QComboBox>(dialog, "cmbActMail")->currentIndex(), -1);
    control<QPushButton>(dialog, "cmdOK")->click();
    // OK writes the box's index of -1 rather than the stored 5.
    EXPECT_EQ(value(kMail, "cmbActMail"), "-1");
}

} // namespace
} // namespace zolt::desktop::test
