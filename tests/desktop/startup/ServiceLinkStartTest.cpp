#include "common/AppFolder.h"
#include "common/ChannelMessage.h"
#include "desktop/foundation/frmSysTray.h"
#include "desktop/startup/ServiceLinkHost.h"
#include "platform/channel/ChannelFolder.h"
#include "platform/channel/uDi.h"
#include "tests/desktop/startup/StartupFixture.h"
#include "tests/support/Programs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace zolt::desktop::test {
namespace {

using zolt::test::serviceRuns;

class ServiceLinkStartTest : public StartupFixture {
protected:
    void TearDown() override {
        if (!blocked_.isEmpty())
            QDir().rmdir(blocked_);
        // A service left behind by a failed test ends with its "UNLOAD".
        zolt::test::unloadService();
        StartupFixture::TearDown();
    }

    // Makes the channel's folder one that no control may use (open to others).
    void blockChannel(long channel) {
        QString error;
        const QString folder = zolt::channel::prepareInstallationFolder(&error);
        ASSERT_FALSE(folder.isEmpty()) << qPrintable(error);
        blocked_ = folder + QLatin1Char('/') + QString::number(channel);
        ASSERT_EQ(::mkdir(QFile::encodeName(blocked_).constData(), 0755), 0);
        ::chmod(QFile::encodeName(blocked_).constData(), 0755);
    }

    // Loads in service mode with the unit installed in unitState; the
    // manager's calls count from the load, and loaded turns true once it is done.
    std::unique_ptr<frmProc> loadInServiceMode(const QString& unitState, bool& loaded) {
        systemctl_.installUnitFor(install_.path(), unitState);
        globals().gbServiceMode = true;
        mainWindow_.IsLoadedAnswer = true;
        systemctl_.clearCalls();
        auto form = makeForm();
        form->Form_Load([&loaded] { loaded = true; });
        return form;
    }

    QString blocked_;
};

TEST_F(ServiceLinkStartTest, LoadedWithoutTheMainWindowItBindsAndStartsNothing) {
    auto form = makeForm();
    globals().gsInstallFolder.clear();
    form->Form_Load();
    EXPECT_EQ(globals().gsInstallFolder, install_.path() + QLatin1Char('/'));
    EXPECT_EQ(form->sCallStatus, QStringLiteral("NOTHING"));
    EXPECT_TRUE(form->tmrCheck->isActive());
    EXPECT_FALSE(form->tmrHello->isActive());
    for (uDi* control : {form->udiOut, form->udiIn, form->uDiTTS, form->udiProc, form->uDiCallerID,
                         form->udiIdle, form->udiMail})
        EXPECT_FALSE(control->isConnected()) << qPrintable(control->objectName());
    EXPECT_EQ(form->serviceProcessId(), 0);
    EXPECT_EQ(reactions_.calls, QStringList());
}

TEST_F(ServiceLinkStartTest, ProcessModeStartsTheServiceAndGreetsItThreeTimes) {
    ASSERT_TRUE(linkServiceProgram());
    mainWindow_.IsLoadedAnswer = true;
    frmSysTray tray;
    mainWindow_.m_frmSysTrayAnswer = &tray;
    uDi listener;
    ASSERT_TRUE(listener.Connect(kChannelLineCommand));
    int hellos = 0;
    QObject::connect(&listener, &uDi::MessageArrived,
                     [&](const QString& text) { hellos += text == QStringLiteral("HELLO") ? 1 : 0; });

    auto form = makeForm();
    bool loaded = false;
    form->Form_Load([&] { loaded = true; });
    EXPECT_TRUE(loaded);
    EXPECT_NE(form->serviceProcessId(), 0);
    EXPECT_FALSE(globals().gbLoading);
    EXPECT_EQ(tray.ToolTip(), globals().gsAppTitle);
    EXPECT_EQ(reactions_.calls.value(0), QStringLiteral("LoadMailRelay()"));
    for (uDi* control : {form->udiOut, form->udiIn, form->uDiTTS, form->udiProc, form->uDiCallerID,
                         form->udiIdle, form->udiMail})
        EXPECT_TRUE(control->isConnected()) << qPrintable(control->objectName());

    // The load's greeting and two ticks.
    ASSERT_TRUE(waitFor([&] { return hellos >= 3 && !form->tmrHello->isActive(); }, 20000)) << hellos;
    EXPECT_EQ(hellos, 3);
    EXPECT_EQ(form->lHelloCount, 0);
    // The line state comes back: as the answer to a greeting that found the
    // service up, or as the service's own report once it has opened the line
    // (on a busy machine it may start after all three).
    const auto lineStatus = [&] { return reactions_.count(QStringLiteral("HandleLineStatus")); };
    ASSERT_TRUE(waitFor([&] { return lineStatus() >= 1; }, 20000))
        << qPrintable(reactions_.calls.join(QLatin1Char(' ')));
    EXPECT_EQ(reactions_.calls.last(), QStringLiteral("HandleLineStatus(0|0|0)"));

    // Switched on again after a call: two more greetings, which the running
    // service answers.
    const int before = lineStatus();
    form->tmrHello->start();
    ASSERT_TRUE(waitFor(
        [&] { return hellos >= 5 && !form->tmrHello->isActive() && lineStatus() >= before + 2; }, 20000))
        << hellos << ' ' << qPrintable(reactions_.calls.join(QLatin1Char(' ')));
    EXPECT_EQ(hellos, 5);

    // The process ends with its "UNLOAD".
    EXPECT_TRUE(serviceRuns());
    EXPECT_TRUE(form->SendProcess(QStringLiteral("UNLOAD")));
    EXPECT_TRUE(waitFor([] { return !serviceRuns(); }));
}

// A service that comes up only after the desktop's greetings are over (a slow
// start, a unit the manager starts late) reports the line state itself, also
// of a line it keeps closed, so the desktop shows it all the same.
TEST_F(ServiceLinkStartTest, AServiceThatComesUpAfterTheGreetingsStillReportsItsLineState) {
    setSetting(QStringLiteral("Properties\\TabLineStat"), QStringLiteral("cmbLineStat"), QStringLiteral("1"));
    mainWindow_.IsLoadedAnswer = true;
    auto form = makeForm();
    // No service program in the installation yet: the greetings find nobody.
    form->Form_Load();
    ASSERT_TRUE(waitFor([&] { return !form->tmrHello->isActive(); }, 20000));
    EXPECT_EQ(reactions_.count(QStringLiteral("HandleLineStatus")), 0);

    auto service = zolt::test::startService(install_.path());
    ASSERT_TRUE(waitFor([&] { return reactions_.count(QStringLiteral("HandleLineStatus")) > 0; }, 30000))
        << qPrintable(reactions_.calls.join(QLatin1Char(' ')));
    EXPECT_TRUE(reactions_.calls.contains(QStringLiteral("HandleLineStatus(0|1|0)")))
        << qPrintable(reactions_.calls.join(QLatin1Char(' ')));
    zolt::test::stopService(*service);
}

TEST_F(ServiceLinkStartTest, ProcessModeStartsTheProgramWithAnArgumentListWhateverTheFolder) {
    QTemporaryDir odd(QDir::tempPath() + QStringLiteral("/zolt dir 'q' \"x\" XXXXXX"));
    ASSERT_TRUE(odd.isValid());
    QFile script(odd.filePath(QStringLiteral("zoltsvc")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The report is written aside and renamed, so it is never read half written.
    script.write("#!/bin/sh\nd=\"$(dirname \"$0\")\"\n"
                 "{ pwd; for a in \"$@\"; do echo \"[$a]\"; done; } > \"$d/started.part\" &&\n"
                 "mv \"$d/started.part\" \"$d/started\"\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    DesktopGlobals oddGlobals(odd.path());
    ScopedGlobals scope(oddGlobals);
    ScopedNeighbour<MainWindow> main(mainWindow_);
    mainWindow_.IsLoadedAnswer = true;
    auto form = makeForm();
    form->Form_Load();
    ASSERT_TRUE(waitFor([&] { return QFile::exists(odd.filePath(QStringLiteral("started"))); }));
    QFile started(odd.filePath(QStringLiteral("started")));
    ASSERT_TRUE(started.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(started.readAll()), odd.path() + QStringLiteral("\n[-gc]\n"));
}

TEST_F(ServiceLinkStartTest, ServiceModeWithFreeChannelsLeavesARunningServiceAlone) {
    bool loaded = false;
    auto form = loadInServiceMode(QStringLiteral("active"), loaded);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(systemctl_.changes(), QStringList());
    EXPECT_EQ(form->serviceProcessId(), 0);
    EXPECT_TRUE(form->udiMail->isConnected());
    EXPECT_EQ(setting(QStringLiteral("Properties\\TabGeneral"), QStringLiteral("ChkRunAsProc")),
              QStringLiteral("1"));
}

TEST_F(ServiceLinkStartTest, ALoadThatFindsTheServiceRunningSwitchesToServiceMode) {
    systemctl_.installUnitFor(install_.path(), QStringLiteral("active"));
    ASSERT_FALSE(globals().gbServiceMode);
    mainWindow_.IsLoadedAnswer = true;
    auto form = makeForm();
    form->Form_Load();
    EXPECT_TRUE(globals().gbServiceMode);
    EXPECT_EQ(form->lServiceState, 4);
    EXPECT_EQ(setting(QStringLiteral("Properties\\TabGeneral"), QStringLiteral("ChkRunAsProc")),
              QStringLiteral("1"));
    // Service mode starts no process of its own.
    EXPECT_EQ(form->serviceProcessId(), 0);
}

TEST_F(ServiceLinkStartTest, ServiceModeRestartsARunningServiceThatHoldsAChannel) {
    blockChannel(kChannelCallProgress);
    bool loaded = false;
    auto form = loadInServiceMode(QStringLiteral("active"), loaded);
    EXPECT_FALSE(loaded); // the restart waits on timers
    EXPECT_TRUE(globals().gbLoading);
    ASSERT_TRUE(waitFor([&] { return loaded; }));
    EXPECT_EQ(systemctl_.changes(), QStringList({QStringLiteral("--user stop --no-block zoltsvc.service"),
                                                 QStringLiteral("--user start --no-block zoltsvc.service")}));
    EXPECT_EQ(systemctl_.activeState(), QStringLiteral("active"));
    EXPECT_FALSE(globals().gbLoading);
    EXPECT_TRUE(form->udiOut->isConnected());
    EXPECT_TRUE(form->udiMail->isConnected());
    EXPECT_FALSE(form->udiIn->isConnected());
    EXPECT_TRUE(form->tmrHello->isActive());
}

TEST_F(ServiceLinkStartTest, ServiceModeNeverStartsAStoppedService) {
    blockChannel(kChannelCallProgress);
    bool loaded = false;
    auto form = loadInServiceMode(QStringLiteral("inactive"), loaded);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(systemctl_.changes(), QStringList());
    EXPECT_EQ(form->serviceProcessId(), 0);
    EXPECT_TRUE(form->udiOut->isConnected());
}

// Service mode where no unit answers for this installation (a session
// without a user manager, a unit removed by hand): the service runs as a
// process and answers all the same, and the owner is told once.
TEST_F(ServiceLinkStartTest, ServiceModeWithoutAUnitToRunRunsTheServiceAsAProcess) {
    ASSERT_TRUE(linkServiceProgram());
    const struct {
        const char* name;
        bool unreachable;
        const char* said;
    } cases[] = {{"no manager", true, "cannot be reached"}, {"no unit", false, "not set up"}};
    mainWindow_.IsLoadedAnswer = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        systemctl_.setUnreachable(c.unreachable);
        setSetting(QStringLiteral("Properties\\TabGeneral"), QStringLiteral("ChkRunAsProc"),
                   QStringLiteral("1"));
        globals().gbServiceMode = true;
        reactions_.calls.clear();
        const qsizetype before = answers_.messages().size();
        auto form = makeForm();
        bool loaded = false;
        form->Form_Load([&] { loaded = true; });
        ASSERT_TRUE(waitFor([&] { return loaded; }));
        EXPECT_FALSE(globals().gbServiceMode);
        EXPECT_EQ(setting(QStringLiteral("Properties\\TabGeneral"), QStringLiteral("ChkRunAsProc")),
                  QStringLiteral("0"));
        EXPECT_NE(form->serviceProcessId(), 0);
        // The service answers the greetings.
        ASSERT_TRUE(waitFor([&] { return reactions_.count(QStringLiteral("HandleLineStatus")) > 0; }, 20000));
        ASSERT_EQ(answers_.messages().size(), before + 1);
        EXPECT_TRUE(answers_.messages().last().text.contains(QString::fromLatin1(c.said)))
            << qPrintable(answers_.messages().last().text);
        EXPECT_FALSE(QFile::exists(unitFile()));
        EXPECT_TRUE(form->SendProcess(QStringLiteral("UNLOAD")));
        EXPECT_TRUE(waitFor([] { return !serviceRuns(); }));
    }
}

TEST_F(ServiceLinkStartTest, SendsAttachFirstAndReachTheirChannels) {
    auto form = makeForm();
    form->Form_Load(); // no main window: nothing bound yet
    const struct {
        long channel;
        std::function<bool(const QString&)> send;
    } senders[] = {
        {kChannelProcessControl, [&](const QString& t) { return form->SendProcess(t); }},
        {kChannelLineCommand, [&](const QString& t) { return form->SendLine(t); }},
    };
    for (const auto& s : senders) {
        uDi listener;
        ASSERT_TRUE(listener.Connect(s.channel));
        QStringList got;
        QObject::connect(&listener, &uDi::MessageArrived, [&](const QString& text) { got << text; });
        EXPECT_TRUE(s.send(QStringLiteral("ON")));
        EXPECT_TRUE(waitFor([&] { return !got.isEmpty(); }));
        EXPECT_EQ(got, QStringList{QStringLiteral("ON")});
    }
    // Speech goes out on 206 once 205 attaches; 206 itself is bound by the load.
    EXPECT_FALSE(form->SendSpeech(QStringLiteral("Say")));
}

TEST_F(ServiceLinkStartTest, TheHostIsTheServiceLinkAndSendsNeverLoadTheWindow) {
    mainWindow_.IsLoadedAnswer = true;
    {
        ServiceLinkHost host(&reactions_);
        ServiceLink& link = neighbour<ServiceLink>();
        EXPECT_EQ(&link, &host);
        EXPECT_FALSE(link.IsLoaded());
        EXPECT_EQ(link.sCallStatus(), QStringLiteral("NOTHING"));
        EXPECT_FALSE(link.SendLine(QStringLiteral("ON")));
        EXPECT_FALSE(link.SendProcess(QStringLiteral("UNLOAD")));
        EXPECT_FALSE(link.EndServiceProcess());
        EXPECT_FALSE(link.IsLoaded());
        EXPECT_EQ(reactions_.calls, QStringList());

        link.SetLineMode(2, QStringLiteral("4:00:00 PM"), QStringLiteral("8:00:00 AM"));
        link.SendByQ(QStringLiteral("a@b.c"), QStringLiteral("S"), QStringLiteral("B"),
                     QStringLiteral("NOFILE"));
        EXPECT_EQ(reactions_.calls, QStringList({QStringLiteral("SetLineMode(2|4:00:00 PM|8:00:00 AM)"),
                                                 QStringLiteral("SendByQ(a@b.c|S|B|NOFILE)")}));
        reactions_.calls.clear();

        globals().gbServiceMode = true; // nothing to start here
        link.Load();
        EXPECT_TRUE(link.IsLoaded());
        EXPECT_EQ(reactions_.calls, QStringList{QStringLiteral("LoadMailRelay()")});
        EXPECT_TRUE(link.SendLine(QStringLiteral("ON")));
        link.Unload();
        EXPECT_FALSE(link.IsLoaded());
        EXPECT_EQ(reactions_.calls.last(), QStringLiteral("UnloadWindows()"));
    }
    EXPECT_FALSE(globals().neighbours.has<ServiceLink>());
}

} // namespace
} // namespace zolt::desktop::test
