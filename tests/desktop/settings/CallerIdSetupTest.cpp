/*
 * Tests the caller-ID setup. It first checks the pure rules of ATScenario, which turns the
 * editor's script into commands, and of ModemReplyReader, which decides which modem reply answers
 * a command. It then drives the frmCallerID dialog over PropertiesFixture. The dialog reads the
 * Tapi value under kCallerIdKey and the script file when it is built. OK writes both, Cancel
 * writes neither, and either closing hands the line back to the service through SetLineMode before
 * emitting restored. The tester sends the commands one at a time to a pseudo-terminal modem linked
 * under Ports, moving on after each answering reply, and the last tests reach the dialog through
 * the settings dialog's PrepareCallerID.
 */
#include "desktop/foundation/mdlHelp.h"
#include "desktop/settings/ATScenario.h"
#include "desktop/settings/frmCallerID.h"
#include "platform/serial/MSComm.h"
#include "platform/telephony/SimulatedBackend.h"
#include "tests/desktop/settings/PropertiesFixture.h"
#include "tests/desktop/support/Controls.h"
#include "tests/support/Programs.h"
#include "tests/support/PtyModem.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace zolt::desktop::test {
namespace {

using namespace std::chrono_literals;
using zolt::test::PtyModem;

// Settings key whose Tapi value selects between telephony caller ID and the modem script.
const QString kCallerIdKey = QStringLiteral("Properties\\TabDevices\\CallerID");

// Lines split on LF or CRLF. A line starting with an apostrophe is a comment and an empty line is
// dropped, but a line of blanks is kept as it is, and no text gives no commands.
TEST(ATScenario, TheCommandsAreTheLinesThatAreNeitherEmptyNorComments) {
    const struct {
        const char* name;
        QString text;
        QStringList commands;
    } cases[] = {
        {"command, comment, empty, command",
         QStringLiteral("ATZ\n'reset first\n\nAT+VCID=1"),
         {QStringLiteral("ATZ"), QStringLiteral("AT+VCID=1")}},
        {"CR LF lines", QStringLiteral("AT\r\nATI"), {QStringLiteral("AT"), QStringLiteral("ATI")}},
        {"blanks are sent as they are",
         QStringLiteral("  \n at "),
         {QStringLiteral("  "), QStringLiteral(" at ")}},
        {"nothing", QString(), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ATScenario::Commands(c.text), c.commands) << c.name;
}

// The cases pin the rule. The first character is ignored whatever it is, so "xOK" answers and a
// bare "OK" does not. After it, OK, ERROR and ERRO count, but OK with a trailing blank, CONNECT,
// RING and NO CARRIER do not.
TEST(ATScenario, TheReplyRuleLooksAtTheCharactersAfterTheFirst) {
    const struct {
        const char* reply;
        bool answers;
    } cases[] = {
        {"\nOK", true},          {"\nERROR", true}, {"\nERRO", true},     {"\nOK ", false},
        {"OK", false},           {"", false},       {"\nCONNECT", false}, {"\nRING", false},
        {"\nNO CARRIER", false}, {"ATZ", false},    {"xOK", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ModemReplyReader::answersCommand(QString::fromLatin1(c.reply)), c.answers) << c.reply;
}

// Trace of "\r\nOK\r\n": the first CR ends an empty line, and the LF starts "\nOK", which the
// second CR completes as an answer. A DLE and the character after it are dropped, so "O\x10xK"
// reads as OK, while a DLE before a CR swallows the line end and the two OKs run together.
TEST(ATScenario, TheReaderLeavesOutDleAndTheCharacterAfterIt) {
    const struct {
        const char* name;
        QByteArray bytes;
        int answers;
    } cases[] = {
        {"framed OK", "\r\nOK\r\n", 1},
        {"framed ERROR", "\r\nERROR\r\n", 1},
        {"OK and a blank", "\r\nOK \r\n", 0},
        {"OK without its LF", "OK\r", 0},
        {"a DLE pair inside", "\r\nO\x10xK\r\n", 1},
        {"a DLE pair in front", "\r\n\x10s\x10.OK\r\n", 1},
        {"DLE swallows the CR", "\r\nOK\x10\rOK\r\n", 0},
        {"lone CRs", "\r\r\r", 0},
    };
    // Each call to feed takes one character and returns true for each completed line that answers,
    // so the count is the number of answers in the bytes.
    for (const auto& c : cases) {
        ModemReplyReader reader;
        int answers = 0;
        for (const char ch : c.bytes)
            answers += reader.feed(QChar::fromLatin1(ch)) ? 1 : 0;
        EXPECT_EQ(answers, c.answers) << c.name;
    }
}

class CallerIdSetupTest : public PropertiesFixture {
protected:
    void SetUp() override {
        PropertiesFixture::SetUp();
        // The tests link pseudo-terminal modems as Ports/COMn in this directory, matching the port
        // number handed to open.
        ASSERT_TRUE(QDir().mkpath(file(QStringLiteral("Ports"))));
    }
    std::unique_ptr<frmCallerID> open(long port) {
        auto dialog = std::make_unique<frmCallerID>();
        // A small wait value keeps the dialog's timed steps short; one test raises it to watch the
        // state in between.
        dialog->setTenthMs(1);
        dialog->lPortNum = port;
        return dialog;
    }
    static QString report(const frmCallerID& dialog) {
        return control<QPlainTextEdit>(dialog, "txtReport")->toPlainText();
    }
    // Closes with OK or Cancel and waits until the line was given back.
    static bool close(frmCallerID& dialog, QPushButton* button) {
        // The slot is connected before the click because the line is given back only after the
        // dialog's waits, so restored arrives while waitUntil is waiting.
        bool restored = false;
        QObject::connect(&dialog, &frmCallerID::restored, [&] { restored = true; });
        button->click();
        return zolt::test::waitUntil([&] { return restored; });
    }
};

TEST_F(CallerIdSetupTest, LoadingReadsTheScriptAndTheMode) {
    const struct {
        const char* name;
        std::optional<QString> tapi;
        int entry;
        bool scriptEnabled;
    } cases[] = {
        {"telephony", QStringLiteral("1"), 0, false},
        {"modem", QStringLiteral("0"), 1, true},
        // What the service reads as telephony caller ID shows as that.
        {"empty", QString(), 0, false},
        // Any other value is the script to the service.
        {"two", QStringLiteral("2"), 1, true},
        {"a word", QStringLiteral("yes"), 1, true},
        {"one with a blank", QStringLiteral(" 1"), 1, true},
    };
    // Written with CRLF endings; the editor shows the lines joined by LF, with no trailing
    // newline.
    write(ATScenario::kFileName, "ATZ\r\nAT+VCID=1\r\n");
    for (const auto& c : cases) {
        // For the empty case *c.tapi stores an empty value, which the dialog shows like "1".
        setSetting(kCallerIdKey, QStringLiteral("Tapi"), *c.tapi);
        auto dialog = open(1);
        EXPECT_EQ(dialog->objectName(), QStringLiteral("frmCallerID"));
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Caller ID Setup"));
        EXPECT_EQ(control<QPlainTextEdit>(*dialog, "txtScenario")->toPlainText(),
                  QStringLiteral("ATZ\nAT+VCID=1"))
            << c.name;
        EXPECT_EQ(control<QComboBox>(*dialog, "cmbCallerIDMode")->currentIndex(), c.entry) << c.name;
        EXPECT_EQ(control<QPlainTextEdit>(*dialog, "txtScenario")->isEnabled(), c.scriptEnabled) << c.name;
        EXPECT_EQ(control<QPushButton>(*dialog, "cmdTestATCommand")->isEnabled(), c.scriptEnabled) << c.name;
        // isVisibleTo is used because the dialog is never shown. The frame appears only in script
        // mode, while lblExplain stays hidden in every case.
        EXPECT_EQ(control<QFrame>(*dialog, "Shape1")->isVisibleTo(dialog.get()), c.scriptEnabled) << c.name;
        EXPECT_FALSE(control<QLabel>(*dialog, "lblExplain")->isVisibleTo(dialog.get()));
    }
}

// The service reads "1" and "" as telephony caller ID and every other value
// as the script: an untouched OK stores the same mode in the dialog's terms.
TEST_F(CallerIdSetupTest, AnUntouchedOkNeverSwitchesTheMode) {
    const struct {
        const char* stored;
        const char* written;
    } cases[] = {{"", "1"}, {"1", "1"}, {"0", "0"}, {"2", "0"}, {"yes", "0"}};
    for (const auto& c : cases) {
        setSetting(kCallerIdKey, QStringLiteral("Tapi"), QLatin1String(c.stored));
        auto dialog = open(1);
        ASSERT_TRUE(close(*dialog, control<QPushButton>(*dialog, "cmdOK"))) << c.stored;
        EXPECT_EQ(setting(kCallerIdKey, QStringLiteral("Tapi")), QLatin1String(c.written)) << c.stored;
    }
}

// With its key emptied, an untouched OK writes exactly the mode.
TEST_F(CallerIdSetupTest, AnUntouchedOkOverAnEmptyKeyWritesExactlyTheMode) {
    emptyKey(kCallerIdKey);
    auto dialog = open(1);
    ASSERT_TRUE(close(*dialog, control<QPushButton>(*dialog, "cmdOK")));
    // Only Tapi appears after OK, so the dialog writes no other value under the key.
    EXPECT_EQ(storedValues(kCallerIdKey), (QMap<QString, QString>{{"Tapi", "1"}}));
}

TEST_F(CallerIdSetupTest, AMissingScriptIsCreatedAndOkWritesAtLeastAt) {
    // Opening creates the missing file empty. OK in script mode with an empty editor puts "AT" in
    // both the editor and the file, so the script holds at least one command.
    QFile::remove(file(ATScenario::kFileName));
    auto dialog = open(1);
    EXPECT_TRUE(QFile::exists(file(ATScenario::kFileName)));
    EXPECT_TRUE(control<QPlainTextEdit>(*dialog, "txtScenario")->toPlainText().isEmpty());
    control<QComboBox>(*dialog, "cmbCallerIDMode")->setCurrentIndex(1);
    ASSERT_TRUE(close(*dialog, control<QPushButton>(*dialog, "cmdOK")));
    EXPECT_EQ(control<QPlainTextEdit>(*dialog, "txtScenario")->toPlainText(), QStringLiteral("AT"));
    EXPECT_EQ(read(ATScenario::kFileName), QByteArray("AT\r\n"));
    EXPECT_EQ(setting(kCallerIdKey, QStringLiteral("Tapi")), QStringLiteral("0"));
}

TEST_F(CallerIdSetupTest, OkWritesTheScriptInCrLfLinesAndCancelWritesNothing) {
    // Cancel leaves the file as it was; OK writes every editor line, the comment included, each
    // ending in CRLF.
    write(ATScenario::kFileName, "AT\r\n");
    auto dialog = open(1);
    control<QPlainTextEdit>(*dialog, "txtScenario")
        ->setPlainText(QStringLiteral("ATZ\n'caller id on\nAT+VCID=1"));
    ASSERT_TRUE(close(*dialog, control<QPushButton>(*dialog, "cmdCancel")));
    EXPECT_EQ(read(ATScenario::kFileName), QByteArray("AT\r\n"));
    auto again = open(1);
    control<QPlainTextEdit>(*again, "txtScenario")
        ->setPlainText(QStringLiteral("ATZ\n'caller id on\nAT+VCID=1"));
    ASSERT_TRUE(close(*again, control<QPushButton>(*again, "cmdOK")));
    EXPECT_EQ(read(ATScenario::kFileName), QByteArray("ATZ\r\n'caller id on\r\nAT+VCID=1\r\n"));
}

TEST_F(CallerIdSetupTest, TheScriptIsFoundWhateverTheLetterCaseOfItsName) {
    // The script is looked up without regard to letter case, and OK rewrites the file it found
    // instead of creating one under kFileName.
    QFile::remove(file(ATScenario::kFileName));
    write(QStringLiteral("at_commands_scenario.TXT"), "ATZ\r\n");
    auto dialog = open(1);
    EXPECT_EQ(control<QPlainTextEdit>(*dialog, "txtScenario")->toPlainText(), QStringLiteral("ATZ"));
    control<QPlainTextEdit>(*dialog, "txtScenario")->setPlainText(QStringLiteral("ATZ\nATI"));
    ASSERT_TRUE(close(*dialog, control<QPushButton>(*dialog, "cmdOK")));
    EXPECT_EQ(read(QStringLiteral("at_commands_scenario.TXT")), QByteArray("ATZ\r\nATI\r\n"));
    EXPECT_FALSE(QFile::exists(file(ATScenario::kFileName)));
}

TEST_F(CallerIdSetupTest, TheTesterRunsTheScriptAgainstAModem) {
    PtyModem modem;
    ASSERT_TRUE(modem.ok());
    // The pseudo-terminal is linked as COM3, so the dialog opened on port 3 talks to it.
    ASSERT_TRUE(modem.linkAs(file(QStringLiteral("Ports/COM3"))));
    auto dialog = open(3);
    control<QComboBox>(*dialog, "cmbCallerIDMode")->setCurrentIndex(1);
    control<QPlainTextEdit>(*dialog, "txtScenario")
        ->setPlainText(QStringLiteral("ATZ\n'comment\n\nAT+VCID=1\nATS0=0"));
    control<QPushButton>(*dialog, "cmdTestATCommand")->click();
    // Each command goes out followed by a CR, and the next one is sent only after an answer.
    ASSERT_TRUE(modem.waitReceived("ATZ\r"));
    // The queue holds all three commands, ATZ included while it awaits its reply. The comment and
    // the blank line never enter it, and it empties only after the last answer.
    EXPECT_EQ(dialog->commandQueue().size(), 3);

    // Neither an OK with a blank nor one without the LF before it answers
    // (the LF of a line end stays in front of the next reply).
    modem.write("ATZ\r\r\nOK \r");
    modem.write("OK\r");
    zolt::test::spin(300ms);
    // Still only ATZ was sent, though the report shows the modem's text.
    EXPECT_EQ(modem.received(), QByteArray("ATZ\r"));
    EXPECT_TRUE(report(*dialog).contains(QStringLiteral("OK ")));

    modem.write("\r\nOK\r\n");
    ASSERT_TRUE(modem.waitReceived("AT+VCID=1\r"));
    // An ERROR goes on as well; a DLE pair is shown but not examined.
    modem.write("\r\nER\x10zROR\r\n");
    ASSERT_TRUE(modem.waitReceived("ATS0=0\r"));
    EXPECT_TRUE(report(*dialog).contains(QStringLiteral("ER\x10zROR")));
    modem.write("\r\nOK\r\n");
    ASSERT_TRUE(zolt::test::waitUntil([&] { return dialog->commandQueue().isEmpty(); }));
    EXPECT_EQ(modem.received(), QByteArray("ATZ\rAT+VCID=1\rATS0=0\r"));

    // A new test starts from the first command of the editor's text.
    control<QPlainTextEdit>(*dialog, "txtScenario")->setPlainText(QStringLiteral("ATI"));
    // The modem's received bytes build up over the whole test, so the wait looks for the earlier
    // ATS0=0 followed by the new ATI from the edited text.
    control<QPushButton>(*dialog, "cmdTestATCommand")->click();
    ASSERT_TRUE(modem.waitReceived("ATS0=0\rATI\r"));

    control<QPushButton>(*dialog, "cmdClearResults")->click();
    EXPECT_TRUE(report(*dialog).isEmpty());
    ASSERT_TRUE(close(*dialog, control<QPushButton>(*dialog, "cmdCancel")));
    // Closing with Cancel also closes the port.
    EXPECT_FALSE(dialog->MSComm1().PortOpen());
}

TEST_F(CallerIdSetupTest, TheTesterReportsAPortItCannotHave) {
    PtyModem modem;
    ASSERT_TRUE(modem.linkAs(file(QStringLiteral("Ports/COM4"))));
    serial::MSComm holder;
    // holder takes port 4 first, so the dialog's tester finds it busy, reports that and leaves its
    // own port closed.
    ASSERT_EQ(holder.setCommPort(4), serial::CommError::Success);
    ASSERT_EQ(holder.setPortOpen(true), serial::CommError::Success);
    auto dialog = open(4);
    control<QComboBox>(*dialog, "cmbCallerIDMode")->setCurrentIndex(1);
    control<QPlainTextEdit>(*dialog, "txtScenario")->setPlainText(QStringLiteral("AT"));
    control<QPushButton>(*dialog, "cmdTestATCommand")->click();
    EXPECT_EQ(report(*dialog), QStringLiteral("\nUnable to connect to modem, port already open.\n"));
    EXPECT_FALSE(dialog->MSComm1().PortOpen());

    // A device without a port.
    auto none = open(-1);
    control<QComboBox>(*none, "cmbCallerIDMode")->setCurrentIndex(1);
    control<QPlainTextEdit>(*none, "txtScenario")->setPlainText(QStringLiteral("AT"));
    control<QPushButton>(*none, "cmdTestATCommand")->click();
    // For port -1 the report shows the InvalidPortNumber code and its ErrorText between newlines.
    const QString expected = QStringLiteral("\n%1 %2\n")
                                 .arg(serial::CommError::InvalidPortNumber)
                                 .arg(serial::MSComm::ErrorText(serial::CommError::InvalidPortNumber));
    EXPECT_EQ(report(*none), expected);
}

TEST_F(CallerIdSetupTest, TheTesterLeavesTheModemAloneDuringACall) {
    PtyModem modem;
    ASSERT_TRUE(modem.linkAs(file(QStringLiteral("Ports/COM3"))));
    // The fake link reports the call as answered. The tester then refuses, keeps the port closed
    // and sends the modem nothing within the 100 ms.
    link_.sCallStatusAnswer = QStringLiteral("ANSWERED");
    auto dialog = open(3);
    control<QComboBox>(*dialog, "cmbCallerIDMode")->setCurrentIndex(1);
    control<QPlainTextEdit>(*dialog, "txtScenario")->setPlainText(QStringLiteral("AT"));
    control<QPushButton>(*dialog, "cmdTestATCommand")->click();
    EXPECT_FALSE(dialog->MSComm1().PortOpen());
    EXPECT_TRUE(report(*dialog).contains(QStringLiteral("A call is in progress")));
    zolt::test::spin(100ms);
    EXPECT_TRUE(modem.received().isEmpty());
}

TEST_F(CallerIdSetupTest, ClosingGivesTheLineBackWithTheButtonsDisabledMeanwhile) {
    const QString on = QStringLiteral("4:00:00 PM");
    const QString off = QStringLiteral("8:00:00 AM");
    globals().gsTimeOn = on;
    globals().gsTimeOff = off;
    const struct {
        short state;
        QString call;
    } cases[] = {
        {2, QStringLiteral("SetLineMode(2|%1|%2)").arg(on, off)},
        {1, QStringLiteral("SetLineMode(1|%1|%2)").arg(on, off)},
        {0, QStringLiteral("SetLineMode(0|%1|%2)").arg(on, off)},
    };
    for (const auto& c : cases) {
        QPushButton ownerOK, ownerCancel;
        auto dialog = open(1);
        // A longer wait than open's keeps the dialog in its closing state long enough to check the
        // disabled buttons and that no call was made yet.
        dialog->setTenthMs(20);
        dialog->setOwnerButtons(&ownerOK, &ownerCancel);
        // The state that closing gives back; each case expects SetLineMode with it and the global
        // on and off times, for 2, 1 and 0 in turn.
        dialog->nLineState = c.state;
        link_.calls.clear();
        bool restored = false;
        QObject::connect(dialog.get(), &frmCallerID::restored, [&] { restored = true; });
        control<QPushButton>(*dialog, "cmdCancel")->click();
        EXPECT_FALSE(ownerOK.isEnabled());
        EXPECT_FALSE(ownerCancel.isEnabled());
        EXPECT_FALSE(control<QPushButton>(*dialog, "cmdOK")->isEnabled());
        EXPECT_TRUE(serviceCalls().isEmpty()); // the first wait comes first
        ASSERT_TRUE(zolt::test::waitUntil([&] { return restored; }));
        EXPECT_EQ(serviceCalls(), QStringList({c.call}));
        EXPECT_TRUE(ownerOK.isEnabled());
        EXPECT_TRUE(ownerCancel.isEnabled());
    }
}

TEST_F(CallerIdSetupTest, TheHelpButtonOpensTheCallerIdPage) {
    QList<QUrl> opened;
    // The opener is replaced by one that records the URL. It is reset right after the click
    // because the lambda refers to a local list.
    setHelpOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    auto dialog = open(1);
    control<QPushButton>(*dialog, "cmdHelp")->click();
    setHelpOpener({});
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.first().toLocalFile().endsWith(QStringLiteral("/Help/CallerID.htm")));
}

TEST_F(CallerIdSetupTest, TheSettingsDialogProbesTheListedDevice) {
    setSetting(QStringLiteral("Properties\\TabDevices"), QStringLiteral("cmbModemDev"),
               telephony::SimulatedBackend::deviceName(0));
    auto settings = load();
    // With auto mode on, the dialog receives line state 2, and the first service call switches the
    // line off to free the modem.
    globals().gbAutoMode = true;
    link_.calls.clear();
    auto dialog = settings->PrepareCallerID();
    EXPECT_EQ(dialog->nLineState, 2);
    EXPECT_EQ(dialog->lPortNum, 1);
    EXPECT_EQ(report(*dialog), QStringLiteral("Results for - Device Name: Simulated Line 1\nPort: 1\n"));
    ASSERT_FALSE(serviceCalls().isEmpty());
    EXPECT_TRUE(serviceCalls().first().startsWith(QStringLiteral("SetLineMode(1|")));

    // DeviceDetails lists the probed line as CRLF-terminated fields.
    EXPECT_EQ(settings->DeviceDetails(),
              QStringLiteral("Line Index:0\r\nDevice Name:Simulated Line 1\r\nPort:1\r\n"
                             "Tapi Capability:Yes\r\nVoice Modem:Yes\r\n"
                             "Monitor Digits:Yes\r\nGenerate Digits:No\r\n"));

    // The closing restores what the line was before the setup, and the
    // settings dialog's buttons come back with it.
    ASSERT_TRUE(close(*dialog, control<QPushButton>(*dialog, "cmdCancel")));
    EXPECT_TRUE(control<QPushButton>(*settings, "cmdOK")->isEnabled());
    // Closing restores mode 2, the state from before the setup.
    EXPECT_EQ(serviceCalls().last().left(14), QStringLiteral("SetLineMode(2|"));
}

TEST_F(CallerIdSetupTest, AProbeThatFindsNoDeviceLeavesNoPort) {
    auto settings = load();
    // Index -1 leaves no device selected. The probe then gives port -1, copies the global line
    // state 1 and writes no report, and DeviceDetails shows line index -1.
    control<QComboBox>(*settings, "cmbModemDev")->setCurrentIndex(-1);
    globals().gbAutoMode = false;
    globals().gnLineState = 1;
    auto first = settings->PrepareCallerID();
    EXPECT_EQ(first->lPortNum, -1);
    EXPECT_EQ(first->nLineState, 1);
    EXPECT_TRUE(report(*first).isEmpty());
    EXPECT_EQ(settings->DeviceDetails().left(13), QStringLiteral("Line Index:-1"));
}

} // namespace
} // namespace zolt::desktop::test
