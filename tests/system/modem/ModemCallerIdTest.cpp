/*
 * Checks modem caller ID from end to end, with the service reading a modem port. The first test
 * uses the simulated line's own modem in both output layouts. It expects the desktop message, both
 * journals and the logged record for one known contact. The second test puts a PtyModem in the
 * port and feeds it one call per case. After each case it hangs the line up, so the modem returns
 * to its port before the next case.
 */
#include "ModemSystem.h"

#include "common/ChannelMessage.h"
#include "tests/support/Programs.h"

using namespace std::chrono_literals;

namespace zolt::test {
namespace {

const QString kEvents = QStringLiteral("Events\\TabInCommingCall");
// Journal entry written each time the modem's call is handed to the telephony line.
const QString kHandedOver = QStringLiteral("GetTapiFromComm:Tapi1.LineOpen->Success(0)");

struct FormatCase {
    const char* name;
    // Chooses whether the simulated modem is started with --compact-modem.
    bool compact; // "NMBR=..." rather than "NMBR = ..."
};

// Lets gtest print a case by its name alone.
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name;
}

class ModemFormats : public ModemSystemTest, public testing::WithParamInterface<FormatCase> {};

TEST_P(ModemFormats, CallerFromTheModemReachesTheDesktopAndTheContacts) {
    // The contact's number matches the caller's, so the caller-ID message and the record carry
    // "Alice" as the contact.
    writeContacts({lineContact(QStringLiteral("Alice"), QStringLiteral("5551234"), QStringLiteral("1"))});
    setSetting(kEvents, QStringLiteral("chkViewLineControl_IC"), QStringLiteral("1"));
    setSetting(kEvents, QStringLiteral("cmbCallDisplayStyleIncomming"), QStringLiteral("0"));
    setAnswering(QStringLiteral("chkRunAnsIfNotAnswered"), QStringLiteral("0"));
    startReady();

    QStringList args{"call",    "--from", "5551234",   "--name", "Alice Smith",
                     "--rings", "6",      "--ring-ms", "400"};
    // The same call and expectations are run with either layout, so both must parse to the same
    // name and number.
    if (GetParam().compact)
        args << QStringLiteral("--compact-modem");
    auto caller = linesim(args);
    ASSERT_TRUE(waitFor(kChannelCallerId,
                        msg({"Comm_CID", "0", "Alice Smith", "5551234", "Alice", "", "True", "0", "True"})))
        << texts(kChannelCallerId).join(QLatin1Char('|')).toStdString();
    // The incoming-call message comes before the caller-ID one, as the first call-progress text.
    EXPECT_EQ(texts(kChannelCallProgress).value(0), msg({"Comm_Incomming", "0", "False"}));
    // The journals are written just after the desktop is told.
    EXPECT_TRUE(waitUntil([&] {
        return journalEntries().contains(
            QStringLiteral("->Comm_CallerID:(Index:0):Alice Smith:5551234,Contact(Alice)(0)"));
    }));
    EXPECT_TRUE(waitUntil([&] {
        return callsJournal().contains(" : Caller Name : Alice Smith     Caller Number : 5551234\r\n");
    }));

    // The caller gives up on the telephony line; the modem goes back to its port.
    EXPECT_EQ(caller->waitExit(), 0);
    ASSERT_TRUE(waitFor(kChannelEndOfCall, msg({"Tapi_Idle", "0", "0"})));
    // Two opens: one at start-up and one after the call gave the modem back.
    ASSERT_TRUE(waitForEntryCount(QStringLiteral("CommConnect->Success open comm port 1(0)"), 2));
    EXPECT_EQ(texts(kChannelCallerId).size(), 1);
    // Exactly one hand-over and one caller-ID message for the six rings.
    EXPECT_EQ(journalCount(kHandedOver), 1);
    const auto records = loggedRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].CallerName.text(), QStringLiteral("Alice Smith"));
    EXPECT_EQ(records[0].CallerNumber.text(), QStringLiteral("5551234"));
    EXPECT_EQ(records[0].Response.text(), QStringLiteral("Alice"));
    EXPECT_EQ(records[0].CallType.text(), QStringLiteral("0"));
}

// Test names end in the case name, "Spaced" or "Compact".
INSTANTIATE_TEST_SUITE_P(Modem, ModemFormats,
                         testing::Values(FormatCase{"Spaced", false}, FormatCase{"Compact", true}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Builds one ring's modem output: a RING, then each line between CRLFs. For example,
// lines({"NMBR=1"}) gives "\r\nRING\r\n\r\nNMBR=1\r\n", and lines({}) gives a bare RING.
QByteArray lines(std::initializer_list<QByteArray> modemLines) {
    QByteArray text = "\r\nRING\r\n";
    for (const QByteArray& l : modemLines)
        text += "\r\n" + l + "\r\n";
    return text;
}

struct ParseCase {
    const char* name;
    // Written with the call's first RING; the caller-ID lines ride on it.
    QByteArray firstRing;
    // The second RING, which can carry MESG lines that turn the name or number into "UNKNOWN".
    QByteArray secondRing;
    QString callerName;
    QString callerNumber;
};

// Going by the DlePairsDropped case, a DLE and the byte after it are removed: "555", DLE, DLE,
// "1234" becomes 5551234, and "Bob", DLE, CR, "by" becomes "Bobby".
const QByteArray kDle(1, '\x10');

using ModemLines = ModemSystemTest;

// Each call: the test's modem rings twice with its lines, the caller ID is
// reported and the modem handed to the line, where a linesim call waits that
// is then hung up, which gives the modem back.
TEST_F(ModemLines, CallerIdIsReadFromTheModemsLines) {
    const ParseCase cases[] = {
        {"Spaced", lines({"DATE = 1214", "TIME = 2215", "NMBR = 5551234", "NAME = Alice Smith"}), lines({}),
         "Alice Smith", "5551234"},
        {"Compact", lines({"NMBR=5551234", "NAME=Alice Smith"}), lines({}), "Alice Smith", "5551234"},
        {"BlankOnOneSide", lines({"NMBR =5551234", "NAME=  Alice  Smith"}), lines({}), "Alice  Smith",
         "5551234"},
        {"DlePairsDropped",
         lines({"NM" + kDle + "!BR = 555" + kDle + kDle + "1234", "NAME = Bob" + kDle + "\rby"}), lines({}),
         "Bobby", "5551234"},
        {"PrivateNumber", lines({"NAME = Alice", "NMBR = 5551234"}), lines({"MESG = 080150"}), "Alice",
         "UNKNOWN"},
        {"NameUnavailable", lines({"NAME = Alice"}), lines({"NMBR = 5551234", "MESG=08014F"}), "UNKNOWN",
         "5551234"},
        {"NeitherAvailable", lines({"NAME = Alice", "NMBR = 5551234"}),
         lines({"MESG = 080150", "MESG = 08014F"}), "UNKNOWN", "UNKNOWN"},
        {"LongMesgSettlesTheNumber", lines({"NAME = Alice", "NMBR = 5551234"}),
         lines({"MESG = 0801500702414243444546"}), "UNKNOWN", "5551234"},
        {"OtherMesgLengthsChangeNothing", lines({"NAME = Alice", "NMBR = 5551234"}), lines({"MESG = 0801"}),
         "Alice", "5551234"},
        {"EmptyNameIsNoName", lines({"NAME = ", "NMBR = 42"}), lines({}), "UNKNOWN", "42"},
    };
    // The service sends this one command at every open of the port, so "AT\r" marks the port as
    // open again.
    setScenario("AT\r\n");
    startReady();
    PtyModem modem;
    // Keeps the simulated line in the service, so each call can be handed over to it.
    takeOver(modem, true);
    ASSERT_TRUE(modem.waitReceived("AT\r"));
    modem.write("\r\nOK\r\n");

    int calls = 0;
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        ++calls;
        // Clears earlier messages, so every wait sees only this case's call.
        forget();
        modem.forget();
        // With 200 rings the call only ends when it is killed below.
        auto caller = linesim({"call", "--rings", "200", "--ring-ms", "300"});
        ASSERT_TRUE(caller->waitFor(QStringLiteral("RING 1")));

        modem.write(c.firstRing);
        // Waiting here makes the service read the two rings as separate rings.
        ASSERT_TRUE(waitFor(kChannelCallProgress, msg({"Comm_Incomming", "0", "False"})));
        modem.write(c.secondRing);
        ASSERT_TRUE(waitUntil([&] { return !texts(kChannelCallerId).isEmpty(); }));
        EXPECT_EQ(texts(kChannelCallerId), QStringList{msg({"Comm_CID", "0", c.callerName, c.callerNumber, "",
                                                            "", "True", "1", "False"})});

        // The journal keeps every case's entries, so the count expected is the number of calls so
        // far.
        ASSERT_TRUE(waitForEntryCount(kHandedOver, calls));
        // Ending the call sends Tapi_Idle and returns the modem to its port.
        caller->kill();
        ASSERT_TRUE(waitFor(kChannelEndOfCall, msg({"Tapi_Idle", "0", "0"})));
        // Back on the port, which hears the scenario again.
        ASSERT_TRUE(modem.waitReceived("AT\r"));
        modem.write("\r\nOK\r\n");
    }
    const auto records = loggedRecords();
    // One record per case, in the order the cases ran.
    ASSERT_EQ(records.size(), std::size(cases));
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].CallerName.text(), cases[i].callerName) << cases[i].name;
        EXPECT_EQ(records[i].CallerNumber.text(), cases[i].callerNumber) << cases[i].name;
    }
}

} // namespace
} // namespace zolt::test
