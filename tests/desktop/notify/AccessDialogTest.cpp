/*
 * Tests frmAccess against the settings under the two RemoteAccess subkeys, the status bar's panel
 * images and menu checks, and the real channel 205. The fixture listens on 205 and installs
 * ChannelLink as the ServiceLink, so each SendProcess from the dialog is both recorded and really
 * sent, and heard() gathers what arrives. Each test builds a dialog, drives its controls by object
 * name through control<T>(), clicks a button, then checks stored values, message texts, browsed
 * links or help pages. Message box answers must be queued in answers_ before the click that asks
 * for them.
 */
#include "desktop/foundation/cTextBoxXP.h"
#include "desktop/foundation/controlpack/TrellisTabControl.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/foundation/pictures/SharedImages.h"
#include "desktop/notify/NotifyControls.h"
#include "desktop/notify/frmAccess.h"
#include "platform/channel/uDi.h"
#include "tests/desktop/notify/NotifyFixture.h"
#include "tests/desktop/support/Controls.h"
#include "tests/support/Programs.h"
#include "tests/support/StandInOpener.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

namespace zolt::desktop::test {
namespace {

// Subkey of the web page's values; setValue, value and emptyKey take it with the value name.
const QString kWeb = QStringLiteral("RemoteAccess\\TabInternetAccess");
const QString kPhone = QStringLiteral("RemoteAccess\\TabPhoneAccess");

// The service link's process-control sends, on the real channel 205.
class ChannelLink : public RecordingServiceLink {
public:
    // The call is recorded before sending, so a test sees the attempt even when Connect or Send
    // fails; a failed Connect skips Send and returns false.
    bool SendProcess(const QString& text) override {
        calls << QStringLiteral("SendProcess(") + text + QLatin1Char(')');
        return sender.Connect(205) && sender.Send(text);
    }
    // A uDi of its own, apart from the fixture's listener_, so sending and hearing on 205 go
    // through two separate connections.
    uDi sender;
};

class AccessDialogTest : public NotifyFixture {
protected:
    void SetUp() override {
        NotifyFixture::SetUp();
        // The listener is connected before any dialog exists, so a send from OK or Test cannot be
        // missed; a failed connect ends the test here.
        ASSERT_TRUE(listener_.Connect(205));
        QObject::connect(&listener_, &uDi::MessageArrived, [this](const QString& text) { heard_ << text; });
        // While channelScope_ lives, the dialog's ServiceLink is channel_; TearDown drops it
        // before the fixture's own TearDown runs.
        channelScope_ = std::make_unique<ScopedNeighbour<ServiceLink>>(channel_);
    }
    void TearDown() override {
        channelScope_.reset();
        NotifyFixture::TearDown();
    }
    // Waits for n texts on channel 205.
    QStringList heard(int n) {
        // The wait's result is ignored: on a shortfall heard() returns what did arrive, so the
        // caller's list comparison shows what was missing. Processing events is what lets
        // MessageArrived fire.
        zolt::test::waitUntil([&] {
            QCoreApplication::processEvents();
            return heard_.size() >= n;
        });
        return heard_;
    }
    // Turns web access on with the given port, protection, a user name and a password. setText
    // does not emit textEdited in Qt, so the signal is emitted by hand to make the password count
    // as typed.
    void protectedWeb(frmAccess& dialog, const QString& port) {
        control<QCheckBox>(dialog, "chkAllowWWWRemoteAccess")->setChecked(true);
        control<QLineEdit>(dialog, "txtWWWPort")->setText(port);
        control<QCheckBox>(dialog, "chkWWWProtect")->setChecked(true);
        control<QLineEdit>(dialog, "txtWWWUserName")->setText("owner");
        dialog.webPassword()->box()->setText("pw");
        emit dialog.webPassword()->box()->textEdited("pw");
    }

    uDi listener_;
    QStringList heard_;
    ChannelLink channel_;
    std::unique_ptr<ScopedNeighbour<ServiceLink>> channelScope_;
};

// All eleven values are stored, shown, then overwritten with "x" while the dialog is open, so
// after OK each original value proves it came from the dialog and was not left in place. The two
// secret boxes load empty yet still write back their stored values, since the expected results
// include them unchanged.
TEST_F(AccessDialogTest, TheElevenValuesAreShownAndWrittenBack) {
    const QList<std::tuple<QString, QString, QString>> rows = {
        {kWeb, "chkAllowWWWRemoteAccess", "1"}, {kWeb, "txtWWWPort", "8088"},
        {kWeb, "chkWWWProtect", "1"},           {kWeb, "txtWWWUserName", "owner"},
        {kWeb, "txtWWWPass", "web-secret"},     {kPhone, "chkAllowRemoteAccess", "1"},
        {kPhone, "txtAccessCallerName", "Bob"}, {kPhone, "txtAccessCallerNumber", "5551234"},
        {kPhone, "txtDigitsToEnter", "4711"},   {kPhone, "chkAllowCallerNameNumAccess", "1"},
        {kPhone, "cmbConfirmDigit", "*"},
    };
    for (const auto& [subkey, name, text] : rows)
        setValue(subkey, name, text);
    frmAccess dialog;
    EXPECT_EQ(control<QLineEdit>(dialog, "txtWWWPort")->text(), "8088");
    EXPECT_EQ(control<QComboBox>(dialog, "cmbConfirmDigit")->currentText(), "*");
    EXPECT_EQ(control<QLineEdit>(dialog, "txtAccessCallerNumber")->text(), "5551234");
    // Secrets are never put back into their boxes.
    EXPECT_EQ(control<QLineEdit>(dialog, "txtWWWPass")->text(), "");
    EXPECT_EQ(control<QLineEdit>(dialog, "txtDigitsToEnter")->text(), "");
    EXPECT_EQ(control<QLineEdit>(dialog, "txtWWWPass")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(control<QLineEdit>(dialog, "txtDigitsToEnter")->echoMode(), QLineEdit::Password);
    for (const auto& [subkey, name, text] : rows)
        setValue(subkey, name, "x");
    control<QPushButton>(dialog, "cmdOk")->click();
    for (const auto& [subkey, name, text] : rows)
        EXPECT_EQ(value(subkey, name), text) << qPrintable(name);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Web access stored as "1" makes OK send exactly one text, OPEN_WEB, and switch both
    // indicators and the open menu entries on.
    EXPECT_EQ(heard(1), QStringList{"OPEN_WEB"});
    EXPECT_EQ(panelImage(2), SharedImage::WebOn);
    EXPECT_EQ(panelImage(1), SharedImage::PhoneAccessOn);
    EXPECT_TRUE(menuChecked("cpOpenWeb-Server"));
    EXPECT_FALSE(menuChecked("cpCloseWeb-Server"));
    EXPECT_TRUE(menuChecked("cpOpenVoiceMail"));
}

// With its keys emptied, an untouched OK writes exactly these names and
// values: a misspelt or extra name fails here.
TEST_F(AccessDialogTest, AnUntouchedOkOverEmptyKeysWritesExactlyItsValues) {
    // Both subkeys start with no values, so storedValues lists only what OK itself wrote: a port
    // of "80", unchecked boxes as "0" and every other value empty.
    emptyKey(kWeb);
    emptyKey(kPhone);
    frmAccess dialog;
    control<QPushButton>(dialog, "cmdOk")->click();
    using Values = QMap<QString, QString>;
    EXPECT_EQ(storedValues(kWeb), (Values{{"chkAllowWWWRemoteAccess", "0"},
                                          {"txtWWWPort", "80"},
                                          {"chkWWWProtect", "0"},
                                          {"txtWWWUserName", ""},
                                          {"txtWWWPass", ""}}));
    EXPECT_EQ(storedValues(kPhone), (Values{{"chkAllowRemoteAccess", "0"},
                                            {"txtAccessCallerName", ""},
                                            {"txtAccessCallerNumber", ""},
                                            {"txtDigitsToEnter", ""},
                                            {"chkAllowCallerNameNumAccess", "0"},
                                            {"cmbConfirmDigit", ""}}));
}

// The fixture's stored values have web access off, so an OK that changes nothing still sends
// CLOSE_WEB and shows both indicators off, with no message box.
TEST_F(AccessDialogTest, OkWithTheWebOffSendsCloseWebEvenWhenNothingChanged) {
    frmAccess dialog;
    control<QPushButton>(dialog, "cmdOk")->click();
    EXPECT_EQ(heard(1), QStringList{"CLOSE_WEB"});
    EXPECT_EQ(panelImage(2), SharedImage::WebOff);
    EXPECT_EQ(panelImage(1), SharedImage::PhoneAccessOff);
    EXPECT_TRUE(menuChecked("cpCloseWeb-Server"));
    EXPECT_TRUE(menuChecked("cpCloseVoiceMail"));
    EXPECT_TRUE(messageTexts().isEmpty());
}

// A missing port loads as an empty box; OK then treats empty as 80, asks the low-port question
// with "80" inserted, and on the queued Yes writes 80 into both the box and the settings.
TEST_F(AccessDialogTest, OkWithAnEmptyPortStoresEightyAndAMissingPortLoadsEmpty) {
    deleteValue(kWeb, "txtWWWPort");
    frmAccess dialog;
    EXPECT_EQ(control<QLineEdit>(dialog, "txtWWWPort")->text(), "");
    protectedWeb(dialog, "");
    answers_.queueMessage(vbYes); // port 80 needs the administrator's rights
    control<QPushButton>(dialog, "cmdOk")->click();
    EXPECT_EQ(messageTexts(), QStringList{mdlFunctions::InsertParam(gsTextTable(986), "80")});
    EXPECT_EQ(control<QLineEdit>(dialog, "txtWWWPort")->text(), "80");
    EXPECT_EQ(value(kWeb, "txtWWWPort"), "80");
}

// Web values the service could not use, or that leave the calls open to
// anyone, are stopped before they reach it.
TEST_F(AccessDialogTest, WebValuesAreCheckedBeforeTheyReachTheService) {
    // answers are queued in order for the message boxes; firstText 0 means no message is expected;
    // saved says whether the port is stored and the dialog accepted.
    struct Case {
        const char* name;
        const char* port;
        bool protect;
        const char* user;
        const char* password;
        QList<short> answers;
        long firstText;
        bool saved;
    };
    const QList<Case> cases = {
        {"port zero", "0", true, "u", "p", {}, 985, false},
        {"port too high", "65536", true, "u", "p", {}, 985, false},
        {"low port refused", "80", true, "u", "p", {vbNo}, 986, false},
        {"low port accepted", "80", true, "u", "p", {vbYes}, 986, true},
        {"no user", "8080", true, "", "p", {}, 983, false},
        {"no password", "8080", true, "u", "", {}, 983, false},
        {"open pages refused", "8080", false, "", "", {vbNo}, 984, false},
        {"open pages accepted", "8080", false, "", "", {vbYes}, 984, true},
        {"all fine", "8080", true, "u", "p", {}, 0, true},
    };
    for (const Case& c : cases) {
        // Each pass starts from port 1234, so an unsaved case reads back 1234; the stored password
        // is cleared so the "no password" case has no loaded password to fall back on.
        setValue(kWeb, "txtWWWPort", "1234");
        setValue(kWeb, "txtWWWPass", "");
        // A fresh queue keeps an answer left from an earlier case from answering this one.
        answers_ = QueuedDialogAnswers();
        for (short a : c.answers)
            answers_.queueMessage(a);
        frmAccess dialog;
        control<QCheckBox>(dialog, "chkAllowWWWRemoteAccess")->setChecked(true);
        control<QLineEdit>(dialog, "txtWWWPort")->setText(c.port);
        control<QCheckBox>(dialog, "chkWWWProtect")->setChecked(c.protect);
        control<QLineEdit>(dialog, "txtWWWUserName")->setText(c.user);
        // An empty password leaves the box untouched and emits no textEdited, as the cases without
        // a password need.
        if (*c.password) {
            control<QLineEdit>(dialog, "txtWWWPass")->setText(c.password);
            emit control<QLineEdit>(dialog, "txtWWWPass")->textEdited(c.password);
        }
        control<QPushButton>(dialog, "cmdOk")->click();
        const QStringList texts = messageTexts();
        if (c.firstText) {
            ASSERT_FALSE(texts.isEmpty()) << c.name;
            // Only the text before the first "<%S>" is compared, since a parameter such as the
            // port may be inserted there.
            EXPECT_TRUE(texts.first().startsWith(gsTextTable(c.firstText).section("<%S>", 0, 0))) << c.name;
        } else {
            EXPECT_TRUE(texts.isEmpty()) << c.name;
        }
        EXPECT_EQ(value(kWeb, "txtWWWPort"), c.saved ? QString(c.port) : "1234") << c.name;
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.saved) << c.name;
        if (!c.saved) {
            // A rejected OK leaves tab 2 selected, the tab whose help page is
            // AccessFromInternet.htm.
            EXPECT_EQ(dialog.TabControl1->SelectedTab(), 2) << c.name;
        }
    }
}

// Test stores the web values, sends OPEN_WEB and opens the loopback address with the typed port,
// while the telephone value and the indicators stay untouched: panel 2 still reports -1.
TEST_F(AccessDialogTest, TestStoresTheWebValuesRestartsTheServerAndOpensTheLoopbackAddress) {
    frmAccess dialog;
    protectedWeb(dialog, "8099");
    control<QCheckBox>(dialog, "chkAllowRemoteAccess")->setChecked(true);
    control<QPushButton>(dialog, "cmdTest")->click();
    EXPECT_EQ(heard(1), QStringList{"OPEN_WEB"});
    EXPECT_EQ(browsed_, QList<QUrl>{QUrl("http://127.0.0.1:8099/")});
    EXPECT_EQ(value(kWeb, "txtWWWPort"), "8099");
    EXPECT_EQ(value(kWeb, "txtWWWPass"), "pw");
    // The telephone page and the indicators wait for OK.
    EXPECT_EQ(value(kPhone, "chkAllowRemoteAccess"), "0");
    EXPECT_EQ(panelImage(2), -1);
    // Test either leaves the dialog up or at least does not accept it.
    EXPECT_TRUE(dialog.isVisible() || dialog.result() != QDialog::Accepted);
}

// The status bar can switch the web server on at any time: OK stores no
// port the service could not open, with web access off too.
TEST_F(AccessDialogTest, ThePortRangeIsCheckedWithWebAccessOff) {
    // Each port outside 1 to 65535 is refused with web access off too: exactly text 985, port
    // stays 1234, the dialog is not accepted and tab 2 is selected.
    for (const char* port : {"0", "65536", "99999"}) {
        setValue(kWeb, "txtWWWPort", "1234");
        answers_ = QueuedDialogAnswers();
        frmAccess dialog;
        control<QCheckBox>(dialog, "chkAllowWWWRemoteAccess")->setChecked(false);
        control<QLineEdit>(dialog, "txtWWWPort")->setText(port);
        control<QPushButton>(dialog, "cmdOk")->click();
        EXPECT_EQ(messageTexts(), QStringList{gsTextTable(985)}) << port;
        EXPECT_EQ(value(kWeb, "txtWWWPort"), "1234") << port;
        EXPECT_NE(dialog.result(), QDialog::Accepted) << port;
        EXPECT_EQ(dialog.TabControl1->SelectedTab(), 2) << port;
    }
    // A low port asks nothing while the server stays off.
    answers_ = QueuedDialogAnswers();
    // Port 80 asks nothing here: answers_ is empty and no text appears, yet 80 is stored.
    frmAccess dialog;
    control<QCheckBox>(dialog, "chkAllowWWWRemoteAccess")->setChecked(false);
    control<QLineEdit>(dialog, "txtWWWPort")->setText("80");
    control<QPushButton>(dialog, "cmdOk")->click();
    EXPECT_TRUE(messageTexts().isEmpty());
    EXPECT_EQ(value(kWeb, "txtWWWPort"), "80");
}

TEST_F(AccessDialogTest, TestSaysSoWhenNoBrowserCouldBeOpened) {
    // An opener returning false makes Test report text 877 with the link inserted.
    frmAccess::setBrowserOpener([this](const QUrl& url) {
        browsed_ << url;
        return false;
    });
    frmAccess dialog;
    protectedWeb(dialog, "8099");
    control<QPushButton>(dialog, "cmdTest")->click();
    EXPECT_EQ(browsed_, QList<QUrl>{QUrl("http://127.0.0.1:8099/")});
    EXPECT_EQ(messageTexts(),
              QStringList{mdlFunctions::InsertParam(gsTextTable(877), "http://127.0.0.1:8099/")});
}

// The desktop's own opener: its answer is waited for without holding up the
// dialog, and a link no browser took is said so.
TEST_F(AccessDialogTest, TestWaitsForTheOpenersAnswer) {
    // An empty opener makes the dialog start a process of its own; for exit statuses 0, 1 and 3
    // the click returns before that process ends.
    frmAccess::setBrowserOpener({});
    const QString pages = QStringLiteral("http://127.0.0.1:8099/");
    for (const int status : {0, 1, 3}) {
        SCOPED_TRACE(status);
        answers_ = QueuedDialogAnswers();
        zolt::test::StandInOpener opener;
        opener.exitWith(status);
        frmAccess dialog;
        protectedWeb(dialog, "8099");
        control<QPushButton>(dialog, "cmdTest")->click();
        // Checked straight after the click: no message yet proves the click did not wait for the
        // process.
        EXPECT_TRUE(messageTexts().isEmpty());
        // The wait ends once no QProcess remains under qApp, that is once the opener's answer has
        // been handled.
        ASSERT_TRUE(zolt::test::waitUntil([] { return qApp->findChildren<QProcess*>().isEmpty(); }));
        EXPECT_EQ(opener.links(), QStringList{pages});
        if (status == 0) {
            EXPECT_TRUE(messageTexts().isEmpty());
            continue;
        }
        // A nonzero status gives exactly one message: text 877 with the link, and "exit status"
        // with the number.
        ASSERT_EQ(messageTexts().size(), 1);
        EXPECT_TRUE(messageTexts().first().startsWith(mdlFunctions::InsertParam(gsTextTable(877), pages)));
        EXPECT_TRUE(messageTexts().first().contains(QStringLiteral("exit status %1").arg(status)))
            << messageTexts().first().toStdString();
    }
}

TEST_F(AccessDialogTest, TestOpensNoBrowserWhenTheChannelCannotBeReached) {
    // The comment says this link answers false; OPEN_WEB is tried once, no browser is opened, yet
    // the port has already been stored.
    RecordingServiceLink unreachable; // answers false: not attached
    ScopedNeighbour<ServiceLink> scope(unreachable);
    frmAccess dialog;
    protectedWeb(dialog, "8099");
    control<QPushButton>(dialog, "cmdTest")->click();
    EXPECT_EQ(unreachable.calls.filter("SendProcess"), QStringList{"SendProcess(OPEN_WEB)"});
    EXPECT_TRUE(browsed_.isEmpty());
    EXPECT_EQ(value(kWeb, "txtWWWPort"), "8099");
}

// Phone controls follow chkAllowRemoteAccess, caller controls need it and
// chkAllowCallerNameNumAccess, web controls follow chkAllowWWWRemoteAccess, and login controls
// need it and chkWWWProtect.
TEST_F(AccessDialogTest, EnablingRulesFollowTheirSwitchesAndTheSwitchesTheyDependOn) {
    frmAccess dialog;
    const QList<QWidget*> phone = {control<QLabel>(dialog, "lblDigitToEnter"),
                                   control<QLineEdit>(dialog, "txtDigitsToEnter"),
                                   control<QCheckBox>(dialog, "chkAllowCallerNameNumAccess"),
                                   control<QPushButton>(dialog, "cmdEditVoiceMenu"),
                                   control<QLabel>(dialog, "lblConfirmDigit"),
                                   control<QComboBox>(dialog, "cmbConfirmDigit")};
    const QList<QWidget*> caller = {control<QLabel>(dialog, "lblAccessCallerName"),
                                    control<QLineEdit>(dialog, "txtAccessCallerName"),
                                    control<QLabel>(dialog, "lblAccessCallerNumber"),
                                    control<QLineEdit>(dialog, "txtAccessCallerNumber")};
    const QList<QWidget*> web = {
        control<QLabel>(dialog, "lblOpenPort"), control<QLineEdit>(dialog, "txtWWWPort"),
        control<QCheckBox>(dialog, "chkWWWProtect"), control<QPushButton>(dialog, "cmdTest")};
    const QList<QWidget*> login = {
        control<QLabel>(dialog, "lblUserName"), control<QLineEdit>(dialog, "txtWWWUserName"),
        control<QLabel>(dialog, "lblPass"), control<QLineEdit>(dialog, "txtWWWPass")};
    struct Case {
        bool phoneOn, callerOn, webOn, protectOn;
    };
    for (const Case& c : QList<Case>{{true, true, true, true},
                                     {false, true, false, true},
                                     {true, false, true, false},
                                     {false, false, false, false}}) {
        // Dependent switches are set before their parents, so the rules must be applied again when
        // a parent changes; the second and third cases turn a dependent on under a parent that is
        // off.
        control<QCheckBox>(dialog, "chkAllowCallerNameNumAccess")->setChecked(c.callerOn);
        control<QCheckBox>(dialog, "chkAllowRemoteAccess")->setChecked(c.phoneOn);
        control<QCheckBox>(dialog, "chkWWWProtect")->setChecked(c.protectOn);
        control<QCheckBox>(dialog, "chkAllowWWWRemoteAccess")->setChecked(c.webOn);
        for (QWidget* w : phone)
            EXPECT_EQ(w->isEnabled(), c.phoneOn) << qPrintable(w->objectName());
        for (QWidget* w : caller)
            EXPECT_EQ(w->isEnabled(), c.phoneOn && c.callerOn) << qPrintable(w->objectName());
        for (QWidget* w : web)
            EXPECT_EQ(w->isEnabled(), c.webOn) << qPrintable(w->objectName());
        for (QWidget* w : login)
            EXPECT_EQ(w->isEnabled(), c.webOn && c.protectOn) << qPrintable(w->objectName());
    }
}

// "A" is not among 0 to 9, * and #, so the box selects nothing (index -1) and OK stores an empty
// value.
TEST_F(AccessDialogTest, AnUnknownConfirmDigitIsStoredEmpty) {
    setValue(kPhone, "cmbConfirmDigit", "A");
    frmAccess dialog;
    EXPECT_EQ(control<QComboBox>(dialog, "cmbConfirmDigit")->currentIndex(), -1);
    EXPECT_EQ(entryTexts(control<QComboBox>(dialog, "cmbConfirmDigit")),
              QString("0,1,2,3,4,5,6,7,8,9,*,#").split(','));
    control<QPushButton>(dialog, "cmdOk")->click();
    EXPECT_EQ(value(kPhone, "cmbConfirmDigit"), "");
}

TEST_F(AccessDialogTest, ThePortBoxTakesDigitsOnly) {
    frmAccess dialog;
    dialog.show();
    control<QCheckBox>(dialog, "chkAllowWWWRemoteAccess")->setChecked(true);
    control<QLineEdit>(dialog, "txtWWWPort")->clear();
    // The "x" is refused with a balloon titled text 15 and the box keeps "8"; the following "0"
    // then makes "80".
    QTest::keyClicks(control<QLineEdit>(dialog, "txtWWWPort"), "8x");
    ASSERT_NE(dialog.portBalloon()->balloon(), nullptr);
    EXPECT_EQ(dialog.portBalloon()->balloon()->title(), gsTextTable(15));
    QTest::keyClicks(control<QLineEdit>(dialog, "txtWWWPort"), "0");
    EXPECT_EQ(control<QLineEdit>(dialog, "txtWWWPort")->text(), "80");
}

// Help on the first tab opens VoiceMailBox.htm and on tab 2 AccessFromInternet.htm. With telephone
// access on, Edit Voice Menu calls ShowVoiceMenu once; Cancel then stores nothing and sends
// nothing.
TEST_F(AccessDialogTest, HelpFollowsTheTabVoiceMenuAndCancelWriteNothing) {
    frmAccess dialog;
    control<QPushButton>(dialog, "cmdHelp")->click();
    dialog.TabControl1->SelectTab(2);
    control<QPushButton>(dialog, "cmdHelp")->click();
    ASSERT_EQ(helpPages_.size(), 2);
    EXPECT_TRUE(helpPages_[0].toLocalFile().endsWith("/Help/VoiceMailBox.htm"));
    EXPECT_TRUE(helpPages_[1].toLocalFile().endsWith("/Help/AccessFromInternet.htm"));
    RecordingAnsweringSettings answering;
    ScopedNeighbour<AnsweringSettings> scope(answering);
    control<QCheckBox>(dialog, "chkAllowRemoteAccess")->setChecked(true);
    control<QPushButton>(dialog, "cmdEditVoiceMenu")->click();
    EXPECT_EQ(answering.calls, QStringList{"ShowVoiceMenu()"});
    control<QCheckBox>(dialog, "chkAllowRemoteAccess")->setChecked(true);
    control<QPushButton>(dialog, "cmdCancel")->click();
    EXPECT_EQ(value(kPhone, "chkAllowRemoteAccess"), "0");
    // The short wait gives a wrongly sent text time to arrive before heard_ is checked empty.
    QTest::qWait(50);
    EXPECT_TRUE(heard_.isEmpty());
}

} // namespace
} // namespace zolt::desktop::test
