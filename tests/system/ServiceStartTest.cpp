/*
 * System tests that start zoltsvc in a fresh TempInstall and judge it by its exit code, stderr,
 * the system journal and the stored calls. They cover a damaged or incomplete settings database,
 * and single-instance behaviour with unloading through zoltmsg channel 205. They also cover a
 * service-mode start while a process-mode service is still ending, and ending on SIGTERM. The rest
 * check the repairs made at start: intents finished or refused, the recent-calls list trimmed and
 * leftover temporaries removed.
 */
#include "calldata/CallChange.h"
#include "common/AppFolder.h"
#include "platform/settings/SettingsStore.h"
#include "tests/support/CallStoreCheck.h"
#include "tests/support/Programs.h"
#include "tests/support/Settings.h"
#include "tests/support/TempInstall.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>

using namespace zolt::test;
using namespace std::chrono_literals;

namespace {

// Waits for the journal line the service writes as it starts.
bool opened(const TempInstall& home) {
    // Polls the joined system journal with waitUntil's default limit; if the line never appears,
    // the result is false.
    return waitUntil([&] { return home.journal().contains("Opening "); });
}

// The stored calls once the store checks clean (a failure lists what it found).
std::map<QString, StoredFolder> settledCalls(const QString& home) {
    QStringList problems;
    std::map<QString, StoredFolder> calls;
    // Each poll clears the problems and reads again, so a failure message lists only the last
    // attempt's problems.
    EXPECT_TRUE(waitUntil([&] {
        problems.clear();
        calls = storedCalls(home, &problems);
        return problems.isEmpty();
    })) << problems.join(QLatin1Char('\n')).toStdString();
    return calls;
}

TEST(ServiceStart, DamagedSettingsAreReportedAndLeftAlone) {
    TempInstall home;
    // Not a sqlite file at all; the last check shows the service left it byte for byte as it was.
    const QByteArray garbage("not a settings database\n");
    home.write(QStringLiteral("Settings.db"), garbage);

    auto svc = startProgram(QStringLiteral("zoltsvc"), {QStringLiteral("-gc")}, home.path());
    ASSERT_TRUE(svc->waitForFinished(10000));
    // A settings failure ends with exit code 1, with the reason both on stderr and in the journal.
    EXPECT_EQ(svc->exitCode(), 1);
    const QByteArray err = svc->readAllStandardError();
    EXPECT_TRUE(err.contains("Settings.db is damaged")) << err.constData();
    EXPECT_TRUE(home.journal().contains("Main:Settings->The settings database"));
    EXPECT_EQ(home.read(QStringLiteral("Settings.db")), garbage);
}

TEST(ServiceStart, ADatabaseWithoutTheTreesTablesIsRefused) {
    TempInstall home;
    {
        // A real SettingsStore builds a valid database from the initial settings and closes it at
        // the end of this scope, before sqlite opens the file directly.
        zolt::settings::SettingsStore store;
        ASSERT_TRUE(
            store.open(zolt::settingsDatabasePath(home.path()), zolt::initialSettingsPath(home.path())));
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(zolt::settingsDatabasePath(home.path())).constData(), &db),
              SQLITE_OK);
    // Only vals is dropped, so the file is still a valid sqlite database that lacks one table the
    // service needs.
    ASSERT_EQ(sqlite3_exec(db, "DROP TABLE vals", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    auto svc = startProgram(QStringLiteral("zoltsvc"), {QStringLiteral("-gc")}, home.path());
    ASSERT_TRUE(svc->waitForFinished(10000));
    EXPECT_EQ(svc->exitCode(), 1);
    const QByteArray err = svc->readAllStandardError();
    EXPECT_TRUE(err.contains("Settings.db is damaged or not a settings database (no such table: vals)"))
        << err.constData();
    // sqlite's text for a success code must not appear as the reason.
    EXPECT_FALSE(err.contains("not an error"));
    const QByteArray journal = home.journal();
    EXPECT_TRUE(journal.contains("Main:Settings->The settings database")) << journal.constData();
    // The service stops before the journal line of a normal start.
    EXPECT_FALSE(journal.contains("Opening "));
}

TEST(ServiceStart, UnloadEndsTheProcessAndASecondInstanceEndsAtOnce) {
    TempInstall home;
    auto first = startProgram(QStringLiteral("zoltsvc"), {QStringLiteral("-gc")}, home.path());
    ASSERT_TRUE(opened(home));

    // A second service for the same installation ends at once with code 0 while the first keeps
    // running.
    auto second = startProgram(QStringLiteral("zoltsvc"), {QStringLiteral("-gc")}, home.path());
    ASSERT_TRUE(second->waitForFinished(10000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);

    // Small letters are not the keyword.
    auto send = [&](const char* text) {
        // An ASSERT inside this void lambda returns only from the lambda, so a failed send is
        // reported but the test goes on.
        auto msg = startProgram(QStringLiteral("zoltmsg"),
                                {QStringLiteral("send"), QStringLiteral("205"), QString::fromLatin1(text)},
                                home.path());
        ASSERT_TRUE(msg->waitForFinished(10000));
        ASSERT_EQ(msg->exitCode(), 0) << msg->readAllStandardError().constData();
    };
    send("unload");
    // After the lower-case word the first service must still be running a second later.
    EXPECT_FALSE(first->waitForFinished(1000));
    send("UNLOAD");
    ASSERT_TRUE(first->waitForFinished(10000));
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 0);
}

// The service the service manager starts (the switch to service mode) while
// the process service it replaces is still ending waits for that one, says
// so once, then takes the line and answers.
TEST(ServiceStart, AServiceStartedWhileTheProcessServiceEndsWaitsForIt) {
    TempInstall home;
    auto process = startProgram(QStringLiteral("zoltsvc"), {QStringLiteral("-gc")}, home.path());
    ASSERT_TRUE(waitForLineEngine(30s));
    // Set while the process-mode service runs, before the second start, which has no -gc.
    setSetting(home, QStringLiteral("Properties\\TabGeneral"), QStringLiteral("ChkRunAsProc"),
               QStringLiteral("1"));
    QProcess unit;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZOLT_HOME"), home.path());
    // Nobody reads its word to the manager.
    env.insert(QStringLiteral("NOTIFY_SOCKET"), home.file(QStringLiteral("notify")));
    unit.setProcessEnvironment(env);
    unit.setWorkingDirectory(home.path());
    // Started directly with QProcess rather than startProgram, so its environment carries exactly
    // the ZOLT_HOME and NOTIFY_SOCKET set above.
    unit.start(programPath(QStringLiteral("zoltsvc")), {});
    ASSERT_TRUE(unit.waitForStarted(10000));
    // The exact waiting line; its count is checked again at the end.
    const QByteArray waiting = "Main:Start->Another answering service of this installation is still running; "
                               "this one starts as soon as it has ended(1)";
    ASSERT_TRUE(waitUntil([&] { return home.journal().contains(waiting); }, 30s))
        << unit.readAllStandardError().constData();
    EXPECT_EQ(unit.state(), QProcess::Running);

    auto unload =
        startProgram(QStringLiteral("zoltmsg"),
                     {QStringLiteral("send"), QStringLiteral("205"), QStringLiteral("UNLOAD")}, home.path());
    ASSERT_TRUE(unload->waitForFinished(10000));
    // The second service is expected to take over only after the first has ended.
    ASSERT_TRUE(process->waitForFinished(15000));
    ASSERT_TRUE(waitForLineEngine(30s)) << home.journal().constData();
    // Three rings of 300 ms and a hangup after 500 ms; the caller prints ANSWERED when the call
    // was picked up.
    auto caller = startProgram(QStringLiteral("linesim"),
                               {QStringLiteral("call"), QStringLiteral("--rings"), QStringLiteral("3"),
                                QStringLiteral("--ring-ms"), QStringLiteral("300"),
                                QStringLiteral("--hangup-ms"), QStringLiteral("500")},
                               home.path());
    ASSERT_TRUE(caller->waitForFinished(60000));
    const QByteArray said = caller->readAllStandardOutput();
    EXPECT_EQ(caller->exitCode(), 0) << caller->readAllStandardError().constData();
    EXPECT_TRUE(said.contains("ANSWERED")) << said.constData();
    // Said once, however long the wait for the first service lasted.
    EXPECT_EQ(home.journal().count(waiting), 1);
    // The second service keeps running after answering, until it is terminated here.
    EXPECT_EQ(unit.state(), QProcess::Running);
    unit.terminate();
    ASSERT_TRUE(unit.waitForFinished(15000));
}

TEST(ServiceStart, TerminateSignalEndsAProcessModeService) {
    TempInstall home;
    auto svc = startProgram(QStringLiteral("zoltsvc"), {QStringLiteral("-gc")}, home.path());
    ASSERT_TRUE(opened(home));
    // SIGTERM must end the service with a normal exit and code 0, not a death by signal.
    svc->terminate();
    ASSERT_TRUE(svc->waitForFinished(10000));
    EXPECT_EQ(svc->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(svc->exitCode(), 0);
}

// A desktop killed in the middle of a move: the service, started next,
// finishes the move before anything else, so the call is in one place, once,
// with its message beside it.
TEST(ServiceStart, AMoveACrashCutShortIsFinishedAsTheServiceStarts) {
    TempInstall home;
    // Folder keys are written with backslashes, as the store check reports them.
    const QString day = QStringLiteral("\\Data\\Log\\2026\\12\\13\\");
    const QString saved = QStringLiteral("\\Data\\Saved\\");
    putCalls(home.path(), day,
             {sampleCall(QStringLiteral("Ann"), QStringLiteral("9:00:00 AM")),
              sampleCall(QStringLiteral("Bob"), QStringLiteral("10:00:00 AM"))});
    // The mover is stopped at its dest-appended step, which leaves the first call in both folders
    // together with an intent file.
    ASSERT_TRUE(runCallMover(home.path(), {QStringLiteral("move"), day, QStringLiteral("1"), saved},
                             QStringLiteral("dest-appended")));
    QStringList problems;
    storedCalls(home.path(), &problems);
    ASSERT_FALSE(problems.isEmpty()); // Ann twice, and the intent

    auto svc = startProgram(QStringLiteral("zoltsvc"), {QStringLiteral("-gc")}, home.path());
    ASSERT_TRUE(opened(home));
    std::map<QString, StoredFolder> after = settledCalls(home.path());
    // The day folder keeps only the second call and the saved folder only the first, each counted
    // once.
    EXPECT_EQ(after[day], (StoredFolder{{"Bob"}, 1}));
    EXPECT_EQ(after[saved], (StoredFolder{{"Ann"}, 1}));
    svc->terminate();
    ASSERT_TRUE(svc->waitForFinished(10000));
}

// What the service finds at intents' places as it starts: a move cut short
// in an installation restored from a backup since (every file has a new
// identity) is completed once; a move of calls into their own folder and a
// FIFO are refused, each with one journal line, and set aside.
TEST(ServiceStart, IntentsOfARestoredInstallationAreSettledOnceAndImpossibleOnesRefused) {
    TempInstall home;
    const QString day = QStringLiteral("\\Data\\Log\\2026\\12\\13\\");
    const QString saved = QStringLiteral("\\Data\\Saved\\");
    const QString recycle = QStringLiteral("\\Data\\Recycle\\");
    const zolt::CallRecord cid = sampleCall(QStringLiteral("Cid"), QStringLiteral("11:00:00 AM"));
    putCalls(home.path(), day,
             {sampleCall(QStringLiteral("Ann"), QStringLiteral("9:00:00 AM")),
              sampleCall(QStringLiteral("Bob"), QStringLiteral("10:00:00 AM"))});
    putCalls(home.path(), saved, {sampleCall(QStringLiteral("Old"), QStringLiteral("8:00:00 AM"))});
    putCalls(home.path(), recycle, {cid});
    ASSERT_TRUE(runCallMover(home.path(), {QStringLiteral("move"), day, QStringLiteral("1"), saved},
                             QStringLiteral("dest-appended")));
    // The copy is made after the interrupted move, so the service meets that move's intent in a
    // copied store.
    ASSERT_TRUE(copyCallStore(home.path()));
    // An intent whose source and destination are the same folder, for the recycle folder's only
    // call, encoded in the form the service reads.
    zolt::mdlCalls::CallChange intoItself;
    intoItself.kind = zolt::mdlCalls::CallChange::Kind::Move;
    intoItself.source = recycle;
    intoItself.dest = recycle;
    intoItself.numbers = {1};
    intoItself.calls = {cid};
    intoItself.destBefore = 0;
    home.write(QStringLiteral("Data/Recycle/.Data.intent"), zolt::mdlCalls::encodeCallChange(intoItself));
    // Opening a FIFO for reading would wait for a writer, so the service has to recognise this one
    // and refuse it.
    ASSERT_EQ(
        ::mkfifo(QFile::encodeName(home.file(QStringLiteral("Data/Saved/.Data.intent"))).constData(), 0600),
        0);

    auto svc = startProgram(QStringLiteral("zoltsvc"), {QStringLiteral("-gc")}, home.path());
    ASSERT_TRUE(opened(home));
    // Both refusals are journalled once the start has gone through the intents.
    EXPECT_TRUE(waitUntil([&] { return home.journal().count(".Data.intent ") >= 2; }));
    std::map<QString, StoredFolder> after = settledCalls(home.path());
    EXPECT_EQ(after[day], (StoredFolder{{"Bob"}, 1}));
    // The old call followed by the moved one, two in all: the cut move was completed once, not
    // twice.
    EXPECT_EQ(after[saved], (StoredFolder{{"Old", "Ann"}, 2}));
    EXPECT_EQ(after[recycle], (StoredFolder{{"Cid"}, 1}));
    const QByteArray journal = home.journal();
    // Exactly two refusal lines, one for each intent, with no repeats.
    EXPECT_EQ(journal.count(".Data.intent "), 2) << journal.constData();
    EXPECT_TRUE(journal.contains("\\Data\\Recycle\\.Data.intent moves calls into the folder they are in"))
        << journal.constData();
    EXPECT_TRUE(journal.contains("\\Data\\Saved\\.Data.intent is a FIFO")) << journal.constData();
    // Each refused intent is gone from its place and a .Data.refused-intent file is there instead.
    for (const char* folder : {"Data/Recycle/", "Data/Saved/"}) {
        EXPECT_FALSE(
            QFileInfo(home.file(QString::fromLatin1(folder) + QStringLiteral(".Data.intent"))).exists());
        EXPECT_TRUE(QFileInfo(home.file(QString::fromLatin1(folder) + QStringLiteral(".Data.refused-intent")))
                        .exists());
    }
    svc->terminate();
    ASSERT_TRUE(svc->waitForFinished(10000));
}

// What changes of calls cut short and killed rewrites of records leave
// behind: the service, as it starts, drops the list lines that name calls
// that are not there and removes the temporaries, and says so.
TEST(ServiceStart, AListNamingCallsThatAreNotThereAndLeftTemporariesAreMended) {
    TempInstall home;
    const QString day = QStringLiteral("\\Data\\Log\\2026\\12\\13\\");
    putCalls(home.path(), day,
             {sampleCall(QStringLiteral("Ann"), QStringLiteral("9:00:00 AM")),
              sampleCall(QStringLiteral("Bob"), QStringLiteral("10:00:00 AM"))});
    putCalls(home.path(), QStringLiteral("\\Data\\Saved\\"),
             {sampleCall(QStringLiteral("Old"), QStringLiteral("8:00:00 AM"))});
    // Calls 2 and 1 of the day folder exist; call 5 of that two-call folder and the missing Gone
    // folder do not. So two lines go and two stay, in their order.
    home.write(QStringLiteral("Data/Last"),
               zolt::joinLastLines({QStringLiteral("2:") + day, QStringLiteral("5:") + day,
                                    QStringLiteral("1:\\Data\\Saved\\Gone\\"), QStringLiteral("1:") + day}));
    // One leftover temporary in the day folder and one in the saved folder, each 4096 bytes.
    const QStringList temporaries = {QStringLiteral("Data/Log/2026/12/13/.Data.0badc0de"),
                                     QStringLiteral("Data/Saved/.Data.1234abcd")};
    for (const QString& file : temporaries)
        home.write(file, QByteArray(4096, 't'));

    // Both repairs are made by the start alone, with nothing sent to the service.
    auto svc = startProgram(QStringLiteral("zoltsvc"), {QStringLiteral("-gc")}, home.path());
    ASSERT_TRUE(opened(home));
    EXPECT_TRUE(waitUntil([&] {
        return home.journal().contains(
            "2 lines of the recent-calls list named calls that are not there and were removed");
    })) << home.journal().constData();
    EXPECT_EQ(zolt::splitLastLines(home.read(QStringLiteral("Data/Last"))),
              (QStringList{QStringLiteral("2:") + day, QStringLiteral("1:") + day}));
    for (const QString& file : temporaries)
        EXPECT_FALSE(QFileInfo::exists(home.file(file))) << file.toStdString();
    EXPECT_TRUE(home.journal().contains("2 unfinished rewrites of call records were removed"))
        << home.journal().constData();
    svc->terminate();
    ASSERT_TRUE(svc->waitForFinished(10000));
}

} // namespace
