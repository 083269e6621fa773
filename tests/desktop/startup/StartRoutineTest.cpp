#include "common/ChannelMessage.h"
#include "desktop/foundation/frmSysTray.h"
#include "desktop/startup/DesktopRequests.h"
#include "desktop/startup/ServiceLinkHost.h"
#include "desktop/startup/mdlMain.h"
#include "platform/channel/uDi.h"
#include "platform/shell/DesktopEntry.h"
#include "platform/shell/MenuEntry.h"
#include "platform/svcmgr/SingleInstance.h"
#include "tests/desktop/startup/StartupFixture.h"
#include "tests/support/CallStoreCheck.h"
#include "tests/support/Programs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <optional>

namespace zolt::desktop::test {
namespace {

const QString kGeneral = QStringLiteral("Properties\\TabGeneral");
const QString kLineStat = QStringLiteral("Properties\\TabLineStat");

struct Balloon {
    QString text;
    long icon;
};

class StartRoutineTest : public StartupFixture {
protected:
    void SetUp() override {
        StartupFixture::SetUp();
        host_ = std::make_unique<ServiceLinkHost>(&reactions_);
        host_->setTiming(shortTiming());
        globals().gsAppTitle.clear();
        globals().gsAppVersion.clear();
    }
    void TearDown() override {
        routine_.reset();
        host_.reset();
        StartupFixture::TearDown();
    }

    // Runs the start routine on the command line until it finishes.
    void start(const QString& commandLine, bool speech = true) {
        routine_ = std::make_unique<StartRoutine>(*host_);
        StartRoutine::Seams seams;
        seams.speechInstalled = [speech] { return speech; };
        seams.firstSoundDevice = [] { return QStringLiteral("Test Device"); };
        seams.waitDivisor = 100;
        routine_->setSeams(seams);
        balloons_.clear();
        QObject::connect(routine_.get(), &StartRoutine::balloonShown, [this](const QString& text, long icon) {
            balloons_.push_back({text, icon});
        });
        routine_->Main(commandLine);
        ASSERT_TRUE(waitFor([&] { return routine_->hasFinished() && !routine_->isPreparing(); }));
    }
    // Runs the start with the speech engine present and returns with Main,
    // its own waits divided by waitDivisor.
    void beginStart(int waitDivisor = 1) {
        routine_ = std::make_unique<StartRoutine>(*host_);
        StartRoutine::Seams seams;
        seams.speechInstalled = [] { return true; };
        seams.waitDivisor = waitDivisor;
        routine_->setSeams(seams);
        routine_->Main(QString());
    }
    // A request another zoltdesk sends; nullopt when no answer came at all.
    static std::optional<bool> askRunningDesktop(const QString& request) {
        uDi asker;
        if (!asker.Connect(kChannelCallProgress))
            return std::nullopt;
        std::optional<bool> answer;
        AskRunningDesktop(asker, request, 5000, [&](bool acknowledged) { answer = acknowledged; });
        waitFor([&] { return answer.has_value(); });
        return answer;
    }
    // What the main window's status line was asked to say.
    QStringList statusLines() const {
        QStringList out;
        for (const QString& call : mainWindow_.calls) {
            if (call.startsWith(QStringLiteral("ShowStatusLine(")))
                out << call.mid(15).chopped(1);
        }
        return out;
    }
    QStringList balloonTexts() const {
        QStringList out;
        for (const Balloon& b : balloons_)
            out << b.text;
        return out;
    }
    QStringList windowCalls() const {
        QStringList out;
        for (const QString& call : mainWindow_.calls) {
            if (call == QStringLiteral("Show()") || call == QStringLiteral("Hide()"))
                out << call;
        }
        return out;
    }
    static QString t(long n) { return gsTextTable(n); }

    std::unique_ptr<ServiceLinkHost> host_;
    std::unique_ptr<StartRoutine> routine_;
    std::vector<Balloon> balloons_;
};

TEST(StartRoutineCommandLine, IsTheArgumentsAfterTheProgramJoinedByBlanks) {
    EXPECT_EQ(mdlMain::CommandLine({QStringLiteral("zoltdesk")}), QString());
    EXPECT_EQ(mdlMain::CommandLine({QStringLiteral("zoltdesk"), QStringLiteral("-st")}),
              QStringLiteral("-st"));
    EXPECT_EQ(mdlMain::CommandLine({QStringLiteral("zoltdesk"), QStringLiteral("-st"), QStringLiteral("x")}),
              QStringLiteral("-st x"));
}

TEST_F(StartRoutineTest, ALaterStartShowsTheMainWindowOrLoadsItIntoTheTray) {
    const struct {
        const char* commandLine;
        const char* call;
    } cases[] = {{"", "Show()"},      {"-st", "Hide()"},   {"-ST", "Show()"},
                 {"-st x", "Show()"}, {"x -st", "Show()"}, {"-uia2", "Show()"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        mainWindow_.calls.clear();
        start(QString::fromLatin1(c.commandLine));
        EXPECT_TRUE(routine_->keepsRunning());
        EXPECT_EQ(windowCalls(), QStringList{QString::fromLatin1(c.call)});
        EXPECT_TRUE(balloons_.empty());
        routine_.reset(); // gives up the one-instance lock
    }
    EXPECT_EQ(globals().gsAppTitle, QStringLiteral("Zolt 2.0 - Varnet Edition"));
    EXPECT_EQ(globals().gsAppVersion, QStringLiteral("2.0.8.0"));
    // The text table of the "Language" setting is loaded.
    EXPECT_EQ(t(18), QStringLiteral("Connecting to the answering service, please wait..."));
}

// The desktop killed in the middle of a delete: its next start finishes it
// before anything shows the calls.
TEST_F(StartRoutineTest, ADeleteACrashCutShortIsFinishedAsTheDesktopStarts) {
    const QString day = QStringLiteral("\\Data\\Log\\2026\\12\\13\\");
    zolt::test::putCalls(install_.path(), day,
                         {zolt::test::sampleCall(QStringLiteral("Ann"), QStringLiteral("9:00:00 AM")),
                          zolt::test::sampleCall(QStringLiteral("Bob"), QStringLiteral("10:00:00 AM"))});
    ASSERT_TRUE(zolt::test::runCallMover(install_.path(),
                                         {QStringLiteral("delete"), day, QStringLiteral("1")},
                                         QStringLiteral("source-rewritten")));
    QStringList problems;
    zolt::test::storedCalls(install_.path(), &problems);
    ASSERT_FALSE(problems.isEmpty()); // Ann's recording, and the intent
    start(QString());
    problems.clear();
    const auto after = zolt::test::storedCalls(install_.path(), &problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(after.at(day), (zolt::test::StoredFolder{{"Bob"}, 1}));
}

// The desktop started on an installation restored from a backup since its
// delete was cut short: the delete is completed (every file has a new
// identity, the records tell that the call is still there); a symbolic link
// in an intent's place is never followed, and is set aside with one line.
TEST_F(StartRoutineTest, IntentsOfARestoredInstallationAreSettledAsTheDesktopStarts) {
    const QString day = QStringLiteral("\\Data\\Log\\2026\\12\\13\\");
    const QString saved = QStringLiteral("\\Data\\Saved\\");
    zolt::test::putCalls(install_.path(), day,
                         {zolt::test::sampleCall(QStringLiteral("Ann"), QStringLiteral("9:00:00 AM")),
                          zolt::test::sampleCall(QStringLiteral("Bob"), QStringLiteral("10:00:00 AM"))});
    zolt::test::putCalls(install_.path(), saved,
                         {zolt::test::sampleCall(QStringLiteral("Old"), QStringLiteral("8:00:00 AM"))});
    ASSERT_TRUE(zolt::test::runCallMover(install_.path(),
                                         {QStringLiteral("delete"), day, QStringLiteral("1")},
                                         QStringLiteral("intent-written")));
    ASSERT_TRUE(zolt::test::copyCallStore(install_.path()));
    // An intent to delete Old, and a link to it in the intent's place in Saved.
    ASSERT_TRUE(zolt::test::runCallMover(install_.path(),
                                         {QStringLiteral("delete"), saved, QStringLiteral("1")},
                                         QStringLiteral("intent-written")));
    const QString intent = install_.file(QStringLiteral("Data/Saved/.Data.intent"));
    ASSERT_TRUE(QFile::rename(intent, install_.file(QStringLiteral("elsewhere"))));
    ASSERT_TRUE(QFile::link(install_.file(QStringLiteral("elsewhere")), intent));

    start(QString());
    QStringList problems;
    auto after = zolt::test::storedCalls(install_.path(), &problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(after[day], (zolt::test::StoredFolder{{"Bob"}, 1}));
    EXPECT_EQ(after[saved], (zolt::test::StoredFolder{{"Old"}, 1}));
    EXPECT_TRUE(QFileInfo(install_.file(QStringLiteral("Data/Saved/.Data.refused-intent"))).isSymLink());
    const QByteArray journal = install_.journal();
    EXPECT_EQ(journal.count(".Data.intent "), 1) << journal.constData();
    EXPECT_TRUE(journal.contains("\\Data\\Saved\\.Data.intent is a symbolic link")) << journal.constData();
}

// A translation deleted or renamed since it was chosen: the start falls
// back to English captions, never to blank ones.
TEST_F(StartRoutineTest, AChosenTranslationThatIsGoneGivesEnglishCaptions) {
    const QString english = QStringLiteral("Connecting to the answering service, please wait...");
    setSetting(QStringLiteral("Language"), QStringLiteral("Select"), QStringLiteral("Gone"));
    const struct {
        const char* name;
        bool installationsEnglish;
    } cases[] = {{"the installation's English", true}, {"the program's own English", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.installationsEnglish) {
            ASSERT_TRUE(QFile::remove(file(QStringLiteral("Trans/English"))));
        }
        globals().gsTextTable = TextTable();
        start(QString());
        EXPECT_EQ(t(18), english);
        EXPECT_EQ(t(69), QStringLiteral("Translations"));
        EXPECT_EQ(setting(QStringLiteral("Language"), QStringLiteral("Select")), QStringLiteral("Gone"));
        routine_.reset();
    }
}

// A second start asks the running desktop to show its main window and ends;
// started for the tray (the session's autostart) it ends silently.
TEST_F(StartRoutineTest, ASecondStartBringsTheRunningOneForward) {
    start(QStringLiteral("-st"));
    ASSERT_TRUE(routine_->keepsRunning());
    EXPECT_EQ(windowCalls(), QStringList{QStringLiteral("Hide()")});
    const struct {
        const char* commandLine;
        QStringList shown;
    } cases[] = {{"", {QStringLiteral("Show()")}}, {"-st", {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        mainWindow_.calls.clear();
        StartRoutine second(*host_);
        second.Main(QString::fromLatin1(c.commandLine));
        ASSERT_TRUE(waitFor([&] { return second.hasFinished(); }));
        EXPECT_FALSE(second.keepsRunning());
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_EQ(windowCalls(), c.shown);
        EXPECT_TRUE(answers_.messages().isEmpty());
    }
}

TEST_F(StartRoutineTest, ASecondStartThatNobodyAnswersSaysSo) {
    // A desktop holds the lock but never answers (it hangs, say).
    svcmgr::SingleInstance running(QStringLiteral("zoltdesk"));
    ASSERT_TRUE(running.isFirst());
    uDi somebodyElse;
    ASSERT_TRUE(somebodyElse.Connect(kChannelCallProgress));
    StartRoutine second(*host_);
    StartRoutine::Seams seams;
    seams.requestWaitMs = 300;
    second.setSeams(seams);
    second.Main(QString());
    ASSERT_TRUE(waitFor([&] { return second.hasFinished(); }));
    EXPECT_EQ(second.exitCode(), 1);
}

TEST_F(StartRoutineTest, TheFirstRunWritesTheDefaultsAndAlwaysShowsTheMainWindow) {
    systemctl_.setUnreachable(true);
    setSetting(QString(), QStringLiteral("First"), QStringLiteral("1"));
    setSetting(kLineStat, QStringLiteral("txtTimeOn"), QStringLiteral("9:00:00 AM"));
    setSetting(kLineStat, QStringLiteral("txtTimeOff"), QStringLiteral("5:00:00 PM"));
    setSetting(QStringLiteral("MailForward\\Details"), QStringLiteral("txtMessage"), QStringLiteral("mine"));
    start(QStringLiteral("-st"));

    EXPECT_TRUE(routine_->keepsRunning());
    EXPECT_EQ(windowCalls(), QStringList{QStringLiteral("Show()")});
    EXPECT_EQ(rootValue(QStringLiteral("First")), QStringLiteral("0"));
    EXPECT_EQ(setting(QStringLiteral("MailForward\\Details"), QStringLiteral("txtMessage")),
              QStringLiteral("Call Details-\r\nCall Type : <CALL_TYPE>\r\nDate : <DATE>\r\nTime : <TIME>\r\n"
                             "Caller Name : <CALLER_NAME>\r\nCaller Number : <CALLER_NUMBER>\r\n"
                             "Contact : <CONTACT>\r\n"));
    EXPECT_EQ(setting(QStringLiteral("Properties\\TabDevices"), QStringLiteral("cmbSoundDev")),
              QStringLiteral("Test Device"));
    EXPECT_EQ(setting(kLineStat, QStringLiteral("txtTimeOn")), QStringLiteral("4:00:00 PM"));
    EXPECT_EQ(setting(kLineStat, QStringLiteral("txtTimeOff")), QStringLiteral("8:00:00 AM"));
    // No user service manager: the service stays a process.
    EXPECT_EQ(setting(kGeneral, QStringLiteral("ChkRunAsProc")), QStringLiteral("0"));
    EXPECT_FALSE(QFile::exists(unitFile()));

    // Said in the window's status line, which then gives the panels back;
    // no service link runs here, so no service answers calls.
    const QStringList said({t(390), t(395), t(995)});
    EXPECT_EQ(balloonTexts(), said);
    EXPECT_EQ(statusLines(), said + QStringList{QString()});
    EXPECT_EQ(balloons_.at(1).icon, 2);
    EXPECT_EQ(balloons_.at(2).icon, 3);
    EXPECT_FALSE(t(390).isEmpty());
}

// The window shows as soon as the settings are written; the rest of the
// first run goes on behind it.
TEST_F(StartRoutineTest, TheFirstStartShowsTheProgramAtOnce) {
    setSetting(QString(), QStringLiteral("First"), QStringLiteral("1"));
    beginStart(); // the first run's own waits
    // Before Main returned.
    EXPECT_EQ(windowCalls(), QStringList{QStringLiteral("Show()")});
    EXPECT_TRUE(routine_->hasFinished());
    EXPECT_TRUE(routine_->keepsRunning());
    EXPECT_TRUE(routine_->isPreparing());
    EXPECT_EQ(statusLines(), QStringList{t(390)});
    EXPECT_EQ(rootValue(QStringLiteral("First")), QStringLiteral("0"));
    EXPECT_EQ(setting(kLineStat, QStringLiteral("txtTimeOn")), QStringLiteral("4:00:00 PM"));

    // A quit asked for meanwhile ends the program and the preparation.
    const std::optional<bool> answer = askRunningDesktop(kQuitRequest);
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(*answer);
    EXPECT_TRUE(mainWindow_.calls.contains(QStringLiteral("ExitApp()")));
    EXPECT_FALSE(routine_->isPreparing());
    zolt::test::spin(std::chrono::milliseconds(2500));
    EXPECT_EQ(statusLines(), QStringList{t(390)});
}

// The main window's tray icon is put up as the window shows; the welcome
// balloon that follows at once waits until the tray has placed it.
TEST_F(StartRoutineTest, TheWelcomeBalloonWaitsForTheTrayIconsPlace) {
    frmSysTray::setTrayAvailableForTesting(true);
    frmSysTray::setTrayPlacedForTesting(false);
    frmSysTray tray;
    mainWindow_.m_frmSysTrayAnswer = &tray;
    setSetting(QString(), QStringLiteral("First"), QStringLiteral("1"));
    beginStart(); // the first run's own waits
    EXPECT_EQ(statusLines(), QStringList{t(390)});
    EXPECT_FALSE(tray.lastBalloon().has_value());

    frmSysTray::setTrayPlacedForTesting(true);
    EXPECT_TRUE(waitFor([&] { return tray.lastBalloon().has_value(); }));
    frmSysTray::setTrayPlacedForTesting(std::nullopt);
    frmSysTray::setTrayAvailableForTesting(std::nullopt);
    ASSERT_TRUE(tray.lastBalloon().has_value());
    EXPECT_EQ(tray.lastBalloon()->message, t(390));
    EXPECT_EQ(tray.lastBalloon()->title, globals().gsAppTitle);
    routine_.reset();
    mainWindow_.m_frmSysTrayAnswer = nullptr;
}

TEST_F(StartRoutineTest, TheFirstRunWithAUserServiceManagerInstallsTheService) {
    setSetting(QString(), QStringLiteral("First"), QStringLiteral("1"));
    start(QString());
    const QString title = globals().gsAppTitle;
    // The stand-in manager runs no program here: the unit runs, but no
    // service reports its line, and the start never says it is ready.
    EXPECT_EQ(balloonTexts(),
              QStringList(
                  {t(390), t(393), QString(t(394)).replace(QStringLiteral("<%S>"), title), t(395), t(992)}));
    EXPECT_EQ(setting(kGeneral, QStringLiteral("ChkRunAsProc")), QStringLiteral("1"));
    EXPECT_TRUE(QFile::exists(unitFile()));
    EXPECT_EQ(systemctl_.activeState(), QStringLiteral("active"));
    EXPECT_TRUE(globals().gbServiceMode);
    // Shown first; the service was set up behind the window.
    EXPECT_EQ(windowCalls(), QStringList{QStringLiteral("Show()")});
    EXPECT_EQ(mainWindow_.calls.indexOf(QStringLiteral("Show()")), 0);
}

// The first run's last word follows the line state the service reported:
// ready only with the line open; a closed line, or a service that has gone,
// is said as it is.
TEST_F(StartRoutineTest, TheFirstRunSaysItIsReadyOnlyWhenTheServiceReportsItsLineOpen) {
    RegistryRoutines general = appSettings(kGeneral);
    general.DeleteValue(QStringLiteral("ChkRunAsProc")); // no switch of modes
    mainWindow_.IsLoadedAnswer = true;
    host_->Load(); // as the main window's load does: the channels are attached
    uDi service;
    ASSERT_TRUE(service.Connect(kChannelCallProgress));
    const QString title = QStringLiteral("Zolt 2.0 - Varnet Edition");
    const struct {
        const char* name;
        QStringList report;
        long text;
        bool titled;
        long icon;
    } cases[] = {
        {"the line open", {"LineStatus", "0", "0", "False"}, 396, true, 1},
        {"the line closed", {"LineStatus", "0", "1", "False"}, 994, true, 2},
        {"closed by the schedule", {"LineStatus", "0", "1", "True"}, 994, true, 2},
        {"the line lost", {"LineStatus", "0", "1", "False", "LineUnavailable"}, 994, true, 2},
        // Its last report: the line closed because it ends.
        {"the service ended", {"LineStatus", "0", "1", "False", "ServiceEnds"}, 993, false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setSetting(QString(), QStringLiteral("First"), QStringLiteral("1"));
        reactions_.calls.clear();
        ASSERT_TRUE(service.Send(c.report.join(QStringLiteral("\r\n"))));
        ASSERT_TRUE(waitFor([&] { return !reactions_.calls.isEmpty(); }));
        start(QString());
        const QString said = c.titled ? QString(t(c.text)).replace(QStringLiteral("<%S>"), title) : t(c.text);
        ASSERT_FALSE(balloons_.empty());
        EXPECT_EQ(balloons_.back().text, said);
        EXPECT_EQ(balloons_.back().icon, c.icon);
        EXPECT_EQ(balloonTexts().contains(QString(t(396)).replace(QStringLiteral("<%S>"), title)),
                  c.text == 396);
        routine_.reset();
    }
}

TEST_F(StartRoutineTest, AFirstRunWithoutTheRunModeSettingInstallsNothing) {
    setSetting(QString(), QStringLiteral("First"), QStringLiteral("1"));
    RegistryRoutines reg = appSettings(kGeneral);
    reg.DeleteValue(QStringLiteral("ChkRunAsProc"));
    start(QString());
    EXPECT_FALSE(balloonTexts().contains(t(393)));
    EXPECT_FALSE(QFile::exists(unitFile()));
    EXPECT_EQ(setting(kGeneral, QStringLiteral("ChkRunAsProc")), QString());
}

TEST_F(StartRoutineTest, WithoutTheSpeechEngineTheFirstRunEndsAndComesAgain) {
    setSetting(QString(), QStringLiteral("First"), QStringLiteral("1"));
    answers_.queueMessage(vbOK);
    start(QStringLiteral("-st"), false);
    EXPECT_FALSE(routine_->keepsRunning());
    EXPECT_EQ(windowCalls(), QStringList());
    EXPECT_EQ(balloonTexts(), QStringList());
    ASSERT_EQ(answers_.messages().size(), 1);
    const QString refusal = answers_.messages().first().text;
    EXPECT_TRUE(refusal.contains(QStringLiteral("libespeak-ng1")));
    EXPECT_TRUE(refusal.contains(QStringLiteral("espeak-ng-data")));
    EXPECT_TRUE(refusal.endsWith(QStringLiteral("run Zolt 2.0 - Varnet Edition again.")));
    EXPECT_EQ(rootValue(QStringLiteral("First")), QStringLiteral("1"));
    EXPECT_FALSE(setting(QStringLiteral("MailForward\\Details"), QStringLiteral("txtMessage")).isEmpty());

    routine_.reset();
    start(QString(), true);
    EXPECT_EQ(balloonTexts().value(0), t(390));
    EXPECT_EQ(rootValue(QStringLiteral("First")), QStringLiteral("0"));
}

TEST_F(StartRoutineTest, WithoutTheSpeechEngineALaterStartEnds) {
    start(QString(), false);
    EXPECT_FALSE(routine_->keepsRunning());
    EXPECT_EQ(windowCalls(), QStringList());
    EXPECT_EQ(answers_.messages().size(), 1);
}

TEST_F(StartRoutineTest, OnlyOneOrNothingMakesAFirstRun) {
    const struct {
        const char* first;
        bool firstRun;
    } cases[] = {{"1", true}, {"", true}, {"0", false}, {"2", false}, {"yes", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        if (*c.first) {
            setSetting(QString(), QStringLiteral("First"), QString::fromLatin1(c.first));
        } else {
            RegistryRoutines root = appSettings();
            root.DeleteValue(QStringLiteral("First"));
        }
        systemctl_.setUnreachable(true);
        start(QString());
        EXPECT_EQ(balloonTexts().contains(t(390)), c.firstRun);
        routine_.reset();
    }
}

TEST_F(StartRoutineTest, ALaterStartInstallsAServiceTheSettingsAskFor) {
    setSetting(kGeneral, QStringLiteral("ChkRunAsProc"), QStringLiteral("1"));
    start(QStringLiteral("-st"));
    const QString title = globals().gsAppTitle;
    EXPECT_EQ(balloonTexts(), QStringList({t(393), QString(t(394)).replace(QStringLiteral("<%S>"), title)}));
    EXPECT_EQ(systemctl_.activeState(), QStringLiteral("active"));
    EXPECT_EQ(windowCalls(), QStringList{QStringLiteral("Hide()")});

    // Installed now: the next start leaves it alone.
    routine_.reset();
    systemctl_.clearCalls();
    start(QString());
    EXPECT_TRUE(balloons_.empty());
    EXPECT_EQ(systemctl_.changes(), QStringList());
}

// Never 394 unless the unit really runs; the link says once what runs instead.
TEST_F(StartRoutineTest, ALaterStartWhereNoUnitCanRunNeverSaysItRunsAsAService) {
    const struct {
        const char* name;
        bool unreachable;
        bool denied;
    } cases[] = {
        // Nothing to install into: the service link runs it as a process.
        {"no manager", true, false},
        {"manager refuses", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        systemctl_.setUnreachable(c.unreachable);
        systemctl_.setDenied(c.denied);
        setSetting(kGeneral, QStringLiteral("ChkRunAsProc"), QStringLiteral("1"));
        globals().gbServiceMode = false;
        const qsizetype before = answers_.messages().size();
        mainWindow_.calls.clear();
        start(QString());
        EXPECT_TRUE(routine_->keepsRunning());
        // An installation is tried only where a manager answers.
        EXPECT_EQ(balloonTexts(), c.denied ? QStringList{t(393)} : QStringList());
        EXPECT_EQ(windowCalls(), QStringList{QStringLiteral("Show()")});
        EXPECT_FALSE(QFile::exists(unitFile()));
        EXPECT_FALSE(globals().gbServiceMode);
        if (c.denied) {
            EXPECT_EQ(setting(kGeneral, QStringLiteral("ChkRunAsProc")), QStringLiteral("0"));
            ASSERT_TRUE(waitFor([&] { return answers_.messages().size() > before; }));
            EXPECT_TRUE(answers_.messages().last().text.contains(QStringLiteral("refused")));
        } else {
            // Left for the service link, which finds no manager when the main window loads.
            EXPECT_EQ(setting(kGeneral, QStringLiteral("ChkRunAsProc")), QStringLiteral("1"));
            EXPECT_EQ(answers_.messages().size(), before);
        }
        routine_.reset();
    }
}

TEST_F(StartRoutineTest, UninstallRemovesTheServiceAndEnds) {
    systemctl_.installUnitFor(install_.path(), QStringLiteral("active"));
    globals().gbServiceMode = true;
    start(QStringLiteral("-uis"));
    EXPECT_FALSE(routine_->keepsRunning());
    EXPECT_FALSE(QFile::exists(unitFile()));
    EXPECT_EQ(systemctl_.activeState(), QStringLiteral("inactive"));
    EXPECT_FALSE(globals().gbServiceMode);
    EXPECT_FALSE(host_->IsLoaded());
    // A one-shot command: no title, no window, no message.
    EXPECT_EQ(globals().gsAppTitle, QString());
    EXPECT_EQ(windowCalls(), QStringList());
    EXPECT_TRUE(answers_.messages().isEmpty());
}

// The installation in the application menu: written by the first run,
// removed with the installation's service by "-uis".
TEST_F(StartRoutineTest, TheFirstRunPutsTheProgramInTheApplicationMenuAndUninstallTakesItOut) {
    setSetting(QString(), QStringLiteral("First"), QStringLiteral("1"));
    start(QString());
    QFile entry(shell::menuEntryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    entry.close();
    const QStringList command =
        *shell::parseExecValue(*shell::desktopEntryValue(text, QStringLiteral("Exec")));
    // The test's installation folder is not the program's: it goes along.
    EXPECT_EQ(command,
              QStringList({QStringLiteral("/usr/bin/env"), QStringLiteral("ZOLT_HOME=") + install_.path(),
                           QCoreApplication::applicationFilePath()}));
    EXPECT_EQ(shell::desktopEntryValue(text, QStringLiteral("Icon")), QStringLiteral("zoltp"));
    for (const int size : {48, 128, 256}) {
        const QImage icon(shell::menuIconPath(size));
        EXPECT_EQ(icon.size(), QSize(size, size)) << size;
    }
    routine_.reset();

    start(QStringLiteral("-uis"));
    EXPECT_FALSE(QFile::exists(shell::menuEntryPath()));
    EXPECT_FALSE(QFile::exists(shell::menuIconPath(48)));
}

TEST_F(StartRoutineTest, UninstallWithoutAServiceEndsQuietly) {
    start(QStringLiteral("-uis"));
    EXPECT_FALSE(routine_->keepsRunning());
    EXPECT_TRUE(answers_.messages().isEmpty());
    EXPECT_FALSE(host_->IsLoaded());
}

TEST_F(StartRoutineTest, UnloadAppAsksARunningDesktopToQuitAndSaysWhetherOneDid) {
    const struct {
        const char* name;
        bool listening;
        bool acknowledges;
        int exitCode;
    } cases[] = {
        {"a running desktop", true, true, 0},
        // Something else on the channel (the service, a listener) takes the
        // text but never acknowledges it.
        {"no desktop, a listener", true, false, 1},
        {"nobody", false, false, 1},
    };
    frmProc::Timing timing = shortTiming();
    timing.requestWaitMs = 500;
    host_->setTiming(timing);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uDi runningDesktop;
        QStringList got;
        if (c.listening) {
            ASSERT_TRUE(runningDesktop.Connect(kChannelCallProgress));
        }
        QObject::connect(&runningDesktop, &uDi::MessageArrived, [&](const QString& text) {
            got << text;
            if (c.acknowledges)
                runningDesktop.Send(text + QStringLiteral("_OK"));
        });
        start(QStringLiteral("-uia"));
        EXPECT_FALSE(routine_->keepsRunning());
        EXPECT_EQ(routine_->exitCode(), c.exitCode);
        EXPECT_EQ(got, c.listening ? QStringList{QStringLiteral("UnLoad_Me")} : QStringList());
        EXPECT_EQ(globals().gsAppTitle, QString());
        EXPECT_EQ(windowCalls(), QStringList());
        routine_.reset();
    }
}

// The running desktop takes a request to quit as soon as it holds its
// instance lock: a start in progress ends at once, without its window.
TEST_F(StartRoutineTest, AStartInProgressTakesARequestToQuit) {
    frmSysTray::setTrayAvailableForTesting(true); // the 393 balloon is waited for
    setSetting(kGeneral, QStringLiteral("ChkRunAsProc"), QStringLiteral("1"));
    beginStart(); // the start's own waits: seconds
    ASSERT_FALSE(routine_->hasFinished());

    const std::optional<bool> answer = askRunningDesktop(kQuitRequest);
    ASSERT_TRUE(answer.has_value());
    frmSysTray::setTrayAvailableForTesting(std::nullopt);
    EXPECT_TRUE(*answer);
    ASSERT_TRUE(waitFor([&] { return routine_->hasFinished(); }, 2000));
    EXPECT_FALSE(routine_->keepsRunning());
    EXPECT_EQ(routine_->exitCode(), 0);
    EXPECT_EQ(windowCalls(), QStringList());
    // Ended before its next step: nothing was installed.
    EXPECT_FALSE(QFile::exists(unitFile()));
}

// A quit asked for while the start installs the service waits for the
// installation to end: nothing is left half-installed.
TEST_F(StartRoutineTest, AQuitDuringTheServicesInstallationWaitsForItsEnd) {
    frmProc::Timing timing = shortTiming();
    timing.installWaitTenths = 20;
    host_->setTiming(timing);
    setSetting(kGeneral, QStringLiteral("ChkRunAsProc"), QStringLiteral("1"));
    beginStart(100);
    // Installed and enabled; the start waits before starting it.
    ASSERT_TRUE(waitFor(
        [&] { return systemctl_.calls().contains(QStringLiteral("--user enable zoltsvc.service")); }));

    const std::optional<bool> answer = askRunningDesktop(kQuitRequest);
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(*answer);
    EXPECT_FALSE(routine_->hasFinished());
    ASSERT_TRUE(waitFor([&] { return routine_->hasFinished(); }));
    EXPECT_FALSE(routine_->keepsRunning());
    EXPECT_EQ(systemctl_.activeState(), QStringLiteral("active"));
    EXPECT_TRUE(globals().gbServiceMode);
    EXPECT_EQ(windowCalls(), QStringList());
    EXPECT_FALSE(host_->IsLoaded());
}

} // namespace
} // namespace zolt::desktop::test
