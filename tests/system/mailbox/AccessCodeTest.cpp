#include "MailboxSystem.h"

#include "common/CallRecord.h"
#include "common/ChannelMessage.h"
#include "common/Clock.h"
#include "tests/support/Programs.h"

#include <QDir>
#include <QElapsedTimer>

using namespace std::chrono_literals;

namespace zolt::test {
namespace {

const QString kOpened = QStringLiteral("OpenRemotAccess");

using AccessCode = MailboxSystemTest;

TEST_F(AccessCode, RightCodeDuringTheGreetingOpensTheMailboxAndAnUntouchedEntryRunsToTheEnd) {
    writeEntries({{"Alice", "5551001", "2", "0", messageTone(1)}});
    const QStringList listBefore = lastLines();
    startReady();
    auto caller = call(QStringLiteral("1234#"), 1500, 60000);
    ASSERT_EQ(caller->waitExit(60s), 0) << caller->errors().toStdString();
    // The mailbox ended the call after the third after-prompt; the caller did not hang up.
    EXPECT_TRUE(caller->has(QStringLiteral("DROPPED"))) << caller->lines().join(' ').toStdString();
    EXPECT_FALSE(caller->has(QStringLiteral("HANGUP")));

    // The code's keys stay private; the opening is announced.
    ASSERT_TRUE(waitCallEnd());
    EXPECT_EQ(monitorDigits(), QStringList{kOpened});
    EXPECT_TRUE(seen(kChannelCallProgress, msg({"PlayGreet", "0"})));
    EXPECT_FALSE(seen(kChannelCallProgress, msg({"RecMessage", "0"})));
    ASSERT_TRUE(waitFor(kChannelEndOfCall, msg({"Tapi_Idle", "0", "0"})));
    EXPECT_FALSE(sysJournal().contains("Tapi_MonitorDigit(")) << sysJournal().constData();
    EXPECT_TRUE(callsJournal().contains("Voice mailbox opened by access code     Caller Number : UNKNOWN"))
        << callsJournal().constData();

    // Welcome, before-prompt, the message, then the after-prompt three times.
    const QVector<qint16> audio = captured();
    const QVector<qint16> welcome = spoken(kWelcome);
    const auto welcomeAt = findSpoken(audio, welcome);
    const auto beforeAt = findSpoken(audio, spoken(QStringLiteral("Entry from Alice.")));
    const auto afterAt = findSpoken(audio, spoken(QStringLiteral("Press 2 for more.")));
    const qsizetype messageAt = findSamples(audio, messageTone(1));
    ASSERT_EQ(welcomeAt.size(), 1u);
    ASSERT_EQ(beforeAt.size(), 1u);
    ASSERT_EQ(afterAt.size(), 3u);
    EXPECT_LT(welcomeAt[0], beforeAt[0]);
    EXPECT_LT(beforeAt[0], messageAt);
    EXPECT_GE(afterAt[0], messageAt + messageTone(1).size());
    // Spoken, not silence.
    EXPECT_GT(rms(audio, welcomeAt[0], welcome.size()), 1000.0);

    // The presented entry is read; the mailbox call is on record but not listed.
    EXPECT_EQ(readMark(1), QStringLiteral("1"));
    EXPECT_EQ(lastLines(), listBefore);
    const auto today = todaysRecords();
    ASSERT_EQ(today.size(), 1u);
    EXPECT_EQ(today[0].Response.text(), QStringLiteral("Voice Mailbox"));
    EXPECT_EQ(today[0].ReadMark.text(), QStringLiteral("0"));
}

TEST_F(AccessCode, RightCodeDuringTheRecordingCutsTheMessage) {
    writeEntries({{"Alice", "5551001", "0", "0", {}}});
    startReady();
    // Greeting 4.9 s and beep: the code comes while the message is recorded.
    auto caller = call(QStringLiteral("1234#"), 7500, 14000);
    ASSERT_TRUE(waitFor(kChannelCallProgress, msg({"Tapi_MonitorDigit", "0", kOpened}), 15s));
    ASSERT_EQ(caller->waitExit(), 0) << caller->errors().toStdString();
    EXPECT_TRUE(seen(kChannelCallProgress, msg({"RecMessage", "0"})));
    // The call keeps the message recorded until the code, and stays off the list.
    ASSERT_TRUE(waitFor(kChannelEndOfCall, msg({"Tapi_Idle", "0", "2"})))
        << withKeyword(kChannelEndOfCall, QStringLiteral("Tapi_Idle")).join(' ').toStdString();
    EXPECT_EQ(findSpoken(captured(), spoken(kWelcome)).size(), 1u);
    const auto today = todaysRecords();
    ASSERT_EQ(today.size(), 1u);
    EXPECT_EQ(today[0].CallType.text(), QStringLiteral("2"));
    EXPECT_EQ(today[0].Response.text(), QStringLiteral("Voice Mailbox"));
    EXPECT_EQ(lastLines().size(), 1);
}

TEST_F(AccessCode, AMessageCutByTheCodeIsRecoveredAfterACrashAsItsCallWouldHaveEnded) {
    writeEntries({{"Alice", "5551001", "0", "0", {}}});
    startReady();
    auto caller = call(QStringLiteral("1234#"), 7500, 14000);
    ASSERT_TRUE(waitFor(kChannelCallProgress, msg({"Tapi_MonitorDigit", "0", kOpened}), 15s));
    // Ended once the mailbox has the call kept as it would end.
    ASSERT_TRUE(waitUntil([&] { return keptUnlisted(); }, 15s));
    svc->kill();
    ASSERT_TRUE(svc->waitForFinished(5000));
    caller->waitExit(30s);
    ASSERT_TRUE(todaysRecords().empty());

    // Recovered as RightCodeDuringTheRecordingCutsTheMessage ends it.
    startReady();
    ASSERT_TRUE(waitUntil([&] { return !todaysRecords().empty(); }, 15s));
    const auto recovered = todaysRecords();
    ASSERT_EQ(recovered.size(), 1u);
    EXPECT_EQ(recovered[0].CallType.text(), QStringLiteral("2"));
    EXPECT_EQ(recovered[0].Response.text(), QStringLiteral("Voice Mailbox"));
    EXPECT_EQ(lastLines().size(), 1);
}

struct WrongCodeCase {
    const char* name;
    QString code;     // typed access code setting
    QString digits;   // what the caller types
    int errorPrompts; // "Error password, please try again." heard
    bool opens;
    int hangupMs;
};

TEST_F(AccessCode, WrongCodesSpeakTheErrorAndKeepTheMailboxClosed) {
    const WrongCodeCase cases[] = {
        {"other digits", "1234", "999#", 1, false, 7000},
        {"code too long", "1234", "12345#", 1, false, 7000},
        {"confirm key alone", "1234", "#", 1, false, 7000},
        {"empty code setting", "", "#", 1, false, 7000},
        {"empty code setting, digits", "", "1234#", 1, false, 7000},
        {"wrong, then right", "1234", "9#,,,,1234#", 1, true, 13500},
    };
    writeEntries({{"Alice", "5551001", "0", "1", {}}});
    startReady();
    for (const WrongCodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        setAccess(QStringLiteral("txtDigitsToEnter"), c.code);
        forget();
        auto caller = call(c.digits, 1500, c.hangupMs);
        ASSERT_EQ(caller->waitExit(), 0) << caller->errors().toStdString();
        EXPECT_TRUE(caller->has(QStringLiteral("HANGUP"))) << caller->lines().join(' ').toStdString();
        ASSERT_TRUE(waitCallEnd());

        const QVector<qint16> audio = captured();
        EXPECT_EQ(findSpoken(audio, spoken(kError)).size(), size_t(c.errorPrompts));
        EXPECT_EQ(monitorDigits(), c.opens ? QStringList{kOpened} : QStringList{});
        // The greeting stopped at the wrong code and no recording followed.
        EXPECT_FALSE(seen(kChannelCallProgress, msg({"RecMessage", "0"})));
        EXPECT_EQ(findSpoken(audio, spoken(kWelcome)).size(), c.opens ? 1u : 0u);
    }
    EXPECT_FALSE(sysJournal().contains("Tapi_MonitorDigit("));
    EXPECT_EQ(callsJournal().count("Voice mailbox opened"), 1);
}

TEST_F(AccessCode, TheFourthWrongCodeEndsTheCall) {
    struct Case {
        const char* name;
        QString digits;
        bool dropped;
    };
    const Case cases[] = {
        {"three wrong codes", "1#,,,,2#,,,,3#", false},
        {"four wrong codes", "1#,,,,2#,,,,3#,,,,4#", true},
    };
    startReady();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forget();
        auto caller = call(c.digits, 1500, 19000);
        ASSERT_EQ(caller->waitExit(30s), 0) << caller->errors().toStdString();
        EXPECT_EQ(caller->has(QStringLiteral("DROPPED")), c.dropped)
            << caller->lines().join(' ').toStdString();
        EXPECT_EQ(caller->has(QStringLiteral("HANGUP")), !c.dropped);
        ASSERT_TRUE(waitCallEnd());
        // The fourth wrong code ends the call without another error prompt.
        EXPECT_EQ(findSpoken(captured(), spoken(kError)).size(), 3u);
        EXPECT_TRUE(monitorDigits().isEmpty());
    }
}

TEST_F(AccessCode, OneWrongCodeAndNothingMoreEndsTheCallAfterSeventeenSeconds) {
    startReady();
    auto caller = call(QStringLiteral("9#"), 1500, 40000);
    ASSERT_TRUE(caller->waitFor(QStringLiteral("DIGITS"), 10s));
    QElapsedTimer sinceCode;
    sinceCode.start();
    ASSERT_TRUE(caller->waitFor(QStringLiteral("DROPPED"), 30s)) << caller->lines().join(' ').toStdString();
    // Counted in whole seconds from the confirm key: the seventeenth tick.
    EXPECT_GE(sinceCode.elapsed(), 15000);
    EXPECT_EQ(caller->waitExit(), 0);
    EXPECT_FALSE(caller->has(QStringLiteral("HANGUP")));
}

TEST_F(AccessCode, AWrongTryInOneCallDoesNotEndTheNextCall) {
    // The next call records a message; only the password timer could end it early.
    setSetting(QStringLiteral("Answer\\TabDisconnectMode"), QStringLiteral("chkDropIfSilnce"),
               QStringLiteral("0"));
    startReady();
    auto first = call(QStringLiteral("9#"), 1500, 4500);
    ASSERT_EQ(first->waitExit(), 0) << first->errors().toStdString();
    EXPECT_TRUE(first->has(QStringLiteral("HANGUP")));
    ASSERT_TRUE(waitCallEnd());

    auto second = call(QString(), 0, 22000);
    ASSERT_EQ(second->waitExit(40s), 0) << second->errors().toStdString();
    EXPECT_TRUE(second->has(QStringLiteral("HANGUP"))) << second->lines().join(' ').toStdString();
    EXPECT_FALSE(second->has(QStringLiteral("DROPPED")));
}

// Redialling does not make guessing cheap: wrong codes count across calls,
// and past ten in an hour the code is not taken for a while, right or wrong,
// while access by caller number goes on.
TEST_F(AccessCode, WrongCodesAcrossCallsRefuseTheCodeForAWhile) {
    constexpr int kWaitMs = 30000;
    QProcessEnvironment env;
    env.insert(QStringLiteral("ZOLT_ACCESS_CODE_WAIT_MS"), QString::number(kWaitMs));
    startReady(env);
    const QStringList owner{"--from", kOwnerNumber, "--name", "Owner"};
    const QString fourWrong = QStringLiteral("1#,2#,3#,4#");
    const QByteArray refusedLine =
        "The access code by telephone is refused for 1 minute(s) to caller number " +
        kOwnerNumber.toLatin1() + " after 10 wrong codes within an hour.";
    // The refusal starts within the third call: its start bounds the
    // refusal's age from above, its end from below.
    QElapsedTimer sinceThirdCall;
    QElapsedTimer sinceThirdCallEnded;

    // Four wrong codes end each of the first two calls; the tenth wrong code,
    // the second of the third call, starts the refusal, and the codes after
    // it are not taken: that call goes on until the caller hangs up.
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        forget();
        if (n == 3)
            sinceThirdCall.start();
        auto caller = call(fourWrong, 1500, 8000, owner);
        ASSERT_EQ(caller->waitExit(30s), 0) << caller->errors().toStdString();
        if (n == 3)
            sinceThirdCallEnded.start();
        ASSERT_TRUE(waitCallEnd());
        EXPECT_EQ(caller->has(QStringLiteral("DROPPED")), n < 3) << caller->lines().join(' ').toStdString();
        EXPECT_TRUE(monitorDigits().isEmpty());
        EXPECT_EQ(sysJournal().contains(refusedLine), n == 3) << sysJournal().constData();
        EXPECT_EQ(withKeyword(kChannelCallProgress, kServiceNotice),
                  n < 3 ? QStringList{}
                        : QStringList{msg({kServiceNotice, "0", QString::fromLatin1(refusedLine)})});
    }

    // The right code is not taken now: the caller gets the greeting and the
    // beep as any caller does, and no error prompt tells the codes apart.
    forget();
    auto refused = call(QStringLiteral("1234#"), 1500, 9000, owner);
    ASSERT_EQ(refused->waitExit(30s), 0) << refused->errors().toStdString();
    ASSERT_TRUE(waitCallEnd());
    EXPECT_TRUE(monitorDigits().isEmpty());
    EXPECT_TRUE(seen(kChannelCallProgress, msg({"PlayGreet", "0"})));
    EXPECT_TRUE(seen(kChannelCallProgress, msg({"RecMessage", "0"})));
    EXPECT_TRUE(findSpoken(captured(), spoken(kError)).empty());
    EXPECT_TRUE(findSpoken(captured(), spoken(kWelcome)).empty());

    // The allowed caller number still opens the mailbox at once.
    allowOwnerNumber();
    forget();
    const QByteArray callsBefore = callsJournal();
    auto byNumber = call(QString(), 0, 5000, owner + QStringList{"--rings", "6"});
    ASSERT_EQ(byNumber->waitExit(30s), 0) << byNumber->errors().toStdString();
    ASSERT_TRUE(waitCallEnd());
    EXPECT_TRUE(callsJournal().mid(callsBefore.size()).contains("Voice mailbox opened by caller number"));
    setAccess(QStringLiteral("chkAllowCallerNameNumAccess"), QStringLiteral("0"));
    // Everything above fell within the refusal, or it proved nothing.
    ASSERT_LT(sinceThirdCall.elapsed(), kWaitMs) << "the machine was too slow to see the refusal";

    // Once the wait is over, the right code opens the mailbox again.
    ASSERT_TRUE(waitUntil([&] { return sinceThirdCallEnded.elapsed() > kWaitMs; }, 60s));
    forget();
    auto opened = call(QStringLiteral("1234#"), 1500, 6000, owner);
    ASSERT_EQ(opened->waitExit(30s), 0) << opened->errors().toStdString();
    ASSERT_TRUE(waitCallEnd());
    EXPECT_EQ(monitorDigits(), QStringList{kOpened});
    EXPECT_EQ(sysJournal().count("The access code by telephone is refused"), 1);
}

struct KeyCase {
    const char* name;
    QString allowCode;
    QString digits;
    int digitMs;
    QStringList reported; // keys on 207 and in the system journal
    bool dropped;
};

TEST_F(AccessCode, KeysWhileClosedAreReportedOnlyWithoutCodeAccessAndTheDropDigitEndsTheMessage) {
    const KeyCase cases[] = {
        // The recording starts after the greeting (4.9 s) and the beep.
        {"code access off, keys while recording", "0", "1,2,,9", 7500, {"1", "2", "9"}, true},
        {"code access on, keys while recording", "1", "1,2,,9", 7500, {}, true},
        {"drop digit during the greeting", "1", "9", 1500, {}, false},
    };
    setSetting(QStringLiteral("Answer\\TabDisconnectMode"), QStringLiteral("chkDropIfDigit"),
               QStringLiteral("1"));
    setSetting(QStringLiteral("Answer\\TabDisconnectMode"), QStringLiteral("txtDropIfDigit"),
               QStringLiteral("9"));
    setSetting(QStringLiteral("Answer\\TabDisconnectMode"), QStringLiteral("chkDropIfSilnce"),
               QStringLiteral("0"));
    startReady();
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        setAccess(QStringLiteral("chkAllowRemoteAccess"), c.allowCode);
        forget();
        const QByteArray journalBefore = sysJournal();
        auto caller = call(c.digits, c.digitMs, 12000);
        ASSERT_EQ(caller->waitExit(), 0) << caller->errors().toStdString();
        EXPECT_EQ(caller->has(QStringLiteral("DROPPED")), c.dropped)
            << caller->lines().join(' ').toStdString();
        ASSERT_TRUE(waitCallEnd());
        EXPECT_EQ(monitorDigits(), c.reported);
        const QByteArray journal = sysJournal().mid(journalBefore.size());
        EXPECT_EQ(journal.count("Tapi_MonitorDigit("), c.reported.size()) << journal.constData();
        for (const QString& key : c.reported)
            EXPECT_TRUE(journal.contains(" : ->Tapi_MonitorDigit(0):" + key.toLatin1() + "(0)"))
                << journal.constData();
        // The greeting was not cut: the message recording followed it.
        EXPECT_TRUE(seen(kChannelCallProgress, msg({"RecMessage", "0"})));
    }
}

} // namespace
} // namespace zolt::test
