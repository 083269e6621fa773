/*
 * Tests the file of AT commands the modem line sends after its port opens. setScenario writes the
 * file before startReady or a reopen. The journal records the first command under CommConnect.
 * Each later command appears under ProcessEvent together with the reply that released it, and
 * scenarioEntries picks these out along with the port-open entries. Some tests take over the port
 * with a PtyModem to script replies and check what was received. A parameterised suite covers
 * files with nothing to send.
 */
#include "ModemSystem.h"

#include "common/ChannelMessage.h"
#include "tests/support/Programs.h"

#include <QFileInfo>

using namespace std::chrono_literals;

namespace zolt::test {
namespace {

using Scenario = ModemSystemTest;

// Journal entries of the scenario: sent commands and the port's open.
QStringList scenarioEntries(const QStringList& entries) {
    // Keeps journal order and any entry holding either substring.
    QStringList out;
    for (const QString& e : entries) {
        if (e.contains(QStringLiteral("AT COMMAND:")) || e.contains(QStringLiteral("comm port")))
            out << e;
    }
    return out;
}

TEST_F(Scenario, RunsOnTheModemsOkAndErrorReplies) {
    // The simulated modem answers AT commands with OK and anything else with ERROR.
    setScenario("' caller ID on\r\n\r\nATZ\r\nBOGUS\r\nAT+VCID=1\r\n");
    startReady();
    ASSERT_TRUE(waitUntil([&] {
        return journalEntries().contains(QStringLiteral("ProcessEvent->AT COMMAND:AT+VCID=1:ERROR(0)"));
    })) << sysJournal().constData();
    // Each ProcessEvent entry pairs a command with the reply that released it: ATZ's OK sent
    // BOGUS, and BOGUS's ERROR sent AT+VCID=1. The quoted first line was never sent.
    EXPECT_EQ(
        scenarioEntries(journalEntries()),
        (QStringList{"CommConnect->AT COMMAND:ATZ(0)", "CommConnect->Success open comm port 1(0)",
                     "ProcessEvent->AT COMMAND:BOGUS:OK(0)", "ProcessEvent->AT COMMAND:AT+VCID=1:ERROR(0)"}));
}

TEST_F(Scenario, SendsOneCommandPerOkOrErrorReply) {
    // A line of blanks is a command; comments and empty lines are not.
    setScenario("ATZ\r\n' note\r\n\r\n   \r\nAT+VCID=1\r\nATS0=0\r\n");
    startReady();
    PtyModem modem;
    takeOver(modem, false);
    // The first command goes out on open, before any reply.
    ASSERT_TRUE(modem.waitReceived("ATZ\r"));
    EXPECT_EQ(modem.received(), QByteArray("ATZ\r"));

    // None of these is a reply that advances the scenario; the ERROR after them is.
    modem.write("ATZ\r");
    modem.write("\r\nOK \r\n");
    modem.write("\r\nok\r\n");
    modem.write("\r\nCONNECT\r\n");
    modem.write("\r\nNO CARRIER\r");
    modem.write("OK\r"); // without the line feed before it
    modem.write("\r\nERROR\r\n");
    // "   " follows ATZ: the quoted note and the empty line were skipped.
    ASSERT_TRUE(modem.waitReceived("   \r"));
    EXPECT_EQ(modem.received(), QByteArray("ATZ\r   \r"));

    modem.write("\r\nOK\r\n");
    ASSERT_TRUE(modem.waitReceived("AT+VCID=1\r"));
    modem.write("\r\nOK\r\n");
    ASSERT_TRUE(modem.waitReceived("ATS0=0\r"));
    // The last command answered, and a stray OK: nothing more is sent.
    modem.write("\r\nOK\r\n");
    modem.write("\r\nOK\r\n");
    modem.write("\r\nRING\r\n");
    // A RING after the last command still comes through as an incoming call.
    ASSERT_TRUE(waitFor(kChannelCallProgress, msg({"Comm_Incomming", "0", "False"})));
    EXPECT_EQ(modem.received(), QByteArray("ATZ\r   \rAT+VCID=1\rATS0=0\r"));

    const QStringList entries = scenarioEntries(journalEntries());
    // Starting from the last ATZ entry leaves out entries from the earlier open done by
    // startReady.
    const QStringList tail =
        entries.mid(entries.lastIndexOf(QStringLiteral("CommConnect->AT COMMAND:ATZ(0)")));
    EXPECT_EQ(tail, (QStringList{"CommConnect->AT COMMAND:ATZ(0)", "CommConnect->Success open comm port 1(0)",
                                 "ProcessEvent->AT COMMAND:   :ERROR(0)",
                                 "ProcessEvent->AT COMMAND:AT+VCID=1:OK(0)",
                                 "ProcessEvent->AT COMMAND:ATS0=0:OK(0)"}));
}

TEST_F(Scenario, EveryOpenReadsTheFileAndStartsFromItsFirstCommand) {
    setScenario("AT1\r\nAT2\r\nAT3\r\n");
    startReady();
    PtyModem modem;
    takeOver(modem, true);
    ASSERT_TRUE(modem.waitReceived("AT1\r"));
    modem.write("\r\nOK\r\n");
    ASSERT_TRUE(modem.waitReceived("AT1\rAT2\r"));

    // AT2 is still waiting for its reply when the port is opened again.
    modem.forget();
    reopenLine();
    ASSERT_TRUE(modem.waitReceived("AT1\r"));
    EXPECT_EQ(modem.received(), QByteArray("AT1\r"));

    // The new content is read at the next open, so ATX comes first.
    setScenario("ATX\r\nAT2\r\n");
    modem.forget();
    reopenLine();
    ASSERT_TRUE(modem.waitReceived("ATX\r"));
    modem.write("\r\nERROR\r\n");
    ASSERT_TRUE(modem.waitReceived("ATX\rAT2\r"));
    // AT2's entry carries ERROR, ATX's reply.
    EXPECT_TRUE(journalEntries().contains(QStringLiteral("ProcessEvent->AT COMMAND:AT2:ERROR(0)")));
}

// One scenario file for the parameterised suite; name labels the test instance.
struct NothingToSendCase {
    const char* name;
    std::optional<QByteArray> file; // nullopt: no file
};

// Printing just the name keeps gtest messages readable instead of showing the case's bytes.
void PrintTo(const NothingToSendCase& c, std::ostream* os) {
    *os << c.name;
}

class NothingToSend : public ModemSystemTest, public testing::WithParamInterface<NothingToSendCase> {};

TEST_P(NothingToSend, PortStillOpensAndHearsRings) {
    const NothingToSendCase& c = GetParam();
    // Removing the file first gives the Missing case no file; the other cases then write theirs.
    QFile::remove(home.file(kScenario));
    if (c.file)
        setScenario(*c.file);
    startReady();

    // A missing file is created empty.
    const QFileInfo file(home.file(kScenario));
    EXPECT_TRUE(file.exists());
    // A missing file must end up with 0 bytes; OnlyNotes keeps its 18 bytes.
    EXPECT_EQ(file.size(), c.file ? c.file->size() : 0);
    const QStringList entries = journalEntries();
    EXPECT_TRUE(entries.contains(QStringLiteral("CommConnect->No AT command to send to comm port 1(5)")))
        << sysJournal().constData();
    EXPECT_TRUE(scenarioEntries(entries).filter(QStringLiteral("AT COMMAND:")).isEmpty());
    // With nothing to send there is no success entry, yet the next checks show rings still reach
    // the line.
    EXPECT_FALSE(entries.contains(QStringLiteral("CommConnect->Success open comm port 1(0)")));

    auto caller = linesim({"call", "--from", "5551234", "--rings", "1", "--ring-ms", "300"});
    EXPECT_TRUE(waitFor(kChannelCallProgress, msg({"Comm_Incomming", "0", "False"})))
        << texts(kChannelCallProgress).join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(journalEntries().contains(QStringLiteral("Comm_InComeCall(0)->Comm_InComeCall(0)")));
    // The simulated call must finish with exit code 0.
    EXPECT_EQ(caller->waitExit(), 0);
}

// The generator names each instance after its case, e.g. .../Missing, .../Empty, .../OnlyNotes.
INSTANTIATE_TEST_SUITE_P(
    Scenario, NothingToSend,
    testing::Values(NothingToSendCase{"Missing", std::nullopt}, NothingToSendCase{"Empty", QByteArray()},
                    NothingToSendCase{"OnlyNotes", QByteArray("' nothing\r\n\r\n'AT\r\n")}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
} // namespace zolt::test
