#include "ModemSystem.h"

#include "common/ChannelMessage.h"
#include "platform/telephony/LineTypes.h"
#include "platform/telephony/Tapi.h"
#include "tests/support/Programs.h"

using namespace std::chrono_literals;

namespace zolt::test {
namespace {

const QString kHandedOver = QStringLiteral("GetTapiFromComm:Tapi1.LineOpen->Success(0)");
const QString kPortOpened = QStringLiteral("CommConnect->Success open comm port 1(0)");
// The idle watch ends a call 13 seconds after its last ring step.
constexpr auto kIdleWatch = 25s;
// A real line rings some seconds apart. The hand-over from the modem's port to
// the line takes over half a second (its set wait) and longer on a busy
// machine; rings closer than that reach the line while it is being opened, and
// whether the next ring also goes out before the answer would depend on the
// machine's speed rather than on the ring the service answered at.
constexpr const char* kRingMs = "1200";

using HandOver = ModemSystemTest;

TEST_F(HandOver, AnsweredCallRunsOnTheLineAndTheModemComesBack) {
    startReady();
    auto caller = linesim({"call", "--from", "5551234", "--name", "Alice Smith", "--rings", "8", "--ring-ms",
                           kRingMs, "--hangup-ms", "800"});
    ASSERT_EQ(caller->waitExit(), 0) << caller->errors().toStdString();
    // Two rings on the modem, the third counted on the line: answered at the set count.
    EXPECT_EQ(answeredAtRing(*caller), 3) << caller->lines().join(QLatin1Char('\n')).toStdString();

    ASSERT_TRUE(
        waitUntil([&] { return !withKeyword(kChannelEndOfCall, QStringLiteral("Tapi_Idle")).isEmpty(); }));
    const QStringList progress = texts(kChannelCallProgress);
    ASSERT_GE(progress.size(), 3);
    EXPECT_EQ(progress[0], msg({"Comm_Incomming", "0", "False"}));
    EXPECT_EQ(progress[1], ring(3));
    EXPECT_EQ(progress[2], msg({"Tapi_Connected", "0"}));
    EXPECT_TRUE(withKeyword(kChannelCallProgress, QStringLiteral("Tapi_Incomming")).isEmpty());
    EXPECT_TRUE(withKeyword(kChannelCallProgress, QStringLiteral("Comm_Idle")).isEmpty());
    EXPECT_EQ(texts(kChannelCallerId),
              QStringList{msg({"Comm_CID", "0", "Alice Smith", "5551234", "", "", "True", "1", "False"})});

    // The end of the call gives the modem back to its port, which hears the scenario again.
    ASSERT_TRUE(waitForEntryCount(kPortOpened, 2));
    const QStringList entries = journalEntries();
    EXPECT_EQ(entries.count(kHandedOver), 1);
    const qsizetype handedOver = entries.indexOf(kHandedOver);
    EXPECT_LT(entries.indexOf(QStringLiteral("->Comm_CallerID:(Index:0):Alice Smith:5551234,Contact()(0)")),
              handedOver);
    EXPECT_LT(handedOver, entries.indexOf(QStringLiteral("->Tapi_Ring(0):Answering - 3 To: 3(0)")));
    EXPECT_LT(entries.indexOf(QStringLiteral("Tapi_Idle(0)->Success(0)")), entries.lastIndexOf(kPortOpened));

    const auto records = loggedRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].CallerName.text(), QStringLiteral("Alice Smith"));
    EXPECT_EQ(records[0].CallerNumber.text(), QStringLiteral("5551234"));
    const QStringList idle = withKeyword(kChannelEndOfCall, QStringLiteral("Tapi_Idle"));
    EXPECT_EQ(idle, QStringList{msg({"Tapi_Idle", "0", records[0].CallType.text()})});

    // The next call starts from the first ring step again.
    forget();
    auto next = linesim({"call", "--rings", "1", "--ring-ms", "300"});
    EXPECT_TRUE(waitFor(kChannelCallProgress, msg({"Comm_Incomming", "0", "False"})));
    EXPECT_EQ(next->waitExit(), 0);
}

TEST_F(HandOver, AccessByCallerNumberHandsOverAtTheCallerIdAndAnnouncesTheCaller) {
    const QString access = QStringLiteral("RemoteAccess\\TabPhoneAccess");
    setSetting(access, QStringLiteral("chkAllowRemoteAccess"), QStringLiteral("1"));
    setSetting(access, QStringLiteral("chkAllowCallerNameNumAccess"), QStringLiteral("1"));
    setSetting(access, QStringLiteral("txtAccessCallerNumber"), QStringLiteral("999"));
    setAnswering(QStringLiteral("chkRunAnsIfNotAnswered"), QStringLiteral("0"));
    startReady();
    struct Case {
        const char* name;
        const char* from;
        int answeredAt; // 0: not answered
    };
    const Case cases[] = {{"another caller", "5551234", 0}, {"the owner's number", "999", 3}};
    int handOvers = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forget();
        auto caller =
            linesim({"call", "--from", c.from, "--rings", "6", "--ring-ms", kRingMs, "--hangup-ms", "300"});
        ASSERT_EQ(caller->waitExit(), 0);
        ASSERT_TRUE(waitUntil(
            [&] { return !withKeyword(kChannelEndOfCall, QStringLiteral("Tapi_Idle")).isEmpty(); }));
        EXPECT_EQ(answeredAtRing(*caller), c.answeredAt);

        // Announced like any caller; the line counts on from the modem's two rings.
        EXPECT_EQ(texts(kChannelCallerId),
                  QStringList{msg({"Comm_CID", "0", "UNKNOWN", QString::fromLatin1(c.from), "", "", "True",
                                   "1", "False"})});
        const QStringList rings = withKeyword(kChannelCallProgress, QStringLiteral("Tapi_Ring"));
        ASSERT_FALSE(rings.isEmpty());
        EXPECT_EQ(rings[0], ring(3));
        EXPECT_EQ(journalCount(kHandedOver), ++handOvers);
        ASSERT_TRUE(waitForEntryCount(kPortOpened, handOvers + 1));
    }
    EXPECT_EQ(journalCount(QStringLiteral("->Tapi_Ring(0) Admin Answering(0)")), 1);
}

TEST_F(HandOver, IdleWatchEndsACallThatNeverReachedTheLine) {
    writeContacts(
        {lineContact(QStringLiteral("Alice at work"), QStringLiteral("5551234"), QStringLiteral("1"))});
    startReady();
    auto caller =
        linesim({"call", "--from", "5551234", "--name", "Alice", "--rings", "1", "--ring-ms", "300"});
    ASSERT_EQ(caller->waitExit(), 0);
    ASSERT_TRUE(waitFor(kChannelEndOfCall, msg({"Comm_Idle", "0", "0"}), kIdleWatch));
    ASSERT_TRUE(waitFor(kChannelCallProgress, msg({"Comm_Idle", "0", "0"})));
    EXPECT_EQ(texts(kChannelCallProgress),
              (QStringList{msg({"Comm_Incomming", "0", "False"}), msg({"Comm_Idle", "0", "0"})}));
    EXPECT_TRUE(texts(kChannelCallerId).isEmpty());

    const QStringList entries = journalEntries();
    const qsizetype first = entries.indexOf(QStringLiteral("->Comm_Idle(0)(0)"));
    ASSERT_GE(first, 0) << sysJournal().constData();
    EXPECT_EQ(entries.value(first + 1), QStringLiteral("Tapi_Idle(0)->Comm_Idle(0)"));
    EXPECT_EQ(journalCount(kHandedOver), 0);

    // The line is told of the caller at the second ring; the call is still
    // entered with the caller the modem heard after the first.
    const auto records = loggedRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].CallerName.text(), QStringLiteral("Alice"));
    EXPECT_EQ(records[0].CallerNumber.text(), QStringLiteral("5551234"));
    EXPECT_EQ(records[0].Response.text(), QStringLiteral("Alice at work"));
    EXPECT_EQ(records[0].CallType.text(), QStringLiteral("0"));
    EXPECT_EQ(records[0].MsgLength.text(), QStringLiteral("0:00:00"));
    EXPECT_TRUE(records[0].isValid());
    EXPECT_TRUE(home.read(QStringLiteral("Data/Last")).startsWith("1:\\Data\\Log\\"));

    // The modem-line state was reset: the next call, without caller ID,
    // starts afresh and is not taken for Alice's.
    forget();
    auto next = linesim({"call", "--rings", "1", "--ring-ms", "300"});
    EXPECT_TRUE(waitFor(kChannelCallProgress, msg({"Comm_Incomming", "0", "False"})));
    EXPECT_EQ(next->waitExit(), 0);
    ASSERT_TRUE(waitFor(kChannelEndOfCall, msg({"Comm_Idle", "0", "0"}), kIdleWatch));
    const auto both = loggedRecords();
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[1].CallerName.text(), QStringLiteral("UNKNOWN"));
    EXPECT_EQ(both[1].CallerNumber.text(), QStringLiteral("UNKNOWN"));
}

TEST_F(HandOver, IdleWatchTakesTheModemBackWhenTheLineNeverReportedTheCall) {
    setScenario("AT\r\n");
    startReady();
    PtyModem modem;
    takeOver(modem, true);
    ASSERT_TRUE(modem.waitReceived("AT\r"));
    modem.forget();
    forget();

    // No call waits on the line: the telephony control never reports one.
    modem.write("\r\nRING\r\n\r\nNMBR = 5551234\r\n\r\nNAME = Alice\r\n");
    ASSERT_TRUE(waitFor(kChannelCallProgress, msg({"Comm_Incomming", "0", "False"})));
    modem.write("\r\nRING\r\n");
    ASSERT_TRUE(waitForEntryCount(kHandedOver, 1));
    EXPECT_FALSE(modem.portOpen());

    ASSERT_TRUE(waitFor(kChannelEndOfCall, msg({"Comm_Idle", "0", "0"}), kIdleWatch));
    EXPECT_TRUE(modem.portOpen());
    // What the service writes reaches the pty's other side a moment later.
    ASSERT_TRUE(modem.waitReceived("AT\r"));
    EXPECT_TRUE(modem.received().startsWith("AT\r"));
    const QStringList entries = journalEntries();
    EXPECT_LT(entries.lastIndexOf(QStringLiteral("CommConnect->AT COMMAND:AT(0)")),
              entries.indexOf(QStringLiteral("->Comm_Idle(0)(0)")));
    EXPECT_TRUE(withKeyword(kChannelEndOfCall, QStringLiteral("Tapi_Idle")).isEmpty());

    const auto records = loggedRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].CallerName.text(), QStringLiteral("Alice"));
    EXPECT_EQ(records[0].CallerNumber.text(), QStringLiteral("5551234"));
}

TEST_F(HandOver, FailedHandOverReopensThePortAndEachCallGetsItsOwnTries) {
    setScenario("AT\r\n");
    startReady();
    PtyModem modem;
    takeOver(modem, false);
    ASSERT_TRUE(modem.waitReceived("AT\r"));
    // With the line held elsewhere, the service cannot open it.
    takeLine();
    const long code = telephony::LineResult::Allocated;
    const QString failed = QStringLiteral("GetTapiFromComm:Tapi1.LineOpen->") +
                           telephony::Tapi::ErrorText(code) + QStringLiteral("(%1)").arg(code);

    for (int call = 1; call <= 2; ++call) {
        SCOPED_TRACE(call);
        forget();
        modem.forget();
        modem.write("\r\nRING\r\n\r\nNMBR = 5551234\r\n");
        ASSERT_TRUE(waitFor(kChannelCallProgress, msg({"Comm_Incomming", "0", "False"})));
        modem.write("\r\nRING\r\n");
        // The first open and ten more tries fail, then the result is journalled.
        ASSERT_TRUE(waitForEntryCount(failed, 12 * call, 30s)) << sysJournal().constData();
        // The port is listening again, with its scenario.
        ASSERT_TRUE(modem.waitReceived("AT\r"));
        EXPECT_TRUE(modem.portOpen());
        EXPECT_EQ(journalCount(failed), 12 * call);
        if (call == 1) {
            // The idle watch ends the call; the caller ID it had is kept.
            ASSERT_TRUE(waitFor(kChannelEndOfCall, msg({"Comm_Idle", "0", "0"}), kIdleWatch));
            const auto records = loggedRecords();
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records[0].CallerNumber.text(), QStringLiteral("5551234"));
        }
    }
    EXPECT_EQ(journalCount(kHandedOver), 0);
}

struct DialCase {
    const char* name;
    const char* number;
    bool farEndRefuses;
};

TEST_F(HandOver, AFailedOrRefusedDialGivesTheModemBackForTheNextCaller) {
    startReady();
    ASSERT_TRUE(waitForEntryCount(kPortOpened, 1));
    const DialCase cases[] = {
        {"the line cannot dial the number", "555-CALL", false},
        {"the far end refuses", "5550100", true},
    };
    qsizetype opened = 1;
    size_t calls = 0;
    for (const DialCase& c : cases) {
        SCOPED_TRACE(c.name);
        forget();
        std::unique_ptr<LinesimRun> far;
        if (c.farEndRefuses) {
            far = linesim({"answer", "--refuse", "--wait-ms", "20000"});
            ASSERT_TRUE(far->waitFor(QStringLiteral("WAITING")));
        }
        command({QStringLiteral("CallOut"), QString::fromLatin1(c.number)});
        // The dial ends as any call ends: the desktop hears of it on both
        // channels, and the modem is back on its port. The two notices travel
        // on separate channels, so either may arrive first.
        ASSERT_TRUE(waitFor(kChannelEndOfCall, msg({"Tapi_Idle", "0", "1"}), 20s));
        ASSERT_TRUE(waitFor(kChannelCallProgress, msg({"Tapi_Idle", "0", "1"}), 20s));
        ASSERT_TRUE(waitForEntryCount(kPortOpened, ++opened));
        if (far) {
            EXPECT_EQ(far->waitExit(), 0);
        }
        auto records = loggedRecords();
        ASSERT_EQ(records.size(), ++calls);
        EXPECT_EQ(records.back().CallType.text(), QStringLiteral("1"));
        EXPECT_EQ(records.back().CallerNumber.text(), QString::fromLatin1(c.number));

        // The next caller is seen by the modem, announced, and recorded as the caller.
        forget();
        auto caller = linesim({"call", "--from", "5551234", "--name", "Alice Smith", "--rings", "8",
                               "--ring-ms", kRingMs, "--hangup-ms", "800"});
        ASSERT_EQ(caller->waitExit(), 0) << caller->errors().toStdString();
        ASSERT_TRUE(waitUntil(
            [&] { return !withKeyword(kChannelEndOfCall, QStringLiteral("Tapi_Idle")).isEmpty(); }));
        EXPECT_EQ(answeredAtRing(*caller), 3);
        EXPECT_EQ(texts(kChannelCallProgress).value(0), msg({"Comm_Incomming", "0", "False"}));
        EXPECT_EQ(texts(kChannelCallerId), QStringList{msg({"Comm_CID", "0", "Alice Smith", "5551234", "", "",
                                                            "True", "1", "False"})});
        records = loggedRecords();
        ASSERT_EQ(records.size(), ++calls);
        EXPECT_EQ(records.back().CallType.text(), QStringLiteral("0"));
        EXPECT_EQ(records.back().CallerName.text(), QStringLiteral("Alice Smith"));
        EXPECT_EQ(records.back().CallerNumber.text(), QStringLiteral("5551234"));
        EXPECT_EQ(records.back().Response.text(), QStringLiteral("Default"));
        ASSERT_TRUE(waitForEntryCount(kPortOpened, ++opened));
    }
}

} // namespace
} // namespace zolt::test
