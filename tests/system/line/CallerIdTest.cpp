/*
 * Drives the line engine with the line simulator and checks what a caller ID produces: the message
 * on the caller-ID channel, the system and calls journal lines, and, for known contacts, which
 * ring is answered and whether the call is dropped. Each test writes settings or contacts, starts
 * the engine with startReady, runs one or more simulated calls and waits for the channel message.
 * The messages have nine fields: an index, the delivered name, the number, the contact name, the
 * picture file, then four fields that event settings or contact values change.
 */
#include "LineSystem.h"

#include "common/ChannelMessage.h"
#include "tests/support/Programs.h"

#include <QFile>

using namespace std::chrono_literals;

namespace zolt::test {
namespace {

// Settings subkeys written with setSetting before the engine starts.
const QString kEvents = QStringLiteral("Events\\TabInCommingCall");
const QString kPhoneAccess = QStringLiteral("RemoteAccess\\TabPhoneAccess");

using CallerId = LineSystemTest;

// With the line-control view on and display style 0, one ring gives exactly one announcement
// carrying the name and number, plus one line in each journal.
TEST_F(CallerId, AnnouncesTheCallerWithTheEventSettings) {
    setSetting(kEvents, QStringLiteral("chkViewLineControl_IC"), QStringLiteral("1"));
    setSetting(kEvents, QStringLiteral("cmbCallDisplayStyleIncomming"), QStringLiteral("0"));
    startReady();
    auto caller =
        linesim({"call", "--from", "5551234", "--name", "Alice Smith", "--rings", "1", "--ring-ms", "400"});
    ASSERT_TRUE(waitFor(kChannelCallerId,
                        msg({"Tapi_CID", "0", "Alice Smith", "5551234", "", "", "True", "0", "True"})))
        << texts(kChannelCallerId).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(caller->waitExit(), 0);
    EXPECT_TRUE(sysJournal().contains(" : ->Tapi_CallerID:(Index:0):Alice Smith:5551234,Contact()(0)"));
    EXPECT_TRUE(callsJournal().contains(" : Caller Name : Alice Smith     Caller Number : 5551234\r\n"));
    EXPECT_EQ(texts(kChannelCallerId).size(), 1);
}

// The caller texts contain CR/LF and a lone LF, and each line break becomes one space.
// "555\r\n1234" arrives as "555 1234". The message still splits into nine fields, and the seventh
// field keeps its own value instead of the injected "True".
TEST_F(CallerId, CallerTextsCannotShiftTheFields) {
    startReady();
    auto caller = linesim(
        {"call", "--from", "555\r\n1234", "--name", "Eve\r\nTrue\nX", "--rings", "1", "--ring-ms", "400"});
    ASSERT_TRUE(waitUntil([&] { return !texts(kChannelCallerId).isEmpty(); }));
    const QStringList parts = splitMessage(kChannelCallerId, texts(kChannelCallerId).value(0));
    ASSERT_EQ(parts.size(), 9) << texts(kChannelCallerId).value(0).toStdString();
    EXPECT_EQ(parts[2], QStringLiteral("Eve True X"));
    EXPECT_EQ(parts[3], QStringLiteral("555 1234"));
    EXPECT_EQ(parts[6], QStringLiteral("True"));
    caller->waitExit();
}

// An empty number and no name travel as empty fields. With no event settings written, the trailing
// fields differ from the first test's.
TEST_F(CallerId, EmptyNameAndNumberTravelEmpty) {
    startReady();
    auto caller = linesim({"call", "--from", "", "--rings", "1", "--ring-ms", "400"});
    ASSERT_TRUE(waitFor(kChannelCallerId, msg({"Tapi_CID", "0", "", "", "", "", "True", "1", "False"})));
    EXPECT_EQ(caller->waitExit(), 0);
    EXPECT_TRUE(sysJournal().contains(" : ->Tapi_CallerID:(Index:0)::,Contact()(0)"));
}

// Two contacts. The first sets its own display values. The second has events mode 2 and a stored
// number with blanks around it. Three calls in turn show that a matched contact's name and picture
// enter the message, that stored numbers are trimmed before matching, and that a delivered number
// is not trimmed.
TEST_F(CallerId, MatchedContactNamesTheCallerAndSetsTheDisplay) {
    ContactRecord own = lineContact(QStringLiteral("Bob"), QStringLiteral("5550001"), QStringLiteral("1"));
    own.PicFileName = QStringLiteral("bob.jpg");
    own.EventsMode = QStringLiteral("3");
    own.ViewCallerDetails = QStringLiteral("0");
    own.CallDisplayStyle = QStringLiteral("0");
    own.ViewLineControl = QStringLiteral("1");
    ContactRecord nothing =
        lineContact(QStringLiteral("Carol"), QStringLiteral(" 5550002 "), QStringLiteral("1"));
    nothing.EventsMode = QStringLiteral("2");
    writeContacts({own, nothing});
    setSetting(kEvents, QStringLiteral("chkViewLineControl_IC"), QStringLiteral("1"));
    startReady();

    auto first =
        linesim({"call", "--from", "5550001", "--name", "B. Jones", "--rings", "1", "--ring-ms", "400"});
    // The delivered caller name stays in field 2, and the contact's name goes into field 4.
    ASSERT_TRUE(waitFor(kChannelCallerId, msg({"Tapi_CID", "0", "B. Jones", "5550001", "Bob", "bob.jpg",
                                               "False", "0", "True"})))
        << texts(kChannelCallerId).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(first->waitExit(), 0);
    EXPECT_TRUE(sysJournal().contains(":B. Jones:5550001,Contact(Bob)(0)"));

    // The stored number is trimmed; the display style stays with "nothing".
    auto second = linesim({"call", "--from", "5550002", "--rings", "1", "--ring-ms", "400"});
    ASSERT_TRUE(
        waitFor(kChannelCallerId, msg({"Tapi_CID", "0", "", "5550002", "Carol", "", "False", "1", "False"})))
        << texts(kChannelCallerId).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(second->waitExit(), 0);

    // A delivered number with blanks around it matches nobody; the defaults are back.
    auto third = linesim({"call", "--from", " 5550001", "--rings", "1", "--ring-ms", "400"});
    ASSERT_TRUE(
        waitFor(kChannelCallerId, msg({"Tapi_CID", "0", "", " 5550001", "", "", "True", "1", "True"})))
        << texts(kChannelCallerId).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(third->waitExit(), 0);
}

// One row: the contact's answering mode, the general settings, the contact's own machine and ring
// values, the ring expected to answer (0 for none), and whether the call is dropped right after
// the answer.
struct ModeCase {
    const char* name;
    const char* answeringMode;
    const char* machine; // chkRunAnsIfNotAnswered of the settings
    const char* rings;   // txtNumOfRing of the settings
    const char* contactMachine;
    const char* contactRings;
    int answeredAt; // 0: never
    bool dropped;
};

// Makes gtest print the case name in failure messages.
void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << c.name;
}

class ContactModes : public LineSystemTest, public testing::WithParamInterface<ModeCase> {};

TEST_P(ContactModes, DecideTheAnswer) {
    const ModeCase& c = GetParam();
    ContactRecord rec =
        lineContact(QStringLiteral("Dan"), QStringLiteral("5550003"), QString::fromLatin1(c.answeringMode));
    rec.RunAnsweringMachine = QString::fromLatin1(c.contactMachine);
    rec.NumOfRings = QString::fromLatin1(c.contactRings);
    rec.Greeting = QStringLiteral("Dan");
    writeContacts({rec});
    // The contact's greeting exists, so an answered call is not dropped for want of it.
    ASSERT_TRUE(QFile::copy(home.file(QStringLiteral("Greets/Default.wav")),
                            home.file(QStringLiteral("Greets/Dan.wav"))));
    setAnswering(QStringLiteral("chkRunAnsIfNotAnswered"), QString::fromLatin1(c.machine));
    setAnswering(QStringLiteral("txtNumOfRing"), QString::fromLatin1(c.rings));
    startReady();

    // Six rings half a second apart, with a hangup two seconds after an answer, leave room for an
    // answer at any ring the table expects.
    auto caller =
        linesim({"call", "--from", "5550003", "--rings", "6", "--ring-ms", "500", "--hangup-ms", "2000"});
    ASSERT_EQ(caller->waitExit(), 0) << caller->errors().toStdString();
    EXPECT_EQ(answeredAtRing(*caller), c.answeredAt) << caller->lines().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(caller->has(QStringLiteral("DROPPED")), c.dropped);
    if (c.dropped) {
        // Dropped by the connect at once, long before the caller would hang up.
        const QStringList lines = caller->lines();
        EXPECT_EQ(lines.indexOf(QStringLiteral("DROPPED")), lines.indexOf(QStringLiteral("ANSWERED")) + 1);
        // No Tapi.LineAnswer( entry is journalled for a dropped call.
        EXPECT_FALSE(sysJournal().contains("Tapi.LineAnswer("));
    }
    // Whatever the mode, the caller is announced with the contact's name and the same trailing
    // fields.
    EXPECT_TRUE(
        waitFor(kChannelCallerId, msg({"Tapi_CID", "0", "", "5550003", "Dan", "", "True", "1", "False"})))
        << texts(kChannelCallerId).join(QLatin1Char('|')).toStdString() << sysJournal().constData();
}

// Traced cases. specific_rings: mode 4 takes the contact's machine on and 3 rings over the
// settings' machine off and 1 ring, so ring 3 answers. specific_machine_off: the contact's machine
// off wins over the settings' machine on, so nothing answers. With mode 2 and the machine off, the
// call is neither answered nor dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContactModes,
    testing::Values(ModeCase{"as_default", "1", "1", "2", "0", "0", 2, false},
                    ModeCase{"drop_after_the_third_ring", "2", "1", "5", "0", "0", 4, true},
                    ModeCase{"ignore_wins_over_drop_with_the_machine_off", "2", "0", "5", "0", "0", 0, false},
                    ModeCase{"do_not_answer", "3", "1", "2", "0", "0", 0, false},
                    ModeCase{"specific_rings", "4", "0", "1", "1", "3", 3, false},
                    ModeCase{"specific_machine_off", "4", "1", "2", "0", "2", 0, false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The access number is answered at ring 2 even with the answering machine off, and it is
// journalled as an admin answer. Another number is not answered. Both callers are announced and
// journalled.
TEST_F(CallerId, AccessNumberIsAnsweredAtTheNextRingAndAnnouncedLikeAnyCaller) {
    setAnswering(QStringLiteral("chkRunAnsIfNotAnswered"), QStringLiteral("0"));
    setSetting(kPhoneAccess, QStringLiteral("chkAllowRemoteAccess"), QStringLiteral("1"));
    setSetting(kPhoneAccess, QStringLiteral("chkAllowCallerNameNumAccess"), QStringLiteral("1"));
    setSetting(kPhoneAccess, QStringLiteral("txtAccessCallerNumber"), QStringLiteral("5550000"));
    startReady();

    auto owner =
        linesim({"call", "--from", "5550000", "--rings", "5", "--ring-ms", "500", "--hangup-ms", "300"});
    ASSERT_EQ(owner->waitExit(), 0);
    // The caller ID follows the first ring; the next ring answers.
    EXPECT_EQ(answeredAtRing(*owner), 2);
    EXPECT_TRUE(sysJournal().contains(" : ->Tapi_Ring(0) Admin Answering(0)"));

    auto other = linesim({"call", "--from", "5550009", "--rings", "3", "--ring-ms", "400"});
    ASSERT_EQ(other->waitExit(), 0);
    EXPECT_EQ(answeredAtRing(*other), 0);

    // Both callers reach the desktop and the journals.
    ASSERT_TRUE(waitUntil([&] { return texts(kChannelCallerId).size() == 2; }));
    const QStringList announced = texts(kChannelCallerId);
    // startsWith checks only the first five fields; the trailing fields are left unchecked here.
    EXPECT_TRUE(announced[0].startsWith(msg({"Tapi_CID", "0", "", "5550000", ""})));
    EXPECT_TRUE(announced[1].startsWith(msg({"Tapi_CID", "0", "", "5550009", ""})));
    EXPECT_TRUE(sysJournal().contains("Tapi_CallerID:(Index:0)::5550000,Contact()"));
    // Polled, because the mailbox's calls-journal line may be written after the owner's call has
    // exited.
    EXPECT_TRUE(waitUntil([&] { return callsJournal().contains("Voice mailbox opened by caller number"); }));
    EXPECT_TRUE(callsJournal().contains("Caller Name :      Caller Number : 5550009"));
}

} // namespace
} // namespace zolt::test
