// The real zoltdesk program against a real answering service in a fresh
// installation folder.

#include "common/ChannelMessage.h"
#include "platform/channel/uDi.h"
#include "platform/shell/DesktopEntry.h"
#include "platform/shell/MenuEntry.h"
#include "tests/desktop/startup/StartupFixture.h"
#include "tests/platform/telephony/LineTestSupport.h"
#include "tests/support/CallStoreCheck.h"
#include "tests/support/Programs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <csignal>

namespace zolt::desktop::test {
namespace {

using zolt::test::serviceRuns;

// The pid of the running "PROGRAM -gc", 0 when none runs.
qint64 serviceProcess(const QString& program) {
    const QByteArray wanted = QFile::encodeName(program) + QByteArray("\0-gc\0", 5);
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (number && command.open(QIODevice::ReadOnly) && command.readAll() == wanted &&
            !zolt::test::processGone(pid))
            return pid;
    }
    return 0;
}

class DesktopProgramTest : public StartupFixture {
protected:
    void SetUp() override {
        StartupFixture::SetUp();
        ASSERT_TRUE(linkServiceProgram());
    }
    void TearDown() override {
        for (auto& p : programs_) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
        // A service left behind by a failed test ends with its "UNLOAD", or
        // with its unit.
        systemctl_.stopUnit();
        zolt::test::unloadService();
        StartupFixture::TearDown();
    }
    // Counts the line status the service sends: its answers to greetings and
    // its report once it has opened the line.
    void countLineStatus() {
        ASSERT_TRUE(callProgress_.Connect(kChannelCallProgress));
        QObject::connect(&callProgress_, &uDi::MessageArrived, [this](const QString& text) {
            lineStatus_ += text.startsWith(QStringLiteral("LineStatus\r\n")) ? 1 : 0;
            shown_ += text == QStringLiteral("Show_Me_OK") ? 1 : 0;
        });
    }
    QProcess& desk(const QStringList& args) {
        programs_.push_back(zolt::test::startProgram(QStringLiteral("zoltdesk"), args, install_.path()));
        return *programs_.back();
    }
    std::vector<std::unique_ptr<QProcess>> programs_;
    uDi callProgress_;
    int lineStatus_ = 0;
    // The running desktop's word that its window shows, as every control of
    // the channel hears it.
    int shown_ = 0;
};

TEST_F(DesktopProgramTest, StartsGreetsAndFollowsTheServiceThenQuitsOnRequest) {
    // The desktop greets the service three times, and the service's line
    // state comes back: as answers to the greetings that find it up, or as its
    // own report once it has opened the line (on a busy machine it may start
    // after all three).
    uDi lineCommands;
    ASSERT_TRUE(lineCommands.Connect(kChannelLineCommand));
    int hellos = 0;
    QObject::connect(&lineCommands, &uDi::MessageArrived,
                     [&](const QString& text) { hellos += text == QStringLiteral("HELLO") ? 1 : 0; });
    countLineStatus();
    QProcess& first = desk({});
    ASSERT_TRUE(waitFor([&] { return hellos >= 3 && lineStatus_ >= 1; }, 30000))
        << hellos << ' ' << lineStatus_ << first.readAllStandardOutput().constData()
        << first.readAllStandardError().constData();
    EXPECT_TRUE(serviceRuns());
    // The main window is loaded.
    EXPECT_EQ(rootValue(QStringLiteral("bRun")), QStringLiteral("1"));

    // A second start has the first one show its window (it answers once the
    // window is up), then ends; the first goes on.
    QProcess& second = desk({});
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().constData();
    EXPECT_EQ(first.state(), QProcess::Running);

    // "-uia" makes the running one quit; its service process goes with it.
    QProcess& quit = desk({QStringLiteral("-uia")});
    ASSERT_TRUE(quit.waitForFinished(10000));
    EXPECT_EQ(quit.exitCode(), 0);
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(rootValue(QStringLiteral("bRun")), QStringLiteral("0"));
    EXPECT_TRUE(waitFor([] { return !serviceRuns(); }));
}

// Service mode stored, but no user service manager answers (a session
// without one): the desktop runs the service as a process, which answers.
TEST_F(DesktopProgramTest, WithoutAServiceManagerTheServiceRunsAsAProcessAndAnswers) {
    systemctl_.setUnreachable(true);
    setSetting(QStringLiteral("Properties\\TabGeneral"), QStringLiteral("ChkRunAsProc"), QStringLiteral("1"));
    countLineStatus();
    QProcess& desktop = desk({});
    ASSERT_TRUE(waitFor([&] { return lineStatus_ >= 1; }, 30000))
        << desktop.readAllStandardOutput().constData() << desktop.readAllStandardError().constData();
    EXPECT_TRUE(serviceRuns());
    EXPECT_EQ(setting(QStringLiteral("Properties\\TabGeneral"), QStringLiteral("ChkRunAsProc")),
              QStringLiteral("0"));
    // Nothing was installed or started through the manager.
    EXPECT_FALSE(QFile::exists(unitFile()));
    EXPECT_EQ(systemctl_.changes(), QStringList());

    QProcess& quit = desk({QStringLiteral("-uia")});
    ASSERT_TRUE(quit.waitForFinished(10000));
    ASSERT_TRUE(desktop.waitForFinished(10000));
    EXPECT_TRUE(waitFor([] { return !serviceRuns(); }));
}

TEST_F(DesktopProgramTest, UnloadAppWithNoDesktopRunningSaysSoAndChangesNothing) {
    QProcess& quit = desk({QStringLiteral("-uia")});
    ASSERT_TRUE(quit.waitForFinished(10000));
    EXPECT_NE(quit.exitCode(), 0);
    EXPECT_TRUE(quit.readAllStandardError().contains("no zoltdesk of this installation answered"));
    EXPECT_FALSE(serviceRuns());
    EXPECT_EQ(rootValue(QStringLiteral("First")), QStringLiteral("0"));
}

// The first start puts the program into the application menu; "-uis", the
// installation's removal, takes it out again.
TEST_F(DesktopProgramTest, TheFirstStartPutsItInTheApplicationMenuAndUninstallTakesItOut) {
    // The first run sets the service up as a unit, which the stand-in manager
    // runs: the process service may be ended before it is up.
    systemctl_.setRunsUnit(true);
    setSetting(QString(), QStringLiteral("First"), QStringLiteral("1"));
    countLineStatus();
    QProcess& first = desk({});
    ASSERT_TRUE(waitFor([&] { return lineStatus_ >= 1; }, 60000));
    QFile entry(shell::menuEntryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    entry.close();
    EXPECT_EQ(shell::parseExecValue(*shell::desktopEntryValue(text, QStringLiteral("Exec"))),
              QStringList({QStringLiteral("/usr/bin/env"), QStringLiteral("ZOLT_HOME=") + install_.path(),
                           zolt::test::programPath(QStringLiteral("zoltdesk"))}));
    EXPECT_TRUE(QFile::exists(shell::menuIconPath(256)));

    QProcess& quit = desk({QStringLiteral("-uia")});
    ASSERT_TRUE(quit.waitForFinished(15000));
    ASSERT_TRUE(first.waitForFinished(10000));
    QProcess& uninstall = desk({QStringLiteral("-uis")});
    ASSERT_TRUE(uninstall.waitForFinished(15000));
    EXPECT_EQ(uninstall.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(shell::menuEntryPath()));
    EXPECT_FALSE(QFile::exists(shell::menuIconPath(256)));
    EXPECT_TRUE(waitFor([] { return !serviceRuns(); }, 30000));
}

// The first start switches to service mode: the process service closes the
// line as it ends, which is no choice of the owner's. The unit's service
// opens the line as the owner left it, and answers.
TEST_F(DesktopProgramTest, TheFirstStartsSwitchToServiceModeLeavesTheLineAsTheOwnerLeftIt) {
    systemctl_.setRunsUnit(true);
    setSetting(QString(), QStringLiteral("First"), QStringLiteral("1"));
    setSetting(QStringLiteral("Properties\\TabGeneral"), QStringLiteral("ChkRunAsProc"), QStringLiteral("0"));
    setSetting(QStringLiteral("Properties\\TabLineStat"), QStringLiteral("cmbLineStat"), QStringLiteral("0"));
    QProcess& desktop = desk({});
    ASSERT_TRUE(waitFor([&] { return systemctl_.unitProcess() != 0; }, 60000))
        << desktop.readAllStandardError().constData();
    ASSERT_TRUE(zolt::test::waitForLineEngine(std::chrono::seconds(60))) << install_.journal().constData();
    zolt::test::LinesimRun caller(
        {"call", "--from", "5551234", "--rings", "3", "--ring-ms", "300", "--hangup-ms", "500"},
        install_.path());
    EXPECT_EQ(caller.waitExit(std::chrono::seconds(60)), 0) << qPrintable(caller.errors());
    EXPECT_TRUE(caller.has(QStringLiteral("ANSWERED"))) << qPrintable(caller.lines().join('|'));
    EXPECT_EQ(setting(QStringLiteral("Properties\\TabLineStat"), QStringLiteral("cmbLineStat")),
              QStringLiteral("0"));

    QProcess& quit = desk({QStringLiteral("-uia")});
    ASSERT_TRUE(quit.waitForFinished(15000));
    ASSERT_TRUE(desktop.waitForFinished(10000));
    systemctl_.stopUnit();
    EXPECT_TRUE(waitFor([] { return !serviceRuns(); }, 30000));
}

// A service process that dies under a running desktop is started again: the
// next call is answered and stored, and the journal says what happened.
TEST_F(DesktopProgramTest, AServiceProcessThatDiesIsStartedAgainAndAnswersTheNextCall) {
    countLineStatus();
    QProcess& desktop = desk({});
    ASSERT_TRUE(waitFor([&] { return lineStatus_ >= 1; }, 30000))
        << desktop.readAllStandardError().constData();
    const QString program = file(QStringLiteral("zoltsvc"));
    const qint64 first = serviceProcess(program);
    ASSERT_NE(first, 0);
    ASSERT_EQ(::kill(pid_t(first), SIGKILL), 0);

    qint64 next = 0;
    ASSERT_TRUE(waitFor(
        [&] {
            next = serviceProcess(program);
            return next != 0 && next != first;
        },
        30000));
    ASSERT_TRUE(zolt::test::waitForLineEngine(std::chrono::seconds(30)));
    zolt::test::LinesimRun caller({"call", "--from", "5551234", "--name", "Ann Example", "--rings", "6",
                                   "--ring-ms", "400", "--hangup-ms", "1500"},
                                  install_.path());
    EXPECT_EQ(caller.waitExit(std::chrono::seconds(60)), 0) << qPrintable(caller.errors());
    EXPECT_TRUE(caller.has(QStringLiteral("ANSWERED"))) << qPrintable(caller.lines().join('|'));
    QStringList problems;
    QStringList callers;
    ASSERT_TRUE(waitFor([&] {
        callers.clear();
        for (const auto& [key, folder] : zolt::test::storedCalls(install_.path(), &problems))
            callers += folder.callers;
        return callers.contains(QStringLiteral("Ann Example"));
    })) << qPrintable(callers.join('|'));
    const QByteArray journal = install_.journal();
    EXPECT_TRUE(
        journal.contains("RestartService->The answering service process ended unexpectedly: killed by "
                         "signal 9"))
        << journal.constData();

    // The desktop's own exit takes the new one along, and nothing starts it again.
    QProcess& quit = desk({QStringLiteral("-uia")});
    ASSERT_TRUE(quit.waitForFinished(15000));
    ASSERT_TRUE(desktop.waitForFinished(10000));
    EXPECT_TRUE(waitFor([] { return !serviceRuns(); }));
    EXPECT_TRUE(waitFor([&] { return zolt::test::processGone(next); }));
}

// A loginctl that stalls never holds up the desktop: lingering is read in
// the background, so a running desktop's window comes up on request while
// the loginctl it asked still has not answered. So at a start in service
// mode, and while a first run sets the unit up.
TEST_F(DesktopProgramTest, AStalledLoginctlNeverHoldsUpTheStart) {
    const struct {
        const char* name;
        bool firstRun;
    } cases[] = {{"a start in service mode", false}, {"a first run", true}};
    countLineStatus();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        systemctl_.setLingerStall(0);
        QFile::remove(unitFile());
        systemctl_.setLoadState(QStringLiteral("not-found"));
        systemctl_.setActiveState(QStringLiteral("inactive"));
        if (c.firstRun) {
            // The stand-in manager runs the unit it sets up.
            systemctl_.setRunsUnit(true);
            setSetting(QString(), QStringLiteral("First"), QStringLiteral("1"));
            setSetting(QStringLiteral("Properties\\TabGeneral"), QStringLiteral("ChkRunAsProc"),
                       QStringLiteral("0"));
        } else {
            systemctl_.installUnitFor(install_.path(), QStringLiteral("active"));
            setSetting(QStringLiteral("Properties\\TabGeneral"), QStringLiteral("ChkRunAsProc"),
                       QStringLiteral("1"));
        }
        systemctl_.setLingerStall(60);
        const qsizetype before = systemctl_.stalledLoginctls().size();
        shown_ = 0;
        QProcess& desktop = desk({});
        // The start asks for lingering as it brings up the service link, or
        // sets up the unit.
        ASSERT_TRUE(waitFor([&] { return systemctl_.stalledLoginctls().size() > before; }, 60000))
            << desktop.readAllStandardError().constData();
        ASSERT_TRUE(callProgress_.Send(QStringLiteral("Show_Me")));
        ASSERT_TRUE(waitFor([&] { return shown_ >= 1; }, 60000))
            << desktop.readAllStandardError().constData();
        // Answered while the loginctl asked still stalls.
        const QList<qint64> stalled = systemctl_.stalledLoginctls().mid(before);
        EXPECT_TRUE(std::any_of(stalled.begin(), stalled.end(), [](qint64 pid) {
            return !zolt::test::processGone(pid);
        })) << "every loginctl asked had ended before the window came up";

        QProcess& quit = desk({QStringLiteral("-uia")});
        ASSERT_TRUE(quit.waitForFinished(60000));
        EXPECT_EQ(quit.exitCode(), 0);
        ASSERT_TRUE(desktop.waitForFinished(60000));
        for (const qint64 pid : systemctl_.stalledLoginctls())
            ::kill(pid_t(pid), SIGKILL);
        systemctl_.stopUnit();
        zolt::test::unloadService();
    }
}

// A second start while the program sits in the tray brings it forward; a
// second start for the tray ends without a word.
TEST_F(DesktopProgramTest, ASecondStartBringsTheProgramInTheTrayForward) {
    countLineStatus();
    QProcess& first = desk({QStringLiteral("-st")});
    ASSERT_TRUE(waitFor([&] { return lineStatus_ >= 1; }, 30000));
    const struct {
        QStringList args;
        int shown;
    } cases[] = {{{}, 1}, {{QStringLiteral("-st")}, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.args.join(QLatin1Char(' '))));
        shown_ = 0;
        QProcess& second = desk(c.args);
        ASSERT_TRUE(second.waitForFinished(15000));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().constData();
        zolt::test::spin(std::chrono::milliseconds(200));
        EXPECT_EQ(shown_, c.shown);
        EXPECT_EQ(first.state(), QProcess::Running);
    }
    QProcess& quit = desk({QStringLiteral("-uia")});
    ASSERT_TRUE(quit.waitForFinished(15000));
    EXPECT_EQ(quit.exitCode(), 0);
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_TRUE(waitFor([] { return !serviceRuns(); }));
}

// "-uia" sent while the other desktop starts: taken as soon as that one holds
// its instance lock (before that it says nobody answered), and the starting
// desktop ends.
TEST_F(DesktopProgramTest, UnloadAppDuringTheStartIsTakenOrSaysItWasNot) {
    setSetting(QString(), QStringLiteral("First"), QStringLiteral("1"));
    QProcess& starting = desk({});
    int refused = 0;
    bool taken = false;
    QElapsedTimer clock;
    clock.start();
    while (!taken && !clock.hasExpired(90000)) {
        QProcess& quit = desk({QStringLiteral("-uia")});
        ASSERT_TRUE(quit.waitForFinished(60000));
        taken = quit.exitCode() == 0;
        refused += taken ? 0 : 1;
        // Asked again in steps, so that the askers, each a desktop program
        // of their own, do not starve the one that starts.
        if (!taken)
            zolt::test::spin(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(taken) << "refused " << refused << " times; the starting desktop "
                       << (starting.state() == QProcess::Running ? "runs" : "ended") << ": "
                       << starting.readAllStandardError().constData();
    // A quit taken during the service's installation waits for its end.
    ASSERT_TRUE(starting.waitForFinished(60000))
        << starting.readAllStandardOutput().constData() << starting.readAllStandardError().constData();
    EXPECT_EQ(starting.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(starting.exitCode(), 0);
    EXPECT_TRUE(waitFor([] { return !serviceRuns(); }, 30000));
}

} // namespace
} // namespace zolt::desktop::test
