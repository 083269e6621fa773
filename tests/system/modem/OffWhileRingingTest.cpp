#include "ModemSystem.h"

#include "common/ChannelMessage.h"
#include "tests/support/Programs.h"

#include <QElapsedTimer>
#include <QThread>

using namespace std::chrono_literals;

namespace zolt::test {
namespace {

const QString kIncoming = msg({"Comm_Incomming", "0", "False"});
const QString kClosed = msg({"LineStatus", "0", "1", "False"});
const QString kOpen = msg({"LineStatus", "0", "0", "False"});
const QString kPortOpened = QStringLiteral("CommConnect->Success open comm port 1(0)");

// Switched off while a call rings, the line enters that call once, as one
// that rang unanswered. The modem goes on reporting that call's rings when
// the line is switched on again; they are the same call, not a new one.
class OffWhileRinging : public ModemSystemTest {
protected:
    void offAndOn() {
        command({QStringLiteral("OFF")});
        ASSERT_TRUE(waitFor(kChannelEndOfCall, msg({"Tapi_Idle", "0", "0"})))
            << texts(kChannelEndOfCall).join(QLatin1Char('|')).toStdString();
        ASSERT_TRUE(waitFor(kChannelCallProgress, kClosed));
        const qsizetype opened = journalCount(kPortOpened);
        command({QStringLiteral("ON")});
        ASSERT_TRUE(waitFor(kChannelCallProgress, kOpen));
        ASSERT_TRUE(waitForEntryCount(kPortOpened, opened + 1));
    }

    qsizetype incomingCalls() const { return texts(kChannelCallProgress).count(kIncoming); }
    QString progress() const { return texts(kChannelCallProgress).join(QLatin1Char('|')); }
};

TEST_F(OffWhileRinging, TheRestOfTheCallsRingsAreNotANewCall) {
    startReady();
    // Rings three seconds apart, as on a real line: switched off after the
    // first, the modem has the call and its port is open again for the rest.
    auto caller =
        linesim({"call", "--from", "5550123", "--name", "Alice", "--rings", "6", "--ring-ms", "3000"});
    ASSERT_TRUE(waitFor(kChannelCallProgress, kIncoming));
    forget();
    offAndOn();

    // Its rings alone take eighteen seconds.
    EXPECT_EQ(caller->waitExit(60s), 0) << caller->errors().toStdString();
    EXPECT_FALSE(caller->has(QStringLiteral("ANSWERED")));
    EXPECT_EQ(incomingCalls(), 0) << progress().toStdString();
    EXPECT_TRUE(journalEntries().contains(QStringLiteral(
        "ProcessEvent->The call that rang when the line was switched off rings on; it is not a new call(0)")))
        << sysJournal().constData();

    // The next call is heard, answered and entered.
    ASSERT_TRUE(callAnsweredAndEnded({"call", "--from", "5550124", "--name", "Bob", "--rings", "8",
                                      "--ring-ms", "500", "--hangup-ms", "300"},
                                     2));
    const auto records = loggedRecords();
    ASSERT_EQ(records.size(), 2u) << sysJournal().constData();
    // Let go of before its caller-ID step (the second ring), the call keeps
    // the caller the modem heard after its first.
    EXPECT_EQ(records[0].CallerNumber.text(), QStringLiteral("5550123"));
    EXPECT_EQ(records[0].CallerName.text(), QStringLiteral("Alice"));
    EXPECT_EQ(records[0].CallType.text(), QStringLiteral("0"));
    EXPECT_EQ(records[1].CallerNumber.text(), QStringLiteral("5550124"));
}

// On a modem of its own the test chooses what follows the reopened port.
// Each of its rings is followed by an OK that makes the service send the
// scenario's next command, so the test knows the ring was read before the
// next one comes, as seconds apart on a real line.
class RingingOnAModem : public OffWhileRinging {
protected:
    void SetUp() override {
        OffWhileRinging::SetUp();
        QByteArray scenario = "AT\r\n";
        for (int i = 1; i <= kCommands; ++i)
            scenario += "AT" + QByteArray::number(i) + "\r\n";
        setScenario(scenario);
    }

    // The scenario starts again at every open of the port.
    void portOpened() {
        ASSERT_TRUE(modem.waitReceived("AT\r"));
        modem.forget();
        next_ = 1;
    }

    // The modem's lines and an OK; true once the service has read them.
    bool say(const QByteArray& lines) {
        const QByteArray command = "AT" + QByteArray::number(next_++) + "\r";
        modem.write(lines + "\r\nOK\r\n");
        return next_ <= kCommands && modem.waitReceived(command);
    }

    // The service with this modem in place, and a call's first ring on it.
    void firstRing(const QByteArray& callerId) {
        startReady();
        takeOver(modem, true);
        portOpened();
        forget();
        ASSERT_TRUE(say("\r\nRING\r\n" + callerId));
        ASSERT_TRUE(waitFor(kChannelCallProgress, kIncoming));
    }
    // Switched off and on while the call rings: its next two rings are not a new call.
    void offAndOnAndTwoMoreRings() {
        forget();
        ASSERT_NO_FATAL_FAILURE(offAndOn());
        ASSERT_NO_FATAL_FAILURE(portOpened());
        ASSERT_TRUE(say("\r\nRING\r\n"));
        ASSERT_TRUE(say("\r\nRING\r\n"));
        EXPECT_EQ(incomingCalls(), 0) << progress().toStdString();
    }
    // What a new call's first ring brings with it on a line with caller ID.
    static QByteArray callerId(const QByteArray& number) {
        return "\r\nDATE = 1215\r\n\r\nTIME = 1010\r\n\r\nNMBR = " + number + "\r\n";
    }
    // The caller-ID step, which the second ring of a call brings.
    bool waitForCallerIdStep() {
        return waitUntil([&] { return !callerIdSteps().isEmpty(); });
    }
    QStringList callerIdSteps() const { return withKeyword(kChannelCallerId, QStringLiteral("Comm_CID")); }

    static constexpr int kCommands = 12;
    PtyModem modem;

private:
    int next_ = 1;
};

struct LetGoCase {
    const char* name;
    bool handedOver; // switched off after the modem gave the call to the line
};

void PrintTo(const LetGoCase& c, std::ostream* os) {
    *os << c.name;
}

class RingingOnAModemAtAnyStep : public RingingOnAModem, public testing::WithParamInterface<LetGoCase> {};

TEST_P(RingingOnAModemAtAnyStep, ANewCallIsToldByItsCallerIdFromTheRestOfTheOldOne) {
    ASSERT_NO_FATAL_FAILURE(firstRing(callerId("5550123")));
    if (GetParam().handedOver) {
        // The line has the call (and the modem) from its second ring.
        modem.write("\r\nRING\r\n");
        ASSERT_TRUE(waitForEntryCount(QStringLiteral("GetTapiFromComm:Tapi1.LineOpen->Success(0)"), 1));
    }
    // The old call rings on twice; then it ends and a new call rings, with its caller ID.
    ASSERT_NO_FATAL_FAILURE(offAndOnAndTwoMoreRings());
    ASSERT_TRUE(say("\r\nRING\r\n" + callerId("5550124")));
    ASSERT_TRUE(waitFor(kChannelCallProgress, kIncoming));
    modem.write("\r\nRING\r\n");
    ASSERT_TRUE(waitForCallerIdStep()) << progress().toStdString();
    EXPECT_EQ(incomingCalls(), 1) << progress().toStdString();
    EXPECT_EQ(callerIdSteps(),
              QStringList{msg({"Comm_CID", "0", "UNKNOWN", "5550124", "", "", "True", "1", "False"})});

    // Only the first call has ended.
    EXPECT_EQ(loggedRecords().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Steps, RingingOnAModemAtAnyStep,
                         testing::Values(LetGoCase{"before the hand-over", false},
                                         LetGoCase{"after the hand-over", true}),
                         [](const auto& step) {
                             return step.param.handedOver ? "HandedOver" : "OnTheModem";
                         });

// "ON" while the line is open already (the owner leaving the timed mode)
// leaves the modem and its call as they are.
TEST_F(RingingOnAModem, OnWhileACallRingsLeavesItOneCall) {
    ASSERT_NO_FATAL_FAILURE(firstRing(callerId("5550123")));
    command({QStringLiteral("ON")});
    ASSERT_TRUE(waitFor(kChannelCallProgress, kOpen));
    modem.write("\r\nRING\r\n");
    ASSERT_TRUE(waitForCallerIdStep()) << progress().toStdString() << sysJournal().constData();
    EXPECT_EQ(incomingCalls(), 1) << progress().toStdString();
    EXPECT_EQ(callerIdSteps(),
              QStringList{msg({"Comm_CID", "0", "UNKNOWN", "5550123", "", "", "True", "1", "False"})});
}

// A call without caller ID cannot be told from the rest of one let go of
// that brought none: rings after the line opened are a new call, from the
// first (a caller who gave up and dialled again at once), whether they come
// straight after the line opened or seconds later.
class WithoutCallerIdRingingOnAModem : public RingingOnAModem, public testing::WithParamInterface<int> {};

TEST_P(WithoutCallerIdRingingOnAModem, TheRingsAfterTheLineOpenedAreANewCall) {
    ASSERT_NO_FATAL_FAILURE(firstRing({}));
    forget();
    ASSERT_NO_FATAL_FAILURE(offAndOn());
    ASSERT_NO_FATAL_FAILURE(portOpened());
    QElapsedTimer pause;
    pause.start();
    while (!pause.hasExpired(GetParam()))
        QThread::msleep(50);
    ASSERT_TRUE(say("\r\nRING\r\n"));
    EXPECT_TRUE(waitFor(kChannelCallProgress, kIncoming)) << progress().toStdString();
    // Its second ring brings the caller-ID step (nobody known) and the hand-over to the line.
    modem.write("\r\nRING\r\n");
    ASSERT_TRUE(waitForCallerIdStep()) << progress().toStdString();
    EXPECT_EQ(incomingCalls(), 1) << progress().toStdString();
    EXPECT_EQ(callerIdSteps(),
              QStringList{msg({"Comm_CID", "0", "UNKNOWN", "UNKNOWN", "", "", "True", "1", "False"})});
    EXPECT_FALSE(journalEntries().contains(QStringLiteral(
        "ProcessEvent->The call that rang when the line was switched off rings on; it is not a new call(0)")))
        << sysJournal().constData();
}

INSTANTIATE_TEST_SUITE_P(Pauses, WithoutCallerIdRingingOnAModem, testing::Values(0, 4000),
                         [](const auto& pause) { return "After" + std::to_string(pause.param) + "ms"; });

// On a line that sends no caller ID, a caller who gives up while the line is
// switched off and on, and dials again at once, is answered at the set
// number of rings and entered.
TEST_F(OffWhileRinging, WithoutCallerIdACallRightAfterTheOneLetGoOfIsAnswered) {
    startReady();
    auto caller = linesim({"call", "--rings", "1", "--ring-ms", "3000"});
    ASSERT_TRUE(waitFor(kChannelCallProgress, kIncoming));
    forget();
    offAndOn();
    EXPECT_EQ(caller->waitExit(), 0) << caller->errors().toStdString();

    ASSERT_TRUE(callAnsweredAndEnded({"call", "--rings", "8", "--ring-ms", "1000", "--hangup-ms", "300"}, 2))
        << progress().toStdString() << sysJournal().constData();
    EXPECT_EQ(incomingCalls(), 1) << progress().toStdString();
    EXPECT_EQ(loggedRecords().size(), 2u) << sysJournal().constData();
}

} // namespace
} // namespace zolt::test
