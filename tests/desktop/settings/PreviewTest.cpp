/*
 * Checks the text-to-speech preview fills. FillCallTemplate replaces call placeholders in a
 * template with values from a call, usually SampleCall. FillCountsTemplate replaces only the count
 * placeholders. The Preview fixture fixes the clock so the date and time placeholders give a known
 * text. Key placeholders take the digits stored under kDigits, written per test with set(), or the
 * digits in an open access phone dialog while one exists.
 */
#include "common/Clock.h"
#include "desktop/foundation/mdlPhoeTTS.h"
#include "desktop/settings/frmAccessPhoneProp.h"
#include "tests/desktop/settings/AnsweringFixture.h"
#include "tests/desktop/support/Controls.h"

#include <QLineEdit>

using namespace zolt;
using namespace zolt::desktop;
using namespace zolt::desktop::test;

namespace {

// Settings key for the voice-menu digit boxes, each value named after its box's object name.
const QString kDigits = QStringLiteral("Access\\Phone\\Digits");

class Preview : public AnsweringFixture {
protected:
    void SetUp() override {
        AnsweringFixture::SetUp();
        // The date and time case expects text built from exactly this moment; 22:15:30 shows as
        // 10:15 PM.
        setClockForTesting([] { return QDateTime(QDate(2026, 12, 13), QTime(22, 15, 30)); });
    }
    void TearDown() override {
        // An empty function gives back the real clock, before the base fixture tears down.
        setClockForTesting({});
        AnsweringFixture::TearDown();
    }
};

struct PreviewCase {
    const char* name;
    QString text;
    QString expected;
};

// Only the first-message key becomes 7 and the delete key becomes empty; the other keys keep the
// fixture's stored digits, which are 2, 3, 4 and 6 for NEXT, PREV, PLAY and EXIT.
TEST_F(Preview, CallTemplatesWithTheSampleCall) {
    set(kDigits, QStringLiteral("cmbFirstMessageDigit"), QStringLiteral("7"));
    set(kDigits, QStringLiteral("cmbDelRCDigit"), QStringLiteral(""));
    // With those keys "<FIRST><NEXT><PREV><PLAY><EXIT>" gives 7, 2, 3, 4, 6, so "72346", and the
    // empty DELETE lets "press" and "now" meet. Placeholders match only in exact upper case with
    // no inner blanks. MARK and NUM_CALLS are left as written by this fill.
    const PreviewCase cases[] = {
        {"no placeholders", "Hello there, <not one>", "Hello there, <not one>"},
        {"call fields", "<CALL_TYPE>|<READ>|<MESSAGEORCALL>|<LENGTH>|<CONTACT>",
         "Voice Message|unread|voice message|00:03:25|Contact"},
        {"caller", "<CALLER_NAME> at <CALLER_NUMBER>", "Sample Caller Name at Sample Caller Number"},
        {"date and time", "<DATE> <TIME>", "Sunday, December 13, 2026 10:15 PM"},
        {"the path is the installation", "<MESSAGE_PATH>", "@"},
        {"case and blanks count", "<caller_name> < READ> <Read>", "<caller_name> < READ> <Read>"},
        {"three times", "<LENGTH>,<LENGTH>,<LENGTH>", "00:03:25,00:03:25,00:03:25"},
        {"keys as stored", "<FIRST><NEXT><PREV><PLAY><EXIT>", "72346"},
        {"an empty key box joins its neighbours", "press<DELETE>now", "pressnow"},
        {"mark stays", "<MARK> it", "<MARK> it"},
        {"counts stay", "<NUM_CALLS>", "<NUM_CALLS>"},
    };
    for (const PreviewCase& c : cases) {
        SCOPED_TRACE(c.name);
        QString expected = c.expected;
        // MESSAGE_PATH resolves to the installation folder, which differs per run, so "@" in an
        // expected text is swapped for install_.path() before comparing.
        expected.replace(QStringLiteral("@"), install_.path());
        EXPECT_EQ(mdlPhoeTTS::FillCallTemplate(c.text, mdlPhoeTTS::SampleCall()), expected);
    }
}

TEST_F(Preview, PlaceholdersAreReplacedInTheirFixedOrder) {
    // Placeholders are filled one after another in a fixed order over the whole text. Text brought
    // in by an earlier placeholder is filled by later ones, but never by earlier ones.
    calldata::CallInfo call = mdlPhoeTTS::SampleCall();
    // The number comes first: a number holding "<CALLER_NAME>" gets the name.
    call.CallerNumber = QStringLiteral("#<CALLER_NAME>#");
    // The name comes second: a name holding "<CALLER_NUMBER>" keeps it.
    call.CallerName = QStringLiteral("<CALLER_NUMBER> and <LENGTH>");
    // "<CALLER_NUMBER>" becomes "#<CALLER_NAME>#". The name step then inserts "<CALLER_NUMBER> and
    // <LENGTH>", the number step is already done, and LENGTH later gives 00:03:25.
    EXPECT_EQ(mdlPhoeTTS::FillCallTemplate(QStringLiteral("<CALLER_NUMBER>"), call),
              QStringLiteral("#<CALLER_NUMBER> and 00:03:25#"));
    EXPECT_EQ(mdlPhoeTTS::FillCallTemplate(QStringLiteral("<CALLER_NAME>"), call),
              QStringLiteral("<CALLER_NUMBER> and 00:03:25"));
    // A contact holding a key placeholder gets the key.
    call.Contact = QStringLiteral("<NEXT>");
    // The contact is filled before the keys, so its "<NEXT>" becomes the stored next key, 2.
    EXPECT_EQ(mdlPhoeTTS::FillCallTemplate(QStringLiteral("<CONTACT>"), call), QStringLiteral("2"));
}

TEST_F(Preview, CallTypeAndReadWords) {
    // Call types 0 to 4 each have a word, and read flag 0 or 1 gives unread or read. Types 2, 3
    // and 4 count as "voice message" and the others as "call". Unknown type 9 gives an empty word,
    // which leaves the leading blank.
    const struct {
        const char* type;
        qint16 read;
        QString expected;
    } cases[] = {
        {"0", 0, "In Coming Call unread call"},
        {"1", 1, "Out Going Call read call"},
        {"2", 0, "Voice Message unread voice message"},
        {"3", 1, "In Coming Recorded Call read voice message"},
        {"4", 0, "Out Going Recorded Call unread voice message"},
        {"9", 0, " unread call"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        calldata::CallInfo call = mdlPhoeTTS::SampleCall();
        call.CallType = QString::fromLatin1(c.type);
        call.ReadFlag = c.read;
        EXPECT_EQ(mdlPhoeTTS::FillCallTemplate(QStringLiteral("<CALL_TYPE> <READ> <MESSAGEORCALL>"), call),
                  c.expected);
    }
}

TEST_F(Preview, CountsBecomeTheWordNumber) {
    // Each count placeholder in the default welcome text becomes the word "Number".
    EXPECT_EQ(mdlPhoeTTS::FillCountsTemplate(frmAccessPhoneProp::kDefaultWelcome),
              QStringLiteral(
                  "Number calls Listed, Number messages Listed, Number new messages, Number new calls."));
    // Only the exact upper-case NUM_CALLS is replaced, so two adjacent ones give "NumberNumber".
    // Key placeholders and the lower-case form stay as written.
    EXPECT_EQ(mdlPhoeTTS::FillCountsTemplate(QStringLiteral("<FIRST> <num_calls> <NUM_CALLS><NUM_CALLS>")),
              QStringLiteral("<FIRST> <num_calls> NumberNumber"));
}

TEST_F(Preview, KeysComeFromTheOpenVoiceMenuWhileItIsLoaded) {
    const QString keys = QStringLiteral("<FIRST><NEXT><PREV><PLAY><DELETE><EXIT>");
    // With no dialog open, the stored keys give 1 to 6 in this order.
    EXPECT_EQ(mdlPhoeTTS::FillCallTemplate(keys, mdlPhoeTTS::SampleCall()), QStringLiteral("123456"));
    {
        // While this dialog exists, its unsaved digit boxes are what the fill reads.
        frmAccessPhoneProp dlg;
        control<QLineEdit>(dlg, "cmbNextMessageDigit")->setText(QStringLiteral("9"));
        control<QLineEdit>(dlg, "cmbCloseRCDigit")->clear();
        // NEXT is now 9 and EXIT is empty: 1, 9, 3, 4, 5 gives "19345".
        EXPECT_EQ(mdlPhoeTTS::FillCallTemplate(keys, mdlPhoeTTS::SampleCall()), QStringLiteral("19345"));
        // Cancelled: the edits are gone, the stored keys count again.
        dlg.cmdCancel_Click();
        EXPECT_EQ(mdlPhoeTTS::FillCallTemplate(keys, mdlPhoeTTS::SampleCall()), QStringLiteral("123456"));
    }
    set(kDigits, QStringLiteral("cmbPlayMessageDigit"), QStringLiteral("0"));
    // Once the dialog is gone, a stored PLAY of 0 counts: "123056".
    EXPECT_EQ(mdlPhoeTTS::FillCallTemplate(keys, mdlPhoeTTS::SampleCall()), QStringLiteral("123056"));
}

} // namespace
