// How a service run as a process ends with the desktop: "UNLOAD" when it
// listens, SIGTERM to the process the desktop started when it does not listen
// yet, and nothing at all for a process that is no longer ours; and how one
// that fails without being asked to end is started again, a few times.

#include "common/ChannelMessage.h"
#include "desktop/foundation/ProgramIcon.h"
#include "desktop/foundation/controlpack/TrellisStatusBar.h"
#include "desktop/foundation/controlpack/TrellisToolBar.h"
#include "desktop/foundation/frmSysTray.h"
#include "desktop/foundation/mdlTrans.h"
#include "desktop/startup/DesktopRequests.h"
#include "desktop/startup/ServiceLinkHost.h"
#include "desktop/startup/StartedProcess.h"
#include "platform/channel/uDi.h"
#include "tests/desktop/startup/StartupFixture.h"
#include "tests/support/Programs.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <csignal>
#include <string_view>

namespace zolt::desktop::test {
namespace {

using namespace std::chrono_literals;

using zolt::test::serviceRuns;

class ServiceEndTest : public StartupFixture {
protected:
    void SetUp() override {
        StartupFixture::SetUp();
        mainWindow_.IsLoadedAnswer = true;
    }

    void TearDown() override {
        for (auto& p : programs_) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
        // A stand-in left behind by a failed test.
        for (const QString& line : log()) {
            if (line.startsWith(QStringLiteral("started "))) {
                const qint64 pid = line.mid(8).toLongLong();
                if (StartedProcess(pid, file(QStringLiteral("zoltsvc"))).runs())
                    ::kill(pid_t(pid), SIGKILL);
            }
        }
        if (serviceRuns()) {
            auto msg = zolt::test::startProgram(
                QStringLiteral("zoltmsg"),
                {QStringLiteral("send"), QStringLiteral("205"), QStringLiteral("UNLOAD")}, install_.path());
            msg->waitForFinished(5000);
            waitFor([] { return !serviceRuns(); }, 5000);
        }
        StartupFixture::TearDown();
    }

    bool placeStandin() const {
        return QFile::copy(QStringLiteral(ZOLT_STANDIN_SERVICE), file(QStringLiteral("zoltsvc")));
    }
    void touch(const char* name) const { write(QLatin1String(name), QByteArray()); }

    QStringList log() const {
        QStringList lines = QString::fromUtf8(read(QStringLiteral("standin.log"))).split(QLatin1Char('\n'));
        lines.removeAll(QString());
        return lines;
    }
    // Waits for the stand-in's first line and answers its pid (0 when none).
    qint64 standinPid() const {
        if (!waitFor([&] { return !log().isEmpty(); }))
            return 0;
        return log().constFirst().mid(8).toLongLong();
    }
    bool logged(const QString& line) const {
        return waitFor([&] { return log().contains(line); });
    }
    // The pids of the stand-ins started so far, in order.
    QList<qint64> started() const {
        QList<qint64> pids;
        for (const QString& line : log()) {
            if (line.startsWith(QStringLiteral("started ")))
                pids << line.mid(8).toLongLong();
        }
        return pids;
    }

    // Loads the link with a failed service started again after a short
    // pause, up to restartLimit times.
    static void loadRestarting(ServiceLinkHost& host, int restartLimit = frmProc::Timing().restartLimit) {
        frmProc::Timing timing = shortTiming();
        timing.restartLimit = restartLimit;
        timing.restartPauseMs = 20;
        host.setTiming(timing);
        host.Load();
    }
    // Waits for the journal to say the service is given up.
    bool journalSaysGivenUp() const {
        return waitFor([&] { return install_.journal().contains("It is not started again"); });
    }

    // How many controls listen on the channel, the given one included.
    static int listeners(const uDi& control) {
        return QDir(control.channelFolder()).entryList({QStringLiteral("*.sock")}, QDir::System).size();
    }

    QProcess& desk(const QStringList& args) {
        programs_.push_back(zolt::test::startProgram(QStringLiteral("zoltdesk"), args, install_.path()));
        return *programs_.back();
    }

    std::vector<std::unique_ptr<QProcess>> programs_;
};

struct EndCase {
    const char* name;
    const char* marker;     // a file that shapes the stand-in, or nullptr
    bool answered;          // what the exit's call answers
    QStringList afterStart; // the stand-in's lines after "started"
};

void PrintTo(const EndCase& c, std::ostream* out) {
    *out << c.name;
}

class StandinEndTest : public ServiceEndTest, public testing::WithParamInterface<EndCase> {};

TEST_P(StandinEndTest, TheExitEndsTheServiceItStartedOnlyAsFarAsNeeded) {
    const EndCase& c = GetParam();
    ASSERT_TRUE(placeStandin());
    if (c.marker)
        touch(c.marker);
    ServiceLinkHost host(&reactions_);
    host.setTiming(shortTiming());
    host.Load();
    ASSERT_NE(host.form(), nullptr);
    const qint64 pid = standinPid();
    ASSERT_NE(pid, 0);
    EXPECT_EQ(host.form()->serviceProcessId(), pid);
    const auto shaped = [&](std::string_view marker) { return c.marker && marker == c.marker; };
    if (shaped("standin.bind")) {
        ASSERT_TRUE(logged(QStringLiteral("bound")));
    }
    if (shaped("standin.quick")) {
        ASSERT_TRUE(waitFor([&] { return zolt::test::processGone(pid); }));
    }

    EXPECT_EQ(neighbour<ServiceLink>().EndServiceProcess(), c.answered);
    EXPECT_TRUE(waitFor([&] { return zolt::test::processGone(pid); }));
    if (!c.afterStart.isEmpty()) {
        EXPECT_TRUE(logged(c.afterStart.last()));
    }
    zolt::test::spin(300ms); // a second ending would show by now
    EXPECT_EQ(log().mid(1), c.afterStart);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StandinEndTest,
    testing::Values(
        // Started moments ago, not yet listening: "UNLOAD" is lost, SIGTERM ends it.
        EndCase{"NotListeningYet", nullptr, true, {QStringLiteral("SIGTERM")}},
        // Listening: it hears "UNLOAD" and is never signalled.
        EndCase{"Listening", "standin.bind", true, {QStringLiteral("bound"), QStringLiteral("UNLOAD")}},
        // Ended by itself before the exit: its pid is not signalled.
        EndCase{"AlreadyEnded", "standin.quick", false, {}}),
    [](const testing::TestParamInfo<EndCase>& testCase) { return std::string(testCase.param.name); });

TEST_F(ServiceEndTest, ARealServiceThatListensHearsUnload) {
    ASSERT_TRUE(linkServiceProgram());
    ServiceLinkHost host(&reactions_);
    host.setTiming(shortTiming());
    host.Load();
    ASSERT_NE(host.form(), nullptr);
    ASSERT_NE(host.form()->serviceProcessId(), 0);
    uDi& process = *host.form()->udiProc;
    ASSERT_TRUE(waitFor([&] { return listeners(process) >= 2; }, 20000));

    EXPECT_TRUE(host.EndServiceProcess());
    EXPECT_EQ(process.lastReceivers(), 1);
    EXPECT_TRUE(waitFor([] { return !serviceRuns(); }));
}

TEST_F(ServiceEndTest, ADesktopThatQuitsBeforeItsServiceListensTakesTheServiceAlong) {
    ASSERT_TRUE(placeStandin());
    QProcess& first = desk({});
    const qint64 pid = standinPid();
    ASSERT_NE(pid, 0) << first.readAllStandardError().constData();

    QProcess& quit = desk({QStringLiteral("-uia")});
    ASSERT_TRUE(quit.waitForFinished(10000));
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_TRUE(logged(QStringLiteral("SIGTERM")));
    EXPECT_TRUE(waitFor([&] { return zolt::test::processGone(pid); }));
    EXPECT_EQ(rootValue(QStringLiteral("bRun")), QStringLiteral("0"));
}

TEST_F(ServiceEndTest, OnlyTheProgramThatWasStartedIsEverSignalled) {
    ASSERT_TRUE(placeStandin());
    QProcess& standin = *programs_.emplace_back(std::make_unique<QProcess>());
    standin.start(file(QStringLiteral("zoltsvc")), {QStringLiteral("-gc")});
    ASSERT_TRUE(standin.waitForStarted(5000));
    const qint64 pid = standinPid();
    ASSERT_EQ(pid, standin.processId());

    EXPECT_FALSE(StartedProcess().terminate());
    // The same pid running another program than the one noted.
    const StartedProcess other(pid, zolt::test::programPath(QStringLiteral("zoltsvc")));
    EXPECT_FALSE(other.runs());
    EXPECT_FALSE(other.terminate());
    zolt::test::spin(300ms);
    EXPECT_EQ(standin.state(), QProcess::Running);
    EXPECT_EQ(log().mid(1), QStringList());

    const StartedProcess ours(pid, file(QStringLiteral("zoltsvc")));
    EXPECT_TRUE(ours.runs());
    EXPECT_TRUE(ours.terminate());
    ASSERT_TRUE(standin.waitForFinished(5000));
    EXPECT_EQ(log().mid(1), QStringList{QStringLiteral("SIGTERM")});
    // Ended and reaped: the pid is no longer ours, whatever holds it next.
    EXPECT_FALSE(ours.runs());
    EXPECT_FALSE(ours.terminate());
}

// A service process that fails without being asked to end is started again
// at once, as the unit's Restart=on-failure would; after the restarts the
// window allows it stays ended, and the journal and the owner are told.
TEST_F(ServiceEndTest, AServiceThatFailsIsStartedAgainUpToTheLimitThenLeftEnded) {
    ASSERT_TRUE(placeStandin());
    TrellisStatusBar bar;
    mainWindow_.trlStatusBar1Answer = &bar;
    ServiceLinkHost host(&reactions_);
    loadRestarting(host, 2);
    ASSERT_TRUE(waitFor([&] { return started().size() == 1; }));

    for (int restart = 1; restart <= 2; ++restart) {
        SCOPED_TRACE(restart);
        const qint64 pid = started().last();
        EXPECT_EQ(host.form()->serviceProcessId(), pid);
        ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
        ASSERT_TRUE(waitFor([&] { return started().size() == restart + 1; }))
            << install_.journal().constData();
        EXPECT_TRUE(waitFor([&] { return host.form()->serviceProcessId() == started().last(); }));
        EXPECT_TRUE(install_.journal().contains(
            QStringLiteral("killed by signal 9 (Killed). It was started again (restart %1 of 2")
                .arg(restart)
                .toUtf8()))
            << install_.journal().constData();
        EXPECT_TRUE(bar.currentMessage().contains(QStringLiteral("started again")))
            << qPrintable(bar.currentMessage());
    }

    ASSERT_EQ(::kill(pid_t(started().last()), SIGKILL), 0);
    ASSERT_TRUE(journalSaysGivenUp()) << install_.journal().constData();
    EXPECT_TRUE(bar.currentMessage().contains(QStringLiteral("not started again")))
        << qPrintable(bar.currentMessage());
    zolt::test::spin(300ms); // a further start would show by now
    EXPECT_EQ(started().size(), 3);
    EXPECT_FALSE(serviceRuns());
}

// An end the desktop asked for, or heard another program ask for, is no
// failure, however the process then goes.
TEST_F(ServiceEndTest, AServiceAskedToEndIsNotStartedAgain) {
    const struct {
        const char* name;
        std::function<void(ServiceLinkHost&)> ask;
    } cases[] = {
        {"UNLOAD from another program",
         [](ServiceLinkHost& host) {
             bool heard = false;
             QObject watching;
             QObject::connect(host.form()->udiProc, &uDi::MessageArrived, &watching,
                              [&](const QString& text) { heard = text == QStringLiteral("UNLOAD"); });
             uDi other;
             ASSERT_TRUE(other.Connect(kChannelProcessControl));
             ASSERT_TRUE(other.Send(QStringLiteral("UNLOAD")));
             ASSERT_TRUE(waitFor([&] { return heard; }));
         }},
        {"UNLOAD from the desktop",
         [](ServiceLinkHost& host) { ASSERT_TRUE(host.SendProcess(QStringLiteral("UNLOAD"))); }},
        {"the link unloads", [](ServiceLinkHost& host) { host.Unload(); }},
    };
    ASSERT_TRUE(placeStandin());
    touch("standin.bind");
    TrellisStatusBar bar;
    mainWindow_.trlStatusBar1Answer = &bar;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(file(QStringLiteral("standin.log")));
        ServiceLinkHost host(&reactions_);
        loadRestarting(host);
        ASSERT_TRUE(logged(QStringLiteral("bound")));
        const qint64 pid = started().value(0);
        c.ask(host);
        // Killed before it could end as asked (or just after: either way no failure).
        ::kill(pid_t(pid), SIGKILL);
        ASSERT_TRUE(waitFor([&] { return zolt::test::processGone(pid); }));
        zolt::test::spin(300ms); // a restart would show by now
        EXPECT_EQ(started().size(), 1);
        EXPECT_FALSE(install_.journal().contains("RestartService")) << install_.journal().constData();
        EXPECT_EQ(bar.currentMessage(), QString());
    }
}

// Once the restarts are used up, nothing answers calls: the status line, the
// line button and the tray say so instead of the last line state, until a
// second start of the desktop (its "Show_Me") starts the service again with
// the whole allowance of restarts, and that service reports its line state.
TEST_F(ServiceEndTest, AGivenUpServiceIsShownAsNoneUntilASecondStartBringsItBack) {
    const auto english = mdlTrans::TranslationPath(QStringLiteral("English"));
    ASSERT_TRUE(english && mdlTrans::LoadTranslation(*english) == 0);
    const QString none = gsTextTable(995);
    ASSERT_FALSE(none.isEmpty());
    ASSERT_TRUE(linkServiceProgram());
    TrellisStatusBar bar;
    for (int i = 0; i < 6; ++i)
        bar.AddPanel(QString());
    mainWindow_.trlStatusBar1Answer = &bar;
    TrellisToolBar toolbar;
    toolbar.AddButton(QString(), 0, QStringLiteral("Line Open"));
    mainWindow_.cToolbar1Answer = &toolbar;
    frmSysTray tray;
    mainWindow_.m_frmSysTrayAnswer = &tray;
    ServiceLinkHost host(&reactions_);
    loadRestarting(host, 2);
    const auto killService = [&](qint64 previous) {
        qint64 pid = 0;
        ASSERT_TRUE(waitFor([&] {
            pid = host.form()->serviceProcessId();
            return pid != 0 && pid != previous;
        }));
        ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
        ASSERT_TRUE(waitFor([&] { return zolt::test::processGone(pid); }));
    };
    qint64 last = 0;
    for (int kill = 0; kill < 3; ++kill) {
        killService(last);
        last = host.form()->serviceProcessId();
    }
    ASSERT_TRUE(journalSaysGivenUp()) << install_.journal().constData();
    EXPECT_TRUE(host.form()->NoServiceRuns());
    EXPECT_EQ(bar.PanelText(6), none);
    EXPECT_EQ(toolbar.ButtonCaption(0), gsTextTable(996));
    EXPECT_TRUE(tray.ToolTip().contains(none)) << qPrintable(tray.ToolTip());
    EXPECT_NE(tray.IconHandle().cacheKey(), programIcon().cacheKey());
    EXPECT_FALSE(serviceRuns());

    // The second start's request, as another zoltdesk sends it.
    const int statesBefore = reactions_.count(QStringLiteral("HandleLineStatus"));
    uDi secondStart;
    ASSERT_TRUE(secondStart.Connect(kChannelCallProgress));
    ASSERT_TRUE(secondStart.Send(kShowRequest));
    ASSERT_TRUE(
        waitFor([&] { return reactions_.count(QStringLiteral("HandleLineStatus")) > statesBefore; }, 30000))
        << install_.journal().constData();
    EXPECT_TRUE(serviceRuns());
    EXPECT_FALSE(host.form()->NoServiceRuns());
    EXPECT_FALSE(tray.ToolTip().contains(none)) << qPrintable(tray.ToolTip());
    EXPECT_EQ(tray.IconHandle().cacheKey(), programIcon().cacheKey());

    // A fresh allowance: it fails again and is started again.
    killService(0);
    EXPECT_TRUE(waitFor([&] {
        return install_.journal().count("It was started again (restart 1 of 2") == 2;
    })) << install_.journal().constData();
    EXPECT_TRUE(waitFor([] { return serviceRuns(); }));
}

} // namespace
} // namespace zolt::desktop::test
