/*
 * Tests mailbox access by caller number. The first test varies one condition at a time and checks
 * where each call ends up. A call goes straight into the mailbox only when access by telephone and
 * access by number are both on and the caller's number equals txtAccessCallerNumber exactly.
 * Otherwise the call is answered at the normal ring and gets the greeting. The second test ends
 * the service in three ways during an owner's mailbox call. After each restart the kept call must
 * be written as one unlisted "Voice Mailbox" record. Cases share one running service, so checks
 * read only the journal text added since each case began.
 */
#include "MailboxSystem.h"

#include "common/CallRecord.h"
#include "common/ChannelMessage.h"
#include "common/Clock.h"
#include "tests/support/Programs.h"

#include <QDir>

#include <functional>

using namespace std::chrono_literals;

namespace zolt::test {
namespace {

using CallerNumber = MailboxSystemTest;

struct NumberCase {
    const char* name;
    QString telephone;    // chkAllowRemoteAccess
    QString allow;        // chkAllowCallerNameNumAccess
    QString accessNumber; // txtAccessCallerNumber
    QString from;         // the caller's number
    bool mailbox;         // straight into the mailbox
};

TEST_F(CallerNumber, OnlyTheAllowedNumberOpensTheMailboxAndOnlyWhenAllowed) {
    // Each row after the first changes one thing from the allowed case. The trailing blank shows
    // that the numbers must match as they stand, and two empty numbers do not count as a match.
    const NumberCase cases[] = {
        {"allowed number", "1", "1", "5550100", "5550100", true},
        {"other number", "1", "1", "5550100", "5550199", false},
        {"number with a blank", "1", "1", "5550100", "5550100 ", false},
        {"access by number off", "1", "0", "5550100", "5550100", false},
        // The caller-access box is greyed out, not cleared, when access by
        // telephone is switched off: it opens nothing then.
        {"access by telephone off", "0", "1", "5550100", "5550100", false},
        {"empty access number, empty caller number", "1", "1", "", "", false},
    };
    // Normal calls wait three rings, so a mailbox caller answered earlier is visible in linesim's
    // ring lines.
    setAnswering(QStringLiteral("txtNumOfRing"), QStringLiteral("3"));
    writeEntries({{"Margaret", "5552001", "0", "0", {}}});
    startReady();
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.name);
        setAccess(QStringLiteral("chkAllowRemoteAccess"), c.telephone);
        setAccess(QStringLiteral("chkAllowCallerNameNumAccess"), c.allow);
        setAccess(QStringLiteral("txtAccessCallerNumber"), c.accessNumber);
        forget();
        const QByteArray journalBefore = sysJournal();
        const QByteArray callsBefore = callsJournal();
        // Six rings give the normal answer at ring 3 time to happen; linesim hangs up after 6.5 s.
        auto caller = call(QString(), 0, 6500, {"--rings", "6", "--from", c.from, "--name", "Owner"});
        ASSERT_EQ(caller->waitExit(), 0) << caller->errors().toStdString();
        ASSERT_TRUE(waitCallEnd());

        EXPECT_TRUE(caller->has(QStringLiteral("HANGUP"))) << caller->lines().join(' ').toStdString();
        // The mailbox caller is answered at the first ring after the caller ID, the others at the third.
        const QStringList lines = caller->lines();
        const qsizetype answered = lines.indexOf(QStringLiteral("ANSWERED"));
        // The index must be above 0, since both "not found" (-1) and a first-line ANSWERED would
        // leave no ring line before it.
        ASSERT_GT(answered, 0);
        EXPECT_EQ(lines[answered - 1], c.mailbox ? QStringLiteral("RING 2") : QStringLiteral("RING 3"));
        // The greeting plays exactly when the call did not go into the mailbox.
        EXPECT_NE(seen(kChannelCallProgress, msg({"PlayGreet", "0"})), c.mailbox);
        // The desktop hears of every caller, whatever the access settings.
        const QStringList announced = withKeyword(kChannelCallerId, QStringLiteral("Tapi_CID"));
        EXPECT_EQ(announced.size(), 1);
        EXPECT_EQ(
            announced.value(0).split(QStringLiteral("\r\n")).mid(0, 4),
            (QStringList{QStringLiteral("Tapi_CID"), QStringLiteral("0"), QStringLiteral("Owner"), c.from}));
        const QByteArray journal = sysJournal().mid(journalBefore.size());
        // The "Admin Answering" ring note appears in the journal only for a mailbox call.
        EXPECT_EQ(journal.contains(" : ->Tapi_Ring(0) Admin Answering(0)"), c.mailbox) << journal.constData();
        EXPECT_EQ(findSpoken(captured(), spoken(kWelcome)).size(), c.mailbox ? 1u : 0u);
        const QByteArray calls = callsJournal().mid(callsBefore.size());
        EXPECT_EQ(
            calls.contains("Voice mailbox opened by caller number     Caller Number : " + c.from.toLatin1()),
            c.mailbox)
            << calls.constData();
        // The count shows that a mailbox call is announced once, and a call by another route not
        // at all.
        EXPECT_EQ(calls.count("Voice mailbox opened"), c.mailbox ? 1 : 0);
        // Every call is logged with name and number, whether or not it opened the mailbox.
        EXPECT_TRUE(calls.contains("Caller Name : Owner     Caller Number : " + c.from.toLatin1()))
            << calls.constData();
    }
}

// A named way of ending the service process, applied to the running QProcess.
struct ServiceEnd {
    const char* name;
    std::function<void(QProcess&)> end;
};

// The owner's mailbox call is written at its end, unlisted, as "Voice
// Mailbox"; a service that ends during it writes it at its next start.
TEST_F(CallerNumber, AMailboxCallTheServiceEndedDuringIsWrittenAtTheNextStart) {
    // A hard kill, the tests' own stop helper, and a terminate request.
    const ServiceEnd ends[] = {
        {"killed", [](QProcess& service) { service.kill(); }},
        {"unloaded", [](QProcess& service) { zolt::test::stopService(service); }},
        {"stopped by its manager's signal", [](QProcess& service) { service.terminate(); }},
    };
    allowOwnerNumber();
    // A welcome long enough that the call is still on when the service ends.
    setPrompt(QStringLiteral("txtRCTTSWllcome"), (kWelcome + QLatin1Char(' ')).repeated(12));
    writeEntries({{"Margaret", "5552001", "0", "0", {}}});
    const QStringList listed = lastLines();
    // The day's log grows across iterations, so each iteration expects exactly one more record
    // than the last.
    size_t written = 0;
    for (const ServiceEnd& e : ends) {
        SCOPED_TRACE(e.name);
        startReady();
        auto owner = call(QString(), 0, 60000, {"--from", kOwnerNumber, "--name", "Owner"});
        // The end must come only once the call is kept as a hidden file; otherwise nothing is left
        // to recover.
        ASSERT_TRUE(waitUntil([&] { return keptUnlisted(); }, 15s));
        e.end(*svc);
        // The stop helper may already have reaped the process, so NotRunning counts as finished
        // too.
        ASSERT_TRUE(svc->state() == QProcess::NotRunning || svc->waitForFinished(15000));
        owner->waitExit(30s);
        // No record may be written before the restart.
        ASSERT_EQ(todaysRecords().size(), written);

        startReady();
        ASSERT_TRUE(waitUntil([&] { return todaysRecords().size() == written + 1; }, 15s));
        ++written;
        const CallRecord rec = todaysRecords().back();
        EXPECT_EQ(rec.CallerNumber.text(), kOwnerNumber);
        EXPECT_EQ(rec.CallerName.text(), QStringLiteral("Owner"));
        EXPECT_EQ(rec.Response.text(), QStringLiteral("Voice Mailbox"));
        EXPECT_EQ(rec.CallType.text(), QStringLiteral("0"));
        EXPECT_EQ(lastLines(), listed);
        // Recovery must also remove the hidden .call file it wrote the record from.
        EXPECT_TRUE(QDir(todaysFolder()).entryList({".*.call"}, QDir::Files | QDir::Hidden).isEmpty());
        // Stopped so that the next iteration's startReady begins a fresh service.
        stopService();
    }
}

} // namespace
} // namespace zolt::test
