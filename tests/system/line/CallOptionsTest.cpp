// The line engine's call options and live call, in this process: the
// settings it reads, what each reset clears, and the state it keeps.
#include "LineSystem.h"

#include "common/AppFolder.h"
#include "common/Clock.h"
#include "platform/settings/RegistryRoutines.h"
#include "service/ServiceGlobals.h"
#include "service/frmMain.h"
#include "service/line/frmLine.h"
#include "service/mdlLog.h"
#include "tests/support/Programs.h"

#include <QDir>

#include <functional>

using namespace std::chrono_literals;

namespace zolt::test {
namespace {

using service::frmLine;

// Fixture that gives each test, as gtest does, a new install folder, settings store, journal set,
// service globals, main form and one line form. The line form reads its options from the
// application settings through Reg, and set() writes to those same settings, so a test can change
// values between calls to SetDefaultCallOption.
class CallOptions : public testing::Test {
protected:
    // Order matters here. The settings store, the journals and the globals are registered as
    // process-wide instances before the main form and the line form are built, so they are in
    // place when the forms are constructed.
    void SetUp() override {
        // A fatal assertion in SetUp stops SetUp and skips the test body, so no test runs without
        // an install folder and an open store.
        ASSERT_TRUE(home.ok());
        ASSERT_TRUE(store.open(settingsDatabasePath(home.path()), initialSettingsPath(home.path())));
        settings::SettingsStore::setInstance(&store);
        journals = std::make_unique<service::Journals>(home.path());
        // The tests search the *_Sys.txt journals for ErrSetDefaultCallOption and ErrSetCallInfo
        // entries, so system journalling is switched on before any form exists.
        journals->gbLogSys = true;
        service::setJournals(journals.get());
        g.gsAppFolder = home.path();
        // The reset test expects sResponse to equal service text 1 after SetDefaultCallOption, so
        // that text is set to a known value here.
        g.gsServiceTexts[1] = QStringLiteral("Default");
        g.gsServiceTexts[13] = QStringLiteral("Outgoing Call");
        service::setGlobals(&g);
        hub = std::make_unique<service::frmMain>();
        line = std::make_unique<frmLine>(*hub);
        // The form is handed the root settings handle, and set() opens subkeys of the same
        // settings, so values written by a test are the ones the form reads.
        line->Reg = appSettings();
    }
    // Teardown runs in the reverse order of SetUp. The forms are destroyed while the globals,
    // journals and store are still registered. The test clock is then cleared, and each global
    // pointer is nulled so no later test reaches this test's objects.
    void TearDown() override {
        line.reset();
        hub.reset();
        setClockForTesting({});
        service::setGlobals(nullptr);
        service::setJournals(nullptr);
        settings::SettingsStore::setInstance(nullptr);
    }
    // Writes one string value under subkey, or deletes it when value is std::nullopt. A failed
    // write stops the test and names subkey\name. The delete result is not checked, so deleting a
    // value that was never written does not fail.
    void set(const QString& subkey, const QString& name, const std::optional<QString>& value) {
        RegistryRoutines reg = appSettings(subkey);
        if (value)
            ASSERT_TRUE(reg.SetRegistryValue(name, *value)) << qPrintable(subkey + QLatin1Char('\\') + name);
        else
            reg.DeleteValue(name);
    }
    // Concatenates every *_Sys.txt file in the Journal folder, in the order QDir lists them. With
    // no folder or no match the result is empty, so every contains() check on it reads as "not
    // journalled".
    QByteArray sysJournal() const {
        QByteArray all;
        for (const QString& f :
             QDir(home.file(QStringLiteral("Journal"))).entryList({QStringLiteral("*_Sys.txt")}))
            all += home.read(QStringLiteral("Journal/") + f);
        return all;
    }

    TempInstall home;
    settings::SettingsStore store;
    std::unique_ptr<service::Journals> journals;
    service::ServiceGlobals g;
    std::unique_ptr<service::frmMain> hub;
    std::unique_ptr<frmLine> line;
};

// One option under test: the subkey and name of its setting, the text stored there, an accessor
// that renders the form's value as text, and the text expected once SetDefaultCallOption has read
// it.
struct ValueCase {
    const char* subkey;
    const char* name;
    const char* stored;
    std::function<QString(const frmLine&)> option;
    const char* expected;
};

// Renders booleans as "on" or "off" so boolean and text options share one table and one
// comparison.
QString b(bool v) {
    return v ? QStringLiteral("on") : QStringLiteral("off");
}
// QString::number gives the shortest form: 1.5 stays "1.5", and 7.0 becomes "7". Whole-number
// options therefore compare against plain digits.
QString n(double v) {
    return QString::number(v);
}

// Built once, on first use, and shared by three tests. The entries reach options kept on the form,
// on the current call's CallOptions and on the mailbox. Some entries show conversions. The
// greeting name "Evening" reads back with ".wav" appended. chkSayInCommingCall stored as "True"
// and chkSayInDisCall stored as "-1" both read as on, so boolean settings accept more than "1".
const std::vector<ValueCase>& valueCases() {
    static const std::vector<ValueCase> cases = {
        {"", "bRun", "1", [](const frmLine& l) { return b(l.bRun); }, "on"},
        {"Properties\\TabGeneral", "chkDoEventsWhenGUI", "1",
         [](const frmLine& l) { return b(l.chkDoEventsWhenGUI); }, "on"},
        {"Answer\\TabAnsweringMachine", "chkRunAnsIfNotAnswered", "1",
         [](const frmLine& l) { return b(l.Call().CallOptions.chkRunAnsIfNotAnswered); }, "on"},
        {"Answer\\TabAnsweringMachine", "txtNumOfRing", "7",
         [](const frmLine& l) { return n(l.Call().CallOptions.txtNumOfRing); }, "7"},
        {"Answer\\TabAnsweringMachine", "CmbGreetsMessages", "Evening",
         [](const frmLine& l) { return l.Call().CallOptions.CmbGreetsMessages; }, "Evening.wav"},
        {"Answer\\TabAnsweringMachine", "cmdRecordMessage", "1",
         [](const frmLine& l) { return b(l.Call().CallOptions.cmdRecordMessage); }, "on"},
        {"Answer\\TabAnsweringMachine", "chkMaxRec", "1",
         [](const frmLine& l) { return b(l.Call().CallOptions.chkMaxRec); }, "on"},
        {"Answer\\TabAnsweringMachine", "cmbAnsweringFormatRec", "2",
         [](const frmLine& l) { return n(l.Call().CallOptions.cmbAnsweringFormatRec); }, "2"},
        {"Answer\\TabAnsweringMachine", "chkPreScreen", "1",
         [](const frmLine& l) { return b(l.Call().CallOptions.chkPreScreen); }, "on"},
        {"Answer\\TabAnsweringMachine", "txtRecLong", "1.5", [](const frmLine& l) { return n(l.txtRecLong); },
         "1.5"},
        {"Answer\\TabDisconnectMode", "chkDropIfSilnce", "1",
         [](const frmLine& l) { return b(l.chkDropIfSilnce); }, "on"},
        {"Answer\\TabDisconnectMode", "txtSilenceSec", "12",
         [](const frmLine& l) { return n(l.txtSilenceSec); }, "12"},
        {"Answer\\TabDisconnectMode", "cSliderSilence", "33",
         [](const frmLine& l) { return n(l.cSliderSilence); }, "33"},
        {"Answer\\TabDisconnectMode", "chkDropIfSilnceRec", "1",
         [](const frmLine& l) { return b(l.chkDropIfSilnceRec); }, "on"},
        {"Answer\\TabDisconnectMode", "txtSilenceSecRec", "14",
         [](const frmLine& l) { return n(l.txtSilenceSecRec); }, "14"},
        {"Answer\\TabDisconnectMode", "cSliderSilenceRec", "44",
         [](const frmLine& l) { return n(l.cSliderSilenceRec); }, "44"},
        {"Answer\\TabDisconnectMode", "txtListRecMoreThen", "20",
         [](const frmLine& l) { return n(l.Call().CallOptions.txtListRecMoreThen); }, "20"},
        {"Answer\\TabDisconnectMode", "chkCutTheSilense", "1",
         [](const frmLine& l) { return b(l.chkCutTheSilense); }, "on"},
        {"Answer\\TabDisconnectMode", "chkRecCutTheSilense", "1",
         [](const frmLine& l) { return b(l.chkRecCutTheSilense); }, "on"},
        {"Answer\\TabDisconnectMode", "chkDropIfDigit", "1",
         [](const frmLine& l) { return b(l.chkDropIfDigit); }, "on"},
        {"Answer\\TabDisconnectMode", "txtDropIfDigit", "#",
         [](const frmLine& l) { return l.txtDropIfDigit; }, "#"},
        {"Events\\TabInCommingCall", "chkWhenCallerID", "1",
         [](const frmLine& l) { return b(l.chkWhenCallerID); }, "on"},
        {"Events\\TabInCommingCall", "chkViewLineControl_IC", "1",
         [](const frmLine& l) { return b(l.Call().CallOptions.chkViewLineControl_IC); }, "on"},
        {"Events\\TabInCommingCall", "cmbCallDisplayStyleIncomming", "0",
         [](const frmLine& l) { return n(l.Call().CallOptions.cmbCallDisplayStyleIncomming); }, "0"},
        {"Events\\TabInCommingCall", "chkICViewCD", "0",
         [](const frmLine& l) { return b(l.Call().CallOptions.chkICViewCD); }, "off"},
        {"Events\\TabInCommingCall", "chkPlayInCall", "1",
         [](const frmLine& l) { return b(l.Call().CallOptions.chkPlayInCall); }, "on"},
        {"Events\\TabInCommingCall", "CmbPlayWhenCall", "ring.wav",
         [](const frmLine& l) { return l.Call().CallOptions.CmbPlayWhenCall; }, "ring.wav"},
        {"Events\\TabInCommingCall", "chkSayInCommingCall", "True",
         [](const frmLine& l) { return b(l.Call().CallOptions.chkSayInCommingCall); }, "on"},
        {"Events\\TabInCommingCall", "IC_txtTTS", "Hi <CALLER_NAME>",
         [](const frmLine& l) { return l.Call().CallOptions.IC_txtTTS; }, "Hi <CALLER_NAME>"},
        {"Events\\TabDisconnectCall", "chkPlayInDis", "1",
         [](const frmLine& l) { return b(l.Call().CallOptions.chkPlayInDis); }, "on"},
        {"Events\\TabDisconnectCall", "CmbPlayWhenDis", "bye.wav",
         [](const frmLine& l) { return l.Call().CallOptions.CmbPlayWhenDis; }, "bye.wav"},
        {"Events\\TabDisconnectCall", "chkSayInDisCall", "-1",
         [](const frmLine& l) { return b(l.Call().CallOptions.chkSayInDisCall); }, "on"},
        {"Events\\TabDisconnectCall", "DC_txtTTS", "Bye",
         [](const frmLine& l) { return l.Call().CallOptions.DC_txtTTS; }, "Bye"},
        {"Events\\TabDisconnectCall", "chkOnlyIfGotMessage", "0",
         [](const frmLine& l) { return b(l.Call().CallOptions.chkOnlyIfGotMessage); }, "off"},
        {"Forward\\Mail", "chkSendToMail", "1",
         [](const frmLine& l) { return b(l.Call().CallOptions.chkSendToMail); }, "on"},
        {"Forward\\Mail", "cmbActMail", "2",
         [](const frmLine& l) { return n(l.Call().CallOptions.cmbActMail); }, "2"},
        {"Forward\\Mail", "txtMailTo", "owner@example.org",
         [](const frmLine& l) { return l.Call().CallOptions.txtMailTo; }, "owner@example.org"},
        {"MailForward\\Details", "txtFromMail", "svc@example.org",
         [](const frmLine& l) { return l.txtFromMail; }, "svc@example.org"},
        {"MailForward\\Details", "txtSubject", "Call <CALLER_NUMBER>",
         [](const frmLine& l) { return l.txtSubject; }, "Call <CALLER_NUMBER>"},
        {"MailForward\\Details", "txtMessage", "Body", [](const frmLine& l) { return l.txtMessage; }, "Body"},
        {"MailForward\\SMTP", "txtSMTP", "smtp.example.org", [](const frmLine& l) { return l.txtSMTP; },
         "smtp.example.org"},
        {"MailForward\\SMTP", "txtSMTPUserName", "user", [](const frmLine& l) { return l.txtSMTPUserName; },
         "user"},
        {"MailForward\\SMTP", "txtSMTPPass", "secret", [](const frmLine& l) { return l.txtSMTPPass; },
         "secret"},
        {"MailForward\\SMTP", "MAPI", "1", [](const frmLine& l) { return b(l.MAPI); }, "on"},
        {"Forward\\App", "chkApp", "1", [](const frmLine& l) { return b(l.Call().CallOptions.chkApp); },
         "on"},
        {"Forward\\App", "cmbActApp", "1", [](const frmLine& l) { return n(l.Call().CallOptions.cmbActApp); },
         "1"},
        {"Forward\\App", "txtAppTo", "notify <CALLER_NUMBER>",
         [](const frmLine& l) { return l.Call().CallOptions.txtAppTo; }, "notify <CALLER_NUMBER>"},
        {"Forward\\App", "chkBGAPP", "1", [](const frmLine& l) { return b(l.chkBGAPP); }, "on"},
        {"Properties\\TabGeneral", "txtlNumOfItemsInLast", "12",
         [](const frmLine& l) { return n(l.txtlNumOfItemsInLast); }, "12"},
        {"Properties\\TabGeneral", "chkListMessagesOnly", "1",
         [](const frmLine& l) { return b(l.chkListMessagesOnly); }, "on"},
        {"RemoteAccess\\TabPhoneAccess", "chkAllowCallerNameNumAccess", "1",
         [](const frmLine& l) { return b(l.Mailbox.CallerNumberAccess()); }, "on"},
        {"RemoteAccess\\TabPhoneAccess", "txtAccessCallerNumber", "5550000",
         [](const frmLine& l) { return l.Mailbox.AccessCallerNumber(); }, "5550000"},
        {"RemoteAccess\\TabPhoneAccess", "chkAllowRemoteAccess", "1",
         [](const frmLine& l) { return b(l.Mailbox.AccessAllowed()); }, "on"},
        {"Access\\Phone\\Digits", "cmbCloseRCDigit", "9",
         [](const frmLine& l) { return l.Mailbox.Keys().RCCloseRC; }, "9"},
    };
    // Returned by reference; the tests only read it.
    return cases;
}

// Every stored value is written first, then a single reset reads them all. A clean read leaves no
// ErrSetDefaultCallOption entry in the system journal.
TEST_F(CallOptions, EveryValueIsRead) {
    for (const ValueCase& c : valueCases())
        set(QString::fromLatin1(c.subkey), QString::fromLatin1(c.name), QString::fromUtf8(c.stored));
    // The reset reads the settings now; before this call the form holds whatever its constructor
    // left.
    line->SetDefaultCallOption();
    for (const ValueCase& c : valueCases())
        EXPECT_EQ(c.option(*line), QString::fromUtf8(c.expected)) << c.name;
    // Fixed whatever the settings say.
    EXPECT_FALSE(line->Call().CallOptions.bRecordCalls);
    // The recording-call options have no table entry: the reset gives them these values whatever
    // is stored. For example, the limit ends at 10 although no limit setting is written.
    EXPECT_EQ(line->Call().CallOptions.nRecCallFormat, 1);
    EXPECT_TRUE(line->Call().CallOptions.bRecCallLimit);
    EXPECT_EQ(line->dRecCallLimit, 10);
    // Checked last, after the values, so a mismatch above is reported even when the journal is
    // also wrong.
    EXPECT_FALSE(sysJournal().contains("ErrSetDefaultCallOption"));
}

// The values are read once so that every option holds a non-default value. They are then deleted
// and read again. This shows that a missing value resets the option rather than leaving the
// previous call's value.
TEST_F(CallOptions, MissingValuesReadAsOffZeroOrEmpty) {
    for (const ValueCase& c : valueCases())
        set(QString::fromLatin1(c.subkey), QString::fromLatin1(c.name), QString::fromUtf8(c.stored));
    line->SetDefaultCallOption();
    for (const ValueCase& c : valueCases())
        set(QString::fromLatin1(c.subkey), QString::fromLatin1(c.name), std::nullopt);
    // This second reset sees every setting absent.
    line->SetDefaultCallOption();
    for (const ValueCase& c : valueCases()) {
        const QString value = c.option(*line);
        // Only the greeting differs: an absent name still gets the extension appended, so it reads
        // ".wav" rather than empty.
        if (QByteArray(c.name) == "CmbGreetsMessages")
            EXPECT_EQ(value, QStringLiteral(".wav"));
        else
            EXPECT_TRUE(value == QStringLiteral("off") || value == QStringLiteral("0") || value.isEmpty())
                << c.name << " " << value.toStdString();
    }
    EXPECT_FALSE(sysJournal().contains("ErrSetDefaultCallOption"));
}

// Starting from the table's values, some settings are replaced with text that cannot be converted.
// Each failure is journalled with the option's name. The option then holds either the value the
// reset cleared it to or the previous call's value, depending on whether the reset clears that
// option before reading it.
TEST_F(CallOptions, ValuesThatDoNotConvertAreJournalledAndLeftAsTheResetMadeThem) {
    for (const ValueCase& c : valueCases())
        set(QString::fromLatin1(c.subkey), QString::fromLatin1(c.name), QString::fromUtf8(c.stored));
    line->SetDefaultCallOption();

    struct Bad {
        const char* subkey;
        const char* name;
        const char* stored;
        const char* journal;
        const char* keeps; // the option afterwards
    };
    // An empty stored string counts as a type mismatch here. A deleted value, by contrast, reads
    // as off or 0 without any entry. cSliderSilence is given a number that is journalled as an
    // overflow rather than a mismatch.
    const Bad bad[] = {
        // Cleared by the reset: back to off or 0.
        {"Answer\\TabAnsweringMachine", "chkRunAnsIfNotAnswered", "",
         "Type mismatch (chkRunAnsIfNotAnswered)(13)", "off"},
        {"Answer\\TabAnsweringMachine", "txtNumOfRing", "three", "Type mismatch (txtNumOfRing)(13)", "0"},
        {"Answer\\TabDisconnectMode", "cSliderSilence", "40000", "Overflow (cSliderSilence)(6)", "0"},
        // Not cleared: the previous call's value stays.
        {"Forward\\Mail", "chkSendToMail", "yes", "Type mismatch (chkSendToMail)(13)", "on"},
        {"Answer\\TabAnsweringMachine", "txtRecLong", "long", "Type mismatch (txtRecLong)(13)", "1.5"},
        {"Properties\\TabGeneral", "txtlNumOfItemsInLast", "", "Type mismatch (txtlNumOfItemsInLast)(13)",
         "12"},
        {"Answer\\TabDisconnectMode", "txtListRecMoreThen", "x", "Type mismatch (txtListRecMoreThen)(13)",
         "20"},
    };
    // Only these settings change; every other setting keeps the table's value.
    for (const Bad& c : bad)
        set(QString::fromLatin1(c.subkey), QString::fromLatin1(c.name), QString::fromLatin1(c.stored));
    line->SetDefaultCallOption();
    const QByteArray journal = sysJournal();
    for (const Bad& c : bad) {
        SCOPED_TRACE(c.name);
        // Each failure appears once in the form " : ErrSetDefaultCallOption->" followed by the
        // error text, with the option name and a number in parentheses.
        EXPECT_TRUE(journal.contains(QByteArray(" : ErrSetDefaultCallOption->") + c.journal));
        // The table is searched by name so the check reuses its accessor. Each bad name occurs
        // once in the table, so exactly one comparison runs per bad value.
        for (const ValueCase& v : valueCases()) {
            if (QByteArray(v.name) == c.name) {
                EXPECT_EQ(v.option(*line), QString::fromLatin1(c.keeps));
            }
        }
    }
    // The count proves that no other option failed and that no failure was journalled twice.
    EXPECT_EQ(journal.count("ErrSetDefaultCallOption"), qsizetype(std::size(bad)));
    // The values after them are still read.
    EXPECT_EQ(line->Call().CallOptions.txtMailTo, QStringLiteral("owner@example.org"));
    EXPECT_TRUE(line->chkListMessagesOnly);
}

// Reads the settings once to capture the options. It then dirties what a call would leave behind:
// contact overrides, flags, counters, strings, timers, wave detection and mailbox call state. A
// second reset must return all the per-call parts to the captured or zero state. bInCall and
// sLineStep must survive.
TEST_F(CallOptions, ResetClearsThePerCallStateAndTheContactsOverrides) {
    line->SetDefaultCallOption();
    // A copy taken before anything is changed. After the reset, CallOptions must equal it again,
    // which means the contact overrides bContactDrop and bContactIgnore, as well as the hand-set
    // txtNumOfRing and chkApp, were all rebuilt from the settings.
    const calldata::CallOptions fromSettings = line->Call().CallOptions;
    line->Call().CallOptions.bContactDrop = true;
    line->Call().CallOptions.bContactIgnore = true;
    line->Call().CallOptions.txtNumOfRing = 9;
    line->Call().CallOptions.chkApp = true;
    line->Call().sResponse = QStringLiteral("Bob");
    // Pointers let one loop set flags that live on both the call and the mailbox call. The same
    // list, read by value, is checked after the reset.
    for (bool* flag :
         {&line->Mailbox.Call().bRemoteAccess, &line->Call().bRecCallMode, &line->Call().bAnswerMode,
          &line->Call().bRecCallRequest, &line->Call().bDropRequest, &line->Call().bIgnoreCall,
          &line->Call().bCallOutRec, &line->Mailbox.Call().bRCSpeaking})
        *flag = true;
    // Every counter is set to 5, so a counter the reset skips would still read 5 and fail the zero
    // check.
    for (long* count :
         {&line->Mailbox.Call().nPassTries, &line->Mailbox.Call().nPassTimerTicks,
          &line->Mailbox.Call().nAfterCallRepeats, &line->Call().nRecRingTicks, &line->Call().nRecFreqTicks,
          &line->Call().nRecSeconds, &line->Call().nLastLevel, &line->Call().nSilenceTicks})
        *count = 5;
    line->Mailbox.Call().sPassDigits = QStringLiteral("12");
    line->Call().dRecLimit = 3;
    line->bInCall = true;
    line->Call().sLineStep = QStringLiteral("BEEP");
    // The timers start with whatever interval they already have; only isActive() is checked
    // afterwards.
    for (QTimer* timer : {&line->tmrSilence, &line->tmrRecFreqCounter, &line->tmrRecLong,
                          &line->Mailbox.tmrPassRC, &line->tmrRecRingCounter})
        timer->start();
    // All three detection switches on the wave device are turned on so the reset has to turn each
    // one off.
    line->Wave1.setToneDetect(true);
    line->Wave1.setSilenceDetect(true);
    line->Wave1.setCutSilence(true);
    // What a mailbox call leaves behind.
    line->Mailbox.Call().lCurCallRC = 1;
    line->Mailbox.Call().RCCounts.NumOfCalls = 0;
    line->Mailbox.Call().RCCounts.NumOfMessages = 4;
    line->Mailbox.Call().sRCStep = QStringLiteral("AfterCall");
    line->Mailbox.Call().RCCallInfo.CallerName = QStringLiteral("Margaret");

    line->SetDefaultCallOption();
    // The whole CallOptions struct is compared with operator==, so any field left over from the
    // overrides fails here.
    EXPECT_EQ(line->Call().CallOptions, fromSettings);
    EXPECT_EQ(line->Call().sResponse, QStringLiteral("Default"));
    for (bool flag : {line->Mailbox.Call().bRemoteAccess, line->Call().bRecCallMode, line->Call().bAnswerMode,
                      line->Call().bRecCallRequest, line->Call().bDropRequest, line->Call().bIgnoreCall,
                      line->Call().bCallOutRec, line->Mailbox.Call().bRCSpeaking})
        EXPECT_FALSE(flag);
    for (long count :
         {line->Mailbox.Call().nPassTries, line->Mailbox.Call().nPassTimerTicks,
          line->Mailbox.Call().nAfterCallRepeats, line->Call().nRecRingTicks, line->Call().nRecFreqTicks,
          line->Call().nRecSeconds, line->Call().nLastLevel, line->Call().nSilenceTicks})
        EXPECT_EQ(count, 0);
    EXPECT_TRUE(line->Mailbox.Call().sPassDigits.isEmpty());
    EXPECT_EQ(line->Call().dRecLimit, 0);
    // The record-call wait too: it belongs to the call that asked for it.
    for (QTimer* timer : {&line->tmrSilence, &line->tmrRecFreqCounter, &line->tmrRecLong,
                          &line->Mailbox.tmrPassRC, &line->tmrRecRingCounter})
        EXPECT_FALSE(timer->isActive());
    EXPECT_FALSE(line->Wave1.ToneDetect());
    EXPECT_FALSE(line->Wave1.SilenceDetect());
    EXPECT_FALSE(line->Wave1.CutSilence());
    EXPECT_EQ(line->Mailbox.Call().lCurCallRC, 0);
    EXPECT_EQ(line->Mailbox.Call().RCCounts.NumOfMessages, 0);
    EXPECT_TRUE(line->Mailbox.Call().sRCStep.isEmpty());
    // The mailbox's caller info must compare equal to a default-constructed CallInfo, not merely
    // lose the caller name set above.
    EXPECT_EQ(line->Mailbox.Call().RCCallInfo, calldata::CallInfo{});
    // Not per-call state of the reset.
    EXPECT_TRUE(line->bInCall);
    EXPECT_EQ(line->Call().sLineStep, QStringLiteral("BEEP"));
}

// One clock reading for SetCallInfo, with the date and time texts it should produce and the day
// folder expected under Data/Log.
struct CallInfoCase {
    const char* name;
    QDateTime at;
    const char* date;
    const char* time;
    const char* folder;
};

// Two instants, one on each side of a year boundary, show that the date text and the folder come
// from the same clock reading. The date is month/day/year without leading zeros. The time is
// 12-hour with AM or PM. The folder is year/month/day with two-digit month and day.
TEST_F(CallOptions, SetCallInfoStartsTheCallInTodaysFolder) {
    const CallInfoCase cases[] = {
        {"before midnight", QDateTime(QDate(2026, 12, 13), QTime(23, 59, 59)), "12/13/2026", "11:59:59 PM",
         "2026/12/13"},
        {"just after midnight", QDateTime(QDate(2027, 1, 1), QTime(0, 0, 1)), "1/1/2027", "12:00:01 AM",
         "2027/01/01"},
    };
    for (const CallInfoCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The test clock returns the same instant on every call; TearDown clears it.
        setClockForTesting([at = c.at] { return at; });
        // Values left from an earlier call, so the checks prove SetCallInfo overwrites them rather
        // than finding defaults.
        line->Call().CallInfo.CallerName = QStringLiteral("old");
        line->Call().CallInfo.Contact = QStringLiteral("old");
        line->Call().CallInfo.MessagePath = QStringLiteral("old.wav");
        line->Call().CallInfo.CallType = QStringLiteral("2");
        line->Call().nEmergency = 1;
        line->SetCallInfo();
        const calldata::CallInfo& info = line->Call().CallInfo;
        EXPECT_EQ(info.CallerName, QStringLiteral("UNKNOWN"));
        EXPECT_EQ(info.CallerNumber, QStringLiteral("UNKNOWN"));
        EXPECT_EQ(info.CallDate, QString::fromLatin1(c.date));
        EXPECT_EQ(info.CallTime, QString::fromLatin1(c.time));
        EXPECT_TRUE(info.Contact.isEmpty());
        EXPECT_TRUE(info.MessagePath.isEmpty());
        EXPECT_EQ(info.Length, QStringLiteral("0:00:00"));
        EXPECT_EQ(info.CallType, QStringLiteral("0"));
        EXPECT_EQ(info.ReadFlag, 0);
        EXPECT_EQ(line->Call().nEmergency, 0);
        // The expected path uses forward slashes and ends with a slash, and sDayFolder must match
        // it exactly.
        const QString folder =
            home.path() + QStringLiteral("/Data/Log/") + QString::fromLatin1(c.folder) + QLatin1Char('/');
        EXPECT_EQ(line->Call().sDayFolder, folder);
        // SetCallInfo creates the folder on disk, not only its path.
        EXPECT_TRUE(QDir(folder).exists());
    }
    EXPECT_FALSE(sysJournal().contains("ErrSetCallInfo"));
}

// Runs a real call through the line simulator. The answering machine is off, so the line does not
// answer. A record-call request is made between the rings, and the wait it starts must end when
// the caller hangs up.
TEST_F(CallOptions, RecordCallWaitEndsWithTheCall) {
    set(QStringLiteral("Answer\\TabAnsweringMachine"), QStringLiteral("chkRunAnsIfNotAnswered"),
        QStringLiteral("0"));
    line->Form_Load();
    line->OpenLine();
    ASSERT_EQ(g.gnLineState, 0);
    // Two rings a second apart; the caller gives up after the second.
    LinesimRun caller({"call", "--rings", "2", "--ring-ms", "1000"}, home.path());
    ASSERT_TRUE(waitUntil([&] { return line->bInCall && caller.has(QStringLiteral("RING 1")); }));
    // Waits briefly after the first ring so the request is set between rings rather than together
    // with the ring event.
    spin(200ms);
    line->Call().bRecCallRequest = true;
    ASSERT_TRUE(caller.waitFor(QStringLiteral("RING 2")));
    // The second ring after the request starts the record-ring wait.
    ASSERT_TRUE(waitUntil([&] { return line->tmrRecRingCounter.isActive(); }));
    ASSERT_EQ(caller.waitExit(), 0);
    // bInCall falling to false marks the end of the call. By then the wait timer must have stopped
    // and record-call mode must not have begun.
    ASSERT_TRUE(waitUntil([&] { return !line->bInCall; }));
    EXPECT_FALSE(line->tmrRecRingCounter.isActive());
    EXPECT_FALSE(line->Call().bRecCallMode);
    // Form_Unload undoes Form_Load before TearDown destroys the form.
    line->Form_Unload();
}

} // namespace
} // namespace zolt::test
