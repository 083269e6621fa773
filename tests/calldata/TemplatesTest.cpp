/*
 * Checks how call and count templates are filled with text. FillCallTemplate replaces
 * angle-bracket placeholders with a call's fields, words derived from them and mailbox key digits;
 * FillCountsTemplate fills only the count placeholders; SpaceDigits spells a number one character
 * at a time. Each table case starts from the same voice-message call and may change it before
 * filling. The expected strings fix the rules: placeholders match only in upper case, values are
 * not trimmed, and text inserted for one placeholder is still filled by placeholders handled after
 * it but not by those handled before.
 */
#include "calldata/CallTemplates.h"

#include <QString>

#include <gtest/gtest.h>

using namespace zolt;
using calldata::CallInfo;

namespace {

// Baseline call shared by every case. Call type "2" reads as "Voice Message", number "123" spells
// as "1 2 3 ", the date gives "Sunday, December 13, 2026" and the time gives "03:45 PM". ReadFlag
// keeps its default, which the cases expect to read "unread".
CallInfo voiceMessage() {
    CallInfo info;
    info.CallerName = QStringLiteral("John");
    info.CallerNumber = QStringLiteral("123");
    info.CallDate = QStringLiteral("12/13/2026");
    info.CallTime = QStringLiteral("3:45:10 PM");
    info.MessagePath = QStringLiteral("John_123_12-13-2026_3-45-10 PM.wav");
    info.Length = QStringLiteral("0:00:15");
    info.Contact = QStringLiteral("Johnny");
    info.CallType = QStringLiteral("2");
    return info;
}

TEST(TemplatesTest, FillCallTemplate) {
    // Each key gets a different digit so the order of the output shows the mapping: PLAY 4, PREV
    // 3, EXIT 6 (RCCloseRC), NEXT 2, FIRST 1 and DELETE 5 give "436215".
    calldata::MailboxKeys keys;
    keys.RCFirstDigit = QStringLiteral("1");
    keys.RCNextDigit = QStringLiteral("2");
    keys.RCPrevDigit = QStringLiteral("3");
    keys.RCPlay = QStringLiteral("4");
    keys.RCDelete = QStringLiteral("5");
    keys.RCCloseRC = QStringLiteral("6");

    // The cases show that a caller-ID word is kept only in capitals, while the same words in small
    // letters are spelled letter by letter. An unknown or empty call type gives nothing, ReadFlag
    // 1 gives "read" and any other value gives "unread", and call type 3 counts as a voice
    // message. A date or time that cannot be read is inserted as it stands.
    struct Case {
        const char* name;
        QString text;
        // An empty function leaves the baseline call unchanged, so a case with no change tests the
        // defaults.
        std::function<void(CallInfo&)> change;
        QString expected;
    } cases[] = {
        {"Call type, name and spelled number",
         QStringLiteral("<CALL_TYPE> from <CALLER_NAME> - <CALLER_NUMBER>"),
         {},
         QStringLiteral("Voice Message from John - 1 2 3 ")},
        {"Caller-ID word stays", QStringLiteral("<CALLER_NUMBER>"),
         [](CallInfo& i) { i.CallerNumber = QStringLiteral("BLOCKED CALL"); },
         QStringLiteral("BLOCKED CALL")},
        {"Same words in small letters are spelled", QStringLiteral("<CALLER_NUMBER>"),
         [](CallInfo& i) { i.CallerNumber = QStringLiteral("blocked call"); },
         QStringLiteral("b l o c k e d   c a l l ")},
        {"Every caller-ID word", QStringLiteral("<CALLER_NUMBER>|"),
         [](CallInfo& i) { i.CallerNumber = QStringLiteral("CALLERID UNAVAILABLE"); },
         QStringLiteral("CALLERID UNAVAILABLE|")},
        {"Number in every use",
         QStringLiteral("<CALLER_NUMBER>/<CALLER_NUMBER>"),
         {},
         QStringLiteral("1 2 3 /1 2 3 ")},
        {"Mark vanishes, following characters stay", QStringLiteral("<MARK>xy"), {}, QStringLiteral("xy")},
        {"A name that is its own placeholder is inserted once", QStringLiteral("<CALLER_NAME>"),
         [](CallInfo& i) { i.CallerName = QStringLiteral("<CALLER_NAME>"); },
         QStringLiteral("<CALLER_NAME>")},
        {"A later placeholder inside an inserted value is filled", QStringLiteral("Hi <CALLER_NAME>"),
         [](CallInfo& i) { i.CallerName = QStringLiteral("<CONTACT>!"); }, QStringLiteral("Hi Johnny!")},
        {"An earlier placeholder inside an inserted value stays", QStringLiteral("<CONTACT>"),
         [](CallInfo& i) { i.Contact = QStringLiteral("<CALLER_NAME>"); }, QStringLiteral("<CALLER_NAME>")},
        {"Unknown call type", QStringLiteral("[<CALL_TYPE>]"),
         [](CallInfo& i) { i.CallType = QStringLiteral("7"); }, QStringLiteral("[]")},
        {"Empty call type", QStringLiteral("[<CALL_TYPE>]"), [](CallInfo& i) { i.CallType.clear(); },
         QStringLiteral("[]")},
        {"Call types", QStringLiteral("<CALL_TYPE>"), [](CallInfo& i) { i.CallType = QStringLiteral("4"); },
         QStringLiteral("Outgoing Recorded Call")},
        {"Read flag 1", QStringLiteral("<READ>"), [](CallInfo& i) { i.ReadFlag = 1; },
         QStringLiteral("read")},
        {"Read flag 0", QStringLiteral("<READ>"), {}, QStringLiteral("unread")},
        {"Read flag 2", QStringLiteral("<READ>"), [](CallInfo& i) { i.ReadFlag = 2; },
         QStringLiteral("unread")},
        {"Recorded call is a voice message", QStringLiteral("<MESSAGEORCALL>"),
         [](CallInfo& i) { i.CallType = QStringLiteral("3"); }, QStringLiteral("voice message")},
        {"Plain call", QStringLiteral("<MESSAGEORCALL>"),
         [](CallInfo& i) { i.CallType = QStringLiteral("0"); }, QStringLiteral("call")},
        {"Long date", QStringLiteral("<DATE>"), {}, QStringLiteral("Sunday, December 13, 2026")},
        {"Date that does not read", QStringLiteral("<DATE>"),
         [](CallInfo& i) { i.CallDate = QStringLiteral("soon"); }, QStringLiteral("soon")},
        {"Time with two-digit hours", QStringLiteral("<TIME>"), {}, QStringLiteral("03:45 PM")},
        {"Time after midnight", QStringLiteral("<TIME>"),
         [](CallInfo& i) { i.CallTime = QStringLiteral("12:05:00 AM"); }, QStringLiteral("12:05 AM")},
        {"Time that does not read", QStringLiteral("<TIME>"),
         [](CallInfo& i) { i.CallTime = QStringLiteral("x"); }, QStringLiteral("x")},
        {"Path and length",
         QStringLiteral("<MESSAGE_PATH> (<LENGTH>)"),
         {},
         QStringLiteral("John_123_12-13-2026_3-45-10 PM.wav (0:00:15)")},
        {"Mailbox keys",
         QStringLiteral("<PLAY><PREV><EXIT><NEXT><FIRST><DELETE>"),
         {},
         QStringLiteral("436215")},
        {"Case counts", QStringLiteral("<caller_name>"), {}, QStringLiteral("<caller_name>")},
        {"Count placeholders stay", QStringLiteral("<NUM_CALLS>"), {}, QStringLiteral("<NUM_CALLS>")},
        {"Values are not trimmed", QStringLiteral("[<CALLER_NAME>]"),
         [](CallInfo& i) { i.CallerName = QStringLiteral(" J "); }, QStringLiteral("[ J ]")},
        {"Empty template", QString(), {}, QString()},
    };
    for (const auto& c : cases) {
        // A fresh copy for every case, so one case's change never reaches the next.
        CallInfo info = voiceMessage();
        if (c.change)
            c.change(info);
        // The case name is printed with a failure, because the loop has no other marker of which
        // row failed.
        EXPECT_EQ(calldata::FillCallTemplate(c.text, info, keys), c.expected) << c.name;
    }
}

// Plain inserts the caller number exactly as given, while Spoken puts a blank after every
// character, so "+44 20" becomes "+ 4 4   2 0 ". In both forms a caller-ID word is left alone. No
// mailbox keys are passed because the text uses none.
TEST(TemplatesTest, APlainNumberForMailsAndPrograms) {
    struct Case {
        const char* name;
        QString number;
        QString spoken;
    } cases[] = {
        {"digits", QStringLiteral("5551234"), QStringLiteral("5 5 5 1 2 3 4 ")},
        {"international form", QStringLiteral("+44 20 7946"), QStringLiteral("+ 4 4   2 0   7 9 4 6 ")},
        {"caller-ID word", QStringLiteral("OUT OF AREA"), QStringLiteral("OUT OF AREA")},
    };
    // The trailing name placeholder shows that the number form changes only the number.
    const QString text = QStringLiteral("Caller Number : <CALLER_NUMBER>|<CALLER_NAME>");
    for (const auto& c : cases) {
        CallInfo info = voiceMessage();
        info.CallerNumber = c.number;
        EXPECT_EQ(calldata::FillCallTemplate(text, info, {}, calldata::NumberForm::Plain),
                  QStringLiteral("Caller Number : ") + c.number + QStringLiteral("|John"))
            << c.name;
        EXPECT_EQ(calldata::FillCallTemplate(text, info, {}, calldata::NumberForm::Spoken),
                  QStringLiteral("Caller Number : ") + c.spoken + QStringLiteral("|John"))
            << c.name;
    }
}

// Each count is inserted as a decimal number. <CALLER_NAME> is left unfilled, so counts and call
// fields need separate calls.
TEST(TemplatesTest, FillCountsTemplate) {
    calldata::MailboxCounts counts;
    counts.NumOfCalls = 12;
    counts.NumOfMessages = 3;
    counts.NumOfNewMessages = 1;
    counts.NumOfNewCalls = 0;
    EXPECT_EQ(
        calldata::FillCountsTemplate(
            QStringLiteral("<NUM_CALLS> calls Listed, <NUM_MSG> messages Listed, <NUM_NEW_MSG> new messages, "
                           "<NUM_NEW_CALLS> new calls. <CALLER_NAME>"),
            counts),
        QStringLiteral("12 calls Listed, 3 messages Listed, 1 new messages, 0 new calls. <CALLER_NAME>"));
}

TEST(TemplatesTest, SpaceDigits) {
    // A blank follows every character, including the last one.
    EXPECT_EQ(calldata::SpaceDigits(QStringLiteral("123")), QStringLiteral("1 2 3 "));
    EXPECT_EQ(calldata::SpaceDigits(QString()), QString());
    // The emoji is a surrogate pair in UTF-16 and stays whole, with the blank after the pair and
    // not between its halves.
    EXPECT_EQ(calldata::SpaceDigits(QString::fromUtf8("9😀")), QString::fromUtf8("9 😀 "));
}

} // namespace
