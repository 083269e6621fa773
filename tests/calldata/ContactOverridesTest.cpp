/*
 * Tests how mdlContacts finds the contact for an incoming call and lays that contact's settings
 * over the call's options. SetUp opens the settings store inside a temporary installation.
 * writeContacts puts the contacts file into that installation. Each test then calls FindContact,
 * SetContactOptions or GetContactName. The tests compare whole CallOptions values against
 * defaults() plus the changes each case expects, so any option a contact changes without reason
 * fails the case.
 */
#include "calldata/mdlContacts.h"

#include "common/AppFolder.h"
#include "tests/support/SampleContact.h"
#include "tests/support/TempInstall.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

using namespace zolt;
using calldata::CallOptions;
using zolt::test::contactRecord;

namespace {

// The options a call reset would leave, with values that differ from what
// the contacts below set.
CallOptions defaults() {
    CallOptions o;
    o.bRecordCalls = true;
    o.chkRunAnsIfNotAnswered = true;
    // For example, 5 rings here against the 3 a specific-answering contact sets, and a mail action
    // of 0 against the 1 a specific-forwarding contact sets.
    o.txtNumOfRing = 5;
    o.CmbGreetsMessages = QStringLiteral("Default.wav");
    o.cmdRecordMessage = true;
    o.chkICViewCD = true;
    o.cmbCallDisplayStyleIncomming = 1;
    o.chkViewLineControl_IC = true;
    o.chkPlayInCall = true;
    o.CmbPlayWhenCall = QStringLiteral("ring.wav");
    o.chkSayInCommingCall = true;
    o.IC_txtTTS = QStringLiteral("hello");
    o.chkSendToMail = true;
    o.cmbActMail = 0;
    o.txtMailTo = QStringLiteral("owner@example.org");
    o.chkApp = true;
    o.cmbActApp = 0;
    o.txtAppTo = QStringLiteral("notify <CALLER_NUMBER>");
    return o;
}

// Members are built in the order they are declared, so store_ exists before settings_ takes its
// address. They are destroyed in reverse order, so the temporary installation outlives the store
// that has it open.
class ContactOverridesTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(install_.ok());
        // The store is built from the initial settings file of the installation. Values that no
        // test writes, such as the default spoken text, come from there.
        ASSERT_TRUE(store_.open(settingsDatabasePath(install_.path()), initialSettingsPath(install_.path())))
            << qPrintable(store_.errorText());
        // Copies of settings_, made in the tests and handed to mdlContacts, resolve their subkeys
        // under this root.
        settings_.KeyRoot = kSettingsRoot;
    }
    // Records are joined in the given order into one contacts file, so order decides which of two
    // equal records is found first.
    void writeContacts(std::initializer_list<ContactRecord> records) {
        QByteArray bytes;
        for (const auto& r : records)
            bytes += r.encode();
        install_.write(QStringLiteral("Data/Contactes"), bytes);
    }
    void setEventSetting(const QString& name, const QString& value) {
        // The helper works on a copy, so changing Subkey leaves the fixture's settings_ at the
        // root.
        RegistryRoutines reg = settings_;
        reg.Subkey = QStringLiteral("Events\\TabInCommingCall");
        // An ASSERT in a void helper returns only from the helper, and the calling test goes on.
        ASSERT_TRUE(reg.SetRegistryValue(name, value));
    }

    test::TempInstall install_;
    settings::SettingsStore store_;
    RegistryRoutines settings_{&store_};
};

TEST_F(ContactOverridesTest, FindContactByNumber) {
    ContactRecord blank = contactRecord(QStringLiteral("Blank"), QString(), QString(), QStringLiteral("3"));
    // The two later records share a caller name and a number but differ in their last argument.
    // The drop and ignore flags checked below tell which of them was applied.
    writeContacts({
        blank,
        contactRecord(QStringLiteral("Ann"), QStringLiteral("Ann Lee"), QStringLiteral("100"),
                      QStringLiteral("2")),
        contactRecord(QStringLiteral("Ann twin"), QStringLiteral("Ann Lee"), QStringLiteral("100"),
                      QStringLiteral("3")),
    });
    struct Case {
        const char* name;
        QString callerName;
        QString number;
        QString result;
        QString contactName;
    } cases[] = {
        {"Found by number, name plays no part", QStringLiteral("Someone"), QStringLiteral("100"),
         QStringLiteral("2"), QStringLiteral("Ann")},
        {"Empty number never matches a blank contact",
         QStringLiteral(""),
         QString(),
         QStringLiteral("-1"),
         {}},
        {"Argument is not trimmed",
         QStringLiteral("Ann Lee"),
         QStringLiteral(" 100"),
         QStringLiteral("-1"),
         {}},
        {"Unknown number", QStringLiteral("Ann Lee"), QStringLiteral("999"), QStringLiteral("-1"), {}},
    };
    for (const auto& c : cases) {
        // Each case starts from fresh defaults, so one case cannot leak into the next.
        CallOptions options = defaults();
        ContactRecord rec;
        EXPECT_EQ(mdlContacts::FindContact(c.callerName, c.number, options, rec, settings_), c.result)
            << c.name;
        // When nothing matches, the options must be left exactly as they were.
        if (c.result == QStringLiteral("-1")) {
            EXPECT_EQ(options, defaults()) << c.name;
            continue;
        }
        EXPECT_EQ(rec.ContactName.text(), c.contactName) << c.name;
        // The first record has "2" and the twin has "3". Mode "2" sets bContactDrop and mode "3"
        // sets bContactIgnore, so drop set and ignore clear shows that the first record was taken.
        EXPECT_TRUE(options.bContactDrop) << c.name << ": the first of two equal numbers wins";
        EXPECT_FALSE(options.bContactIgnore) << c.name;
    }
}

TEST_F(ContactOverridesTest, MissingContactsFileFindsNothingAndIsCreated) {
    const QString file = install_.file(QStringLiteral("Data/Contactes"));
    // The installation starts without a contacts file. Both lookups must find nothing and leave
    // behind an empty file.
    ASSERT_FALSE(QFile::exists(file));
    CallOptions options = defaults();
    ContactRecord rec;
    EXPECT_EQ(mdlContacts::FindContact(QStringLiteral("A"), QStringLiteral("100"), options, rec, settings_),
              QStringLiteral("-1"));
    EXPECT_EQ(options, defaults());
    EXPECT_EQ(mdlContacts::GetContactName(QStringLiteral("A"), QStringLiteral("100")), QString());
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(QFileInfo(file).size(), 0);
}

TEST_F(ContactOverridesTest, OverridesPerMode) {
    // Each case pairs a change to the contact with the change it should make to defaults(). An
    // empty expected lambda means the options must stay as defaults().
    struct Case {
        const char* name;
        std::function<void(ContactRecord&)> contact;
        std::function<void(CallOptions&)> expected;
    } cases[] = {
        {"Answer as the defaults", [](ContactRecord&) {}, [](CallOptions&) {}},
        {"Answer and drop", [](ContactRecord& r) { r.AnsweringMode = QStringLiteral("2"); },
         [](CallOptions& o) { o.bContactDrop = true; }},
        {"Do not answer", [](ContactRecord& r) { r.AnsweringMode = QStringLiteral("3"); },
         [](CallOptions& o) { o.bContactIgnore = true; }},
        {"Specific answering",
         [](ContactRecord& r) {
             // Mode "4" turns off bRecordCalls, even though no field of the record names it.
             r.AnsweringMode = QStringLiteral("4");
             r.RunAnsweringMachine = QStringLiteral("0");
             // The greeting gets ".wav" appended, so "Hello there" becomes "Hello there.wav", and
             // "3" rings becomes 3.
             r.Greeting = QStringLiteral("Hello there");
             r.NumOfRings = QStringLiteral("3");
             r.RecordMessage = QStringLiteral("0");
         },
         [](CallOptions& o) {
             o.bRecordCalls = false;
             o.chkRunAnsIfNotAnswered = false;
             o.CmbGreetsMessages = QStringLiteral("Hello there.wav");
             o.txtNumOfRing = 3;
             o.cmdRecordMessage = false;
         }},
        {"Specific answering with unset fields keeps those options",
         [](ContactRecord& r) {
             // Only the greeting is set here, so the run, ring and record options keep their
             // defaults.
             r.AnsweringMode = QStringLiteral("4");
             r.Greeting = QStringLiteral("Hi");
         },
         [](CallOptions& o) {
             o.bRecordCalls = false;
             o.CmbGreetsMessages = QStringLiteral("Hi.wav");
         }},
        {"Unknown answering mode", [](ContactRecord& r) { r.AnsweringMode = QStringLiteral("9"); },
         [](CallOptions&) {}},
        {"No events", [](ContactRecord& r) { r.EventsMode = QStringLiteral("2"); },
         [](CallOptions& o) {
             // Mode "2" clears the four show, play and say flags but keeps the display style, the
             // sound file and the text.
             o.chkICViewCD = false;
             o.chkViewLineControl_IC = false;
             o.chkPlayInCall = false;
             o.chkSayInCommingCall = false;
         }},
        {"Specific events",
         [](ContactRecord& r) {
             r.EventsMode = QStringLiteral("3");
             r.ViewCallerDetails = QStringLiteral("0");
             r.CallDisplayStyle = QStringLiteral("0");
             r.ViewLineControl = QStringLiteral("0");
             r.PlaySound = QStringLiteral("1");
             r.SoundFile = QStringLiteral("bell.wav");
             r.SayText = QStringLiteral("0");
             // The padding around the text is trimmed, as the expected value shows.
             r.TextToSay = QStringLiteral("  <CALLER_NAME> calls  ");
         },
         [](CallOptions& o) {
             o.chkICViewCD = false;
             o.cmbCallDisplayStyleIncomming = 0;
             o.chkViewLineControl_IC = false;
             o.chkPlayInCall = true;
             o.CmbPlayWhenCall = QStringLiteral("bell.wav");
             o.chkSayInCommingCall = false;
             o.IC_txtTTS = QStringLiteral("<CALLER_NAME> calls");
         }},
        {"No forwarding stops the mail only", [](ContactRecord& r) { r.ActionsMode = QStringLiteral("2"); },
         [](CallOptions& o) { o.chkSendToMail = false; }},
        {"Specific forwarding",
         [](ContactRecord& r) {
             r.ActionsMode = QStringLiteral("3");
             r.SendToMail = QStringLiteral("0");
             r.MailAction = QStringLiteral("1");
             r.MailTo = QStringLiteral("ann@example.org");
             r.NoticeApp = QStringLiteral("0");
             r.AppAction = QStringLiteral("2");
             r.AppPath = QStringLiteral("/usr/bin/true");
         },
         [](CallOptions& o) {
             o.chkSendToMail = false;
             o.cmbActMail = 1;
             o.txtMailTo = QStringLiteral("ann@example.org");
             o.chkApp = false;
             o.cmbActApp = 2;
             o.txtAppTo = QStringLiteral("/usr/bin/true");
         }},
        {"Specific forwarding with zero-filled choices",
         [](ContactRecord& r) {
             r.ActionsMode = QStringLiteral("3");
             r.SendToMail = QStringLiteral("1");
             // Fields holding a single NUL character leave the mail action, the app action and the
             // app flag as they were, while the empty MailTo and AppPath clear both targets.
             r.MailAction = QString(QChar(0));
             r.AppAction = QString(QChar(0));
             r.NoticeApp = QString(QChar(0));
             r.MailTo = QString();
             r.AppPath = QString();
         },
         [](CallOptions& o) {
             o.chkSendToMail = true;
             o.txtMailTo.clear();
             o.txtAppTo.clear();
         }},
    };
    for (const auto& c : cases) {
        ContactRecord rec = contactRecord(QStringLiteral("C"), QStringLiteral("C"), QStringLiteral("1"));
        // Events as the defaults re-read the settings; keep them equal to defaults() here.
        rec.EventsMode = QStringLiteral("9");
        // The case's change is applied after EventsMode is set to "9", so the events cases replace
        // it.
        c.contact(rec);
        CallOptions options = defaults();
        mdlContacts::SetContactOptions(options, rec, settings_);
        CallOptions expected = defaults();
        c.expected(expected);
        EXPECT_EQ(options, expected) << c.name;
    }
}

TEST_F(ContactOverridesTest, DefaultEventsAreReadAgainFromTheSettings) {
    // Writes each kind of stored value. "1" and "2" both read as true, text that does not convert
    // is ignored, and a deleted value reads as 0.
    setEventSetting(QStringLiteral("chkPlayInCall"), QStringLiteral("1"));
    setEventSetting(QStringLiteral("CmbPlayWhenCall"), QStringLiteral("chime.wav"));
    setEventSetting(QStringLiteral("chkViewLineControl_IC"), QStringLiteral("2"));
    setEventSetting(QStringLiteral("chkICViewCD"), QStringLiteral("not a number"));
    RegistryRoutines events = settings_;
    events.Subkey = QStringLiteral("Events\\TabInCommingCall");
    // DeleteValue reports success as 0.
    ASSERT_EQ(events.DeleteValue(QStringLiteral("cmbCallDisplayStyleIncomming")), 0);

    ContactRecord rec = contactRecord(QStringLiteral("C"), QStringLiteral("C"), QStringLiteral("1"));
    CallOptions options = defaults();
    // This starts false, unlike defaults(), so the test can tell whether the unconvertible text
    // left the option alone or set it.
    options.chkICViewCD = false;
    mdlContacts::SetContactOptions(options, rec, settings_);

    CallOptions expected = defaults();
    expected.chkPlayInCall = true;
    expected.CmbPlayWhenCall = QStringLiteral("chime.wav");
    expected.chkViewLineControl_IC = true;
    expected.chkICViewCD = false;              // text that does not convert leaves the option
    expected.cmbCallDisplayStyleIncomming = 0; // a missing value reads as 0
    // These two expected values are not written by this test, so they come from the store opened
    // in SetUp.
    expected.chkSayInCommingCall = false;
    expected.IC_txtTTS = QStringLiteral("Incoming call from <CALLER_NAME> <CALLER_NUMBER>");
    EXPECT_EQ(options, expected);
}

TEST_F(ContactOverridesTest, GetContactNameNeedsNameAndNumber) {
    // The first and last records are equal in caller name and number, and the long caller name is
    // cut to 32 when it is stored.
    writeContacts({
        contactRecord(QStringLiteral("Blank"), QString(), QString()),
        contactRecord(QStringLiteral("Ann"), QStringLiteral("Ann Lee"), QStringLiteral("100")),
        contactRecord(QStringLiteral("Long"), QString(40, QLatin1Char('L')), QStringLiteral("200")),
        contactRecord(QStringLiteral("Ann again"), QStringLiteral("Ann Lee"), QStringLiteral("100")),
    });
    struct Case {
        const char* name;
        QString callerName;
        QString number;
        QString expected;
    } cases[] = {
        {"Both match, and the first such contact wins", QStringLiteral("Ann Lee"), QStringLiteral("100"),
         QStringLiteral("Ann")},
        {"Other caller name", QStringLiteral("Ann"), QStringLiteral("100"), QString()},
        {"Case counts", QStringLiteral("ann lee"), QStringLiteral("100"), QString()},
        {"Empty name and number never match a blank contact", QString(), QString(), QString()},
        {"A record's name is cut to 32 and never equals a longer one", QString(32, QLatin1Char('L')),
         QStringLiteral("200"), QString()},
    };
    // The page of recent calls looks all its rows up in one snapshot.
    const auto snapshot = mdlContacts::ContactNames::load();
    // GetContactName reads the file for each call, while the snapshot was loaded once; every case
    // must agree between the two.
    for (const auto& c : cases) {
        EXPECT_EQ(mdlContacts::GetContactName(c.callerName, c.number), c.expected) << c.name;
        EXPECT_EQ(snapshot.name(c.callerName, c.number), c.expected) << c.name;
    }
}

} // namespace
