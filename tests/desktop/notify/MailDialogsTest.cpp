/*
 * Drives the two dialogs opened from forwarding: frmMailDetails, which edits the sender, the
 * subject and the body under MailForward\Details, and frmSmtp, which chooses between the mail
 * program and an own server under MailForward\SMTP. Each test seeds settings through the fixture,
 * builds a dialog that reads them, acts on its controls and checks what OK or Cancel left in the
 * settings, along with messages and help pages. Body text is compared in stored form with
 * mdlFunctions::StoredLines, because the box shows lines with LF while the settings keep CR LF.
 * The password tests type with QTest key events, so that the box sees real edits.
 */
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/notify/NotifyControls.h"
#include "desktop/notify/frmMailDetails.h"
#include "desktop/notify/frmSmtp.h"
#include "tests/desktop/notify/NotifyFixture.h"
#include "tests/desktop/support/Controls.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace zolt::desktop::test {
namespace {

// Template and transport keys; frmMailDetails writes only the first and frmSmtp only the second.
const QString kDetails = QStringLiteral("MailForward\\Details");
const QString kSmtp = QStringLiteral("MailForward\\SMTP");

using MailDialogsTest = NotifyFixture;

TEST_F(MailDialogsTest, TemplateShowsTheFirstStartBodyAndWritesLinesWithCrLf) {
    frmMailDetails dialog;
    EXPECT_EQ(control<QLineEdit>(dialog, "txtFromMail")->text(), "");
    EXPECT_EQ(control<QLineEdit>(dialog, "txtSubject")->text(), "");
    // On a first start nothing is stored, and the box then shows kDefaultBody, while the sender
    // and the subject stay empty.
    EXPECT_EQ(mdlFunctions::StoredLines(control<QPlainTextEdit>(dialog, "txtMessage")->toPlainText()),
              frmMailDetails::kDefaultBody);
    control<QLineEdit>(dialog, "txtFromMail")->setText("bad sender");
    control<QLineEdit>(dialog, "txtSubject")->setText("Call <CALLER_NAME>");
    control<QPlainTextEdit>(dialog, "txtMessage")->setPlainText("one\ntwo\n");
    control<QPushButton>(dialog, "cmdOK")->click();
    // The sender is stored as typed, without an address check.
    EXPECT_EQ(value(kDetails, "txtFromMail"), "bad sender");
    EXPECT_EQ(value(kDetails, "txtSubject"), "Call <CALLER_NAME>");
    EXPECT_EQ(value(kDetails, "txtMessage"), "one\r\ntwo\r\n");
    frmMailDetails again;
    // A new dialog reads the CR LF lines back and shows them with LF.
    EXPECT_EQ(control<QPlainTextEdit>(again, "txtMessage")->toPlainText(), "one\ntwo\n");
}

TEST_F(MailDialogsTest, RestoringTheDefaultKeepsTheSenderAndCancelWritesNothing) {
    setValue(kDetails, "txtSubject", "mine");
    frmMailDetails dialog;
    control<QLineEdit>(dialog, "txtFromMail")->setText("me@example.org");
    // cmdDefault_Click is called directly; it refills the subject and the body but keeps the typed
    // sender.
    dialog.cmdDefault_Click();
    EXPECT_EQ(control<QLineEdit>(dialog, "txtFromMail")->text(), "me@example.org");
    EXPECT_EQ(control<QLineEdit>(dialog, "txtSubject")->text(), frmMailDetails::kDefaultSubject);
    EXPECT_EQ(control<QLineEdit>(dialog, "txtSubject")->text(),
              "<CALL_TYPE> from <CALLER_NAME> - <CALLER_NUMBER>");
    EXPECT_EQ(mdlFunctions::StoredLines(control<QPlainTextEdit>(dialog, "txtMessage")->toPlainText()),
              frmMailDetails::kDefaultBody);
    // Cancel discards both the restored defaults and the typed sender, so the stored values stay
    // as they were.
    control<QPushButton>(dialog, "cmdCancel")->click();
    EXPECT_EQ(value(kDetails, "txtSubject"), "mine");
    EXPECT_EQ(value(kDetails, "txtFromMail"), "");
    // The parameters help still opens after Cancel and is recorded by the fixture rather than
    // opened.
    dialog.cmdParameters_Click();
    ASSERT_EQ(helpPages_.size(), 1);
    EXPECT_TRUE(helpPages_.first().toLocalFile().endsWith("/Help/Parameters.htm"));
}

TEST_F(MailDialogsTest, TransportIsShownAndWrittenBackWithThePasswordKeptOutOfItsBox) {
    setValue(kSmtp, "MAPI", "0");
    setValue(kSmtp, "txtSMTP", "smtp.example.org:587");
    setValue(kSmtp, "txtSMTPUserName", "owner");
    setValue(kSmtp, "txtSMTPPass", "s3cret-pass");
    frmSmtp dialog;
    // MAPI "0" selects the own-server button.
    EXPECT_TRUE(control<QRadioButton>(dialog, "ptnAppSMTP")->isChecked());
    EXPECT_EQ(control<QLineEdit>(dialog, "txtSMTP")->text(), "smtp.example.org:587");
    EXPECT_EQ(control<QLineEdit>(dialog, "txtSMTPUserName")->text(), "owner");
    // Never shown back: the box is empty and masked, its cue says a password is saved.
    EXPECT_EQ(control<QLineEdit>(dialog, "txtSMTPPass")->text(), "");
    EXPECT_EQ(control<QLineEdit>(dialog, "txtSMTPPass")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(control<QLineEdit>(dialog, "txtSMTPPass")->placeholderText(), gsTextTable(987));
    // With a user name stored, the login box comes up ticked and cannot be changed by hand.
    EXPECT_TRUE(control<QCheckBox>(dialog, "chkUserNamePassServer")->isChecked());
    EXPECT_FALSE(control<QCheckBox>(dialog, "chkUserNamePassServer")->isEnabled());
    // Untouched, OK keeps the saved password.
    control<QLineEdit>(dialog, "txtSMTPUserName")->setText("other");
    control<QPushButton>(dialog, "cmdOK")->click();
    // An untouched, empty password box keeps the stored password rather than clearing it.
    EXPECT_EQ(value(kSmtp, "txtSMTPPass"), "s3cret-pass");
    EXPECT_EQ(value(kSmtp, "txtSMTPUserName"), "other");
    EXPECT_EQ(value(kSmtp, "MAPI"), "0");

    // Typed over, the new password is stored; typed empty, it is cleared.
    for (const QString& typed : {QStringLiteral("n3w"), QString()}) {
        frmSmtp next;
        // The dialog is shown before key events are sent to its box.
        next.show();
        // Typing x and clearing it marks the box as edited, so what follows replaces the stored
        // password, including nothing.
        QTest::keyClicks(control<QLineEdit>(next, "txtSMTPPass"), "x");
        control<QLineEdit>(next, "txtSMTPPass")->clear();
        QTest::keyClicks(control<QLineEdit>(next, "txtSMTPPass"), typed);
        // For the empty case a Backspace on the already empty box is one more real edit that
        // leaves it empty.
        if (typed.isEmpty())
            QTest::keyClick(control<QLineEdit>(next, "txtSMTPPass"), Qt::Key_Backspace);
        control<QPushButton>(next, "cmdOK")->click();
        // The stored password becomes "n3w" in the first pass and empty in the second.
        EXPECT_EQ(value(kSmtp, "txtSMTPPass"), typed);
    }
}

TEST_F(MailDialogsTest, OwnServerNeedsAServerNameTheMailProgramDoesNot) {
    setValue(kSmtp, "txtSMTP", "");
    setValue(kSmtp, "MAPI", "0");
    frmSmtp dialog;
    // The own server needs a name, so OK shows message 381, writes nothing and does not accept.
    control<QPushButton>(dialog, "cmdOK")->click();
    EXPECT_EQ(messageTexts(), QStringList{gsTextTable(381)});
    EXPECT_EQ(value(kSmtp, "MAPI"), "0");
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    // The mail program's choice keeps the server boxes' contents, disabled.
    control<QLineEdit>(dialog, "txtSMTPUserName")->setText("kept");
    // Choosing the mail program disables every server box but keeps the text typed into them.
    control<QRadioButton>(dialog, "ptnMapi")->click();
    for (QWidget* w : QList<QWidget*>{
             control<QLabel>(dialog, "lblSMTP"), control<QLineEdit>(dialog, "txtSMTP"),
             control<QLabel>(dialog, "lblUserName"), control<QLineEdit>(dialog, "txtSMTPUserName"),
             control<QLabel>(dialog, "lblPass"), control<QLineEdit>(dialog, "txtSMTPPass")})
        EXPECT_FALSE(w->isEnabled()) << qPrintable(w->objectName());
    // The mail program needs no server, so OK now accepts, writes MAPI "1" and keeps the disabled
    // user name.
    control<QPushButton>(dialog, "cmdOK")->click();
    EXPECT_EQ(value(kSmtp, "MAPI"), "1");
    EXPECT_EQ(value(kSmtp, "txtSMTPUserName"), "kept");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // A new dialog reads MAPI "1" back, and switching to the own server enables the server box
    // again.
    frmSmtp again;
    EXPECT_TRUE(control<QRadioButton>(again, "ptnMapi")->isChecked());
    control<QRadioButton>(again, "ptnAppSMTP")->click();
    EXPECT_TRUE(control<QLineEdit>(again, "txtSMTP")->isEnabled());
}

// With their keys emptied, OK writes exactly these names and values: a
// misspelt or extra name fails here.
TEST_F(MailDialogsTest, OkOverEmptyKeysWritesExactlyTheirValues) {
    using Values = QMap<QString, QString>;
    emptyKey(kDetails);
    frmMailDetails details;
    control<QPushButton>(details, "cmdOK")->click();
    EXPECT_EQ(storedValues(kDetails), (Values{{"txtFromMail", ""}, {"txtSubject", ""}, {"txtMessage", ""}}));

    emptyKey(kSmtp);
    frmSmtp transport;
    // The mail program is chosen so that OK passes with an empty server name and writes all four
    // values.
    control<QRadioButton>(transport, "ptnMapi")->click();
    control<QPushButton>(transport, "cmdOK")->click();
    EXPECT_EQ(storedValues(kSmtp),
              (Values{{"MAPI", "1"}, {"txtSMTP", ""}, {"txtSMTPUserName", ""}, {"txtSMTPPass", ""}}));
}

TEST_F(MailDialogsTest, AMissingTransportChoiceMeansTheOwnServer) {
    // With the MAPI value deleted rather than set, the dialog falls back to the own server.
    deleteValue(kSmtp, "MAPI");
    frmSmtp dialog;
    EXPECT_TRUE(control<QRadioButton>(dialog, "ptnAppSMTP")->isChecked());
    EXPECT_TRUE(control<QLineEdit>(dialog, "txtSMTP")->isEnabled());
}

} // namespace
} // namespace zolt::desktop::test
