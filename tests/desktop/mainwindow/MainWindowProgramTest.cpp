// The main window in the program's own start: the start routine shows it, its
// load brings up the real service link and a real answering service, and
// its exit ends them.

#include "common/ChannelMessage.h"
#include "desktop/foundation/controlpack/TrellisStatusBar.h"
#include "desktop/foundation/frmSysTray.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/foundation/mdlTrans.h"
#include "desktop/mainwindow/frmMain.h"
#include "desktop/startup/DesktopRequests.h"
#include "desktop/startup/ServiceLinkHost.h"
#include "desktop/startup/mdlMain.h"
#include "platform/channel/uDi.h"
#include "platform/settings/RegistryRoutines.h"
#include "platform/svcmgr/Lingering.h"
#include "tests/desktop/mainwindow/ProgramFixture.h"
#include "tests/support/Programs.h"

#include <QApplication>
#include <QComboBox>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <optional>

namespace zolt::desktop::test {
namespace {

using zolt::test::serviceRuns;

class MainWindowProgramTest : public ProgramFixture {
protected:
    // Starts the program and waits for the service's first line state.
    void startWithService(Program& program) {
        start(program, QString());
        ASSERT_TRUE(program.routine.hasFinished());
        ASSERT_TRUE(program.heardLineStatus());
        QApplication::sendPostedEvents();
    }
    // The first start: its preparation sets the service up as a unit, which
    // the stand-in manager runs, so the process service may be ended before
    // it is up.
    void startFirstRun(Program& program) {
        systemctl_.setRunsUnit(true);
        RegistryRoutines reg = appSettings();
        reg.SetRegistryValue(QStringLiteral("First"), QStringLiteral("1"));
        start(program, QString(), 10);
    }
    // Sends on channel 207 as the service does.
    static void sendAsService(const QStringList& fields) {
        static uDi service;
        ASSERT_TRUE(service.Connect(kChannelCallProgress));
        ASSERT_TRUE(service.Send(fields.join(QStringLiteral("\r\n"))));
    }
};

TEST_F(MainWindowProgramTest, TheStartShowsTheWindowWithTheServiceUpAndTheExitEndsBoth) {
    Program program;
    start(program, QString());
    ASSERT_TRUE(program.routine.hasFinished());
    EXPECT_TRUE(program.routine.keepsRunning());
    EXPECT_TRUE(program.window.IsLoaded());
    EXPECT_TRUE(program.window.isVisible());
    EXPECT_TRUE(program.link.IsLoaded());
    EXPECT_EQ(rootValue(QStringLiteral("bRun")), QStringLiteral("1"));
    // The service answers the link's greeting with its line status.
    ASSERT_TRUE(program.heardLineStatus());
    EXPECT_TRUE(serviceRuns());

    QSignalSpy unloaded(&program.window, &frmMain::unloaded);
    program.window.ExitApp();
    EXPECT_EQ(unloaded.count(), 1);
    EXPECT_FALSE(program.link.IsLoaded());
    EXPECT_EQ(rootValue(QStringLiteral("bRun")), QStringLiteral("0"));
    EXPECT_TRUE(zolt::test::waitUntil([] { return !serviceRuns(); }));
}

TEST_F(MainWindowProgramTest, StartedInTheTrayTheWindowLoadsHiddenAndTheServiceRunsAllTheSame) {
    Program program;
    start(program, QStringLiteral("-st"));
    ASSERT_TRUE(program.routine.hasFinished());
    EXPECT_TRUE(program.window.IsLoaded());
    EXPECT_FALSE(program.window.isVisible());
    EXPECT_EQ(rootValue(QStringLiteral("bRun")), QStringLiteral("1"));
    ASSERT_TRUE(program.heardLineStatus());
    // A second start asks it to show its window: it shows, then answers.
    uDi secondStart;
    ASSERT_TRUE(secondStart.Connect(kChannelCallProgress));
    std::optional<bool> answer;
    AskRunningDesktop(secondStart, kShowRequest, 10000, [&](bool acknowledged) { answer = acknowledged; });
    ASSERT_TRUE(zolt::test::waitUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);
    EXPECT_TRUE(program.window.isVisible());
    program.window.ExitApp();
    EXPECT_TRUE(zolt::test::waitUntil([] { return !serviceRuns(); }));
}

// The first start shows the window as soon as the settings are written and
// says in its status line what it prepares: on a desktop without a tray too.
TEST_F(MainWindowProgramTest, TheFirstStartShowsTheWindowAtOnceAndSaysWhatItPrepares) {
    Program program;
    startFirstRun(program);
    EXPECT_TRUE(program.window.isVisible());
    EXPECT_TRUE(program.routine.isPreparing());
    EXPECT_EQ(program.window.trlStatusBar1()->currentMessage(), gsTextTable(390));
    EXPECT_FALSE(gsTextTable(390).isEmpty());
    // The service answers while the preparation goes on.
    ASSERT_TRUE(program.heardLineStatus(std::chrono::seconds(60)));
    ASSERT_TRUE(
        zolt::test::waitUntil([&] { return !program.routine.isPreparing(); }, std::chrono::seconds(30)));
    // Done: the panels are back.
    EXPECT_EQ(program.window.trlStatusBar1()->currentMessage(), QString());
    EXPECT_TRUE(globals().gbServiceMode);
    program.window.ExitApp();
    // The unit outlives the desktop until the manager stops it.
    EXPECT_TRUE(zolt::test::waitUntil([] { return serviceRuns(); }, std::chrono::seconds(30)));
    systemctl_.stopUnit();
    EXPECT_TRUE(zolt::test::waitUntil([] { return !serviceRuns(); }));
}

// The first run's switch to service mode starts the unit only once the
// process service it ended has gone (it holds the line until then): a
// process service slow to end leaves the unit's service holding the line,
// and calls are answered.
TEST_F(MainWindowProgramTest, TheSwitchToServiceModeStartsTheUnitOnceTheProcessServiceHasEnded) {
    Program program;
    startFirstRun(program);
    ASSERT_TRUE(program.link.form());
    const qint64 process = program.link.form()->serviceProcessId();
    ASSERT_NE(process, 0);
    // Slow to end: it goes on, and ends as asked, only once let go.
    ASSERT_EQ(::kill(pid_t(process), SIGSTOP), 0);
    const auto asked = [&](const QString& verb) {
        return !systemctl_.calls().filter(QStringLiteral("--user ") + verb).isEmpty();
    };
    ASSERT_TRUE(
        zolt::test::waitUntil([&] { return asked(QStringLiteral("enable")); }, std::chrono::seconds(60)));
    // The desktop waits for it (the unit's start came three seconds after
    // its installation before).
    EXPECT_FALSE(
        zolt::test::waitUntil([&] { return asked(QStringLiteral("start")); }, std::chrono::seconds(8)));
    ASSERT_EQ(::kill(pid_t(process), SIGCONT), 0);
    ASSERT_TRUE(
        zolt::test::waitUntil([&] { return zolt::test::processGone(process); }, std::chrono::seconds(30)));
    ASSERT_TRUE(
        zolt::test::waitUntil([&] { return asked(QStringLiteral("start")); }, std::chrono::seconds(30)));
    ASSERT_TRUE(
        zolt::test::waitUntil([&] { return !program.routine.isPreparing(); }, std::chrono::seconds(60)));
    EXPECT_TRUE(globals().gbServiceMode);

    // The unit's service holds the line and answers.
    ASSERT_TRUE(zolt::test::waitForLineEngine(std::chrono::seconds(30)));
    auto caller = zolt::test::startProgram(
        QStringLiteral("linesim"),
        {QStringLiteral("call"), QStringLiteral("--rings"), QStringLiteral("3"), QStringLiteral("--ring-ms"),
         QStringLiteral("300"), QStringLiteral("--hangup-ms"), QStringLiteral("500")},
        install_.path());
    ASSERT_TRUE(caller->waitForFinished(60000));
    const QByteArray said = caller->readAllStandardOutput();
    EXPECT_EQ(caller->exitCode(), 0) << caller->readAllStandardError().constData();
    EXPECT_TRUE(said.contains("ANSWERED")) << said.constData();
    program.window.ExitApp();
    systemctl_.stopUnit();
    EXPECT_TRUE(zolt::test::waitUntil([] { return !serviceRuns(); }));
}

// Every start with the service installed as a unit says, while lingering is
// off, that calls go unanswered after logout and how to allow it; with
// lingering on it says nothing of it.
TEST_F(MainWindowProgramTest, AStartInServiceModeSaysWhileLingeringIsOff) {
    const QString command = QStringLiteral("loginctl enable-linger ") + svcmgr::currentUserName();
    const struct {
        const char* name;
        bool linger;
        bool said;
    } cases[] = {{"lingering off", false, true}, {"lingering on", true, false}};
    systemctl_.installUnitFor(install_.path(), QStringLiteral("active"));
    RegistryRoutines reg = appSettings(QStringLiteral("Properties\\TabGeneral"));
    reg.SetRegistryValue(QStringLiteral("ChkRunAsProc"), QStringLiteral("1"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        systemctl_.setLinger(c.linger);
        Program program;
        start(program, QString());
        ASSERT_TRUE(program.routine.hasFinished());
        ASSERT_TRUE(program.window.IsLoaded());
        EXPECT_TRUE(globals().gbServiceMode);
        // loginctl answers in the background.
        ASSERT_TRUE(program.link.form());
        ASSERT_TRUE(zolt::test::waitUntil([&] { return !program.link.form()->LingerReading(); }));
        const QString said = program.window.trlStatusBar1()->currentMessage();
        EXPECT_EQ(said.contains(command), c.said) << qPrintable(said);
        program.window.ExitApp();
    }
}

// What the service reports is shortened in the status line, however long:
// the window keeps its width, and the whole text is in the panel's tooltip.
TEST_F(MainWindowProgramTest, LongTextsFromTheServiceNeverWidenTheWindow) {
    Program program;
    startWithService(program);
    const int width = program.window.width();
    TrellisStatusBar* bar = program.window.trlStatusBar1();
    QString words;
    while (words.size() < 300)
        words += QStringLiteral("the registrar at sip:192.0.2.1 refused the account ");
    const struct {
        const char* name;
        QStringList message;
    } cases[] = {
        {"line note", {QStringLiteral("LineNote"), QStringLiteral("0"), words}},
        {"service notice", {kServiceNotice, QStringLiteral("0"), QStringLiteral("The greeting ") + words}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = c.message.at(2);
        sendAsService(c.message);
        ASSERT_TRUE(zolt::test::waitUntil([&] { return bar->PanelText(6).endsWith(text); }));
        QApplication::sendPostedEvents();
        EXPECT_EQ(program.window.width(), width);
        EXPECT_LE(program.window.minimumSizeHint().width(), width);
        EXPECT_TRUE(bar->PanelElided(6));
        EXPECT_TRUE(bar->PanelToolTip(6).endsWith(text)) << qPrintable(bar->PanelToolTip(6));
    }
    program.window.ExitApp();
}

// A greeting the service cannot play stays marked in the quick bar and in
// the tray's tooltip until the owner chooses a greeting or replaces the file.
TEST_F(MainWindowProgramTest, AGreetingThatCannotBePlayedStaysMarkedUntilChosenOrReplaced) {
    write(QStringLiteral("Greets/Day.wav"), QByteArrayLiteral("RIFF, then no wave at all"));
    const QString day = file(QStringLiteral("Greets/Day.wav"));
    Program program;
    startWithService(program);
    QComboBox* list = program.window.cmbGreets();
    ASSERT_NE(list, nullptr);
    const int entry = list->findText(QStringLiteral("Day"));
    ASSERT_GE(entry, 0);
    const int other = list->findText(QStringLiteral("Default"));
    ASSERT_GE(other, 0);
    const QString mark = mdlFunctions::InsertParam(gsTextTable(997), QStringLiteral("Day"));
    ASSERT_FALSE(mark.isEmpty());
    const auto marked = [&] { return !list->itemIcon(entry).isNull(); };

    const struct {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        {"chosen in the quick bar",
         [&] {
             // The arrow keys choose the next greeting in the list.
             QTest::keyClick(list, list->currentIndex() + 1 < list->count() ? Qt::Key_Down : Qt::Key_Up);
         }},
        {"replaced", [&] { write(QStringLiteral("Greets/Day.wav"), QByteArrayLiteral("RIFF, a new try")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(marked());
        sendAsService({kServiceNotice, QStringLiteral("0"),
                       QStringLiteral("The greeting \"") + day + QStringLiteral("\" cannot be played"), day});
        ASSERT_TRUE(zolt::test::waitUntil(marked));
        EXPECT_EQ(list->itemData(entry, Qt::ToolTipRole).toString(), mark);
        EXPECT_TRUE(list->itemIcon(other).isNull());
        EXPECT_TRUE(program.window.m_frmSysTray()->ToolTip().contains(mark))
            << qPrintable(program.window.m_frmSysTray()->ToolTip());
        // The balloon has come and gone: the mark stays.
        program.window.m_frmSysTray()->CloseBalloone();
        EXPECT_TRUE(program.window.m_frmSysTray()->ToolTip().contains(mark));

        c.act();
        EXPECT_TRUE(zolt::test::waitUntil([&] { return !marked(); }));
        EXPECT_FALSE(list->itemData(entry, Qt::ToolTipRole).isValid());
        EXPECT_FALSE(program.window.m_frmSysTray()->ToolTip().contains(mark));
    }
    program.window.ExitApp();
}

} // namespace
} // namespace zolt::desktop::test
