#include "common/ChannelMessage.h"
#include "desktop/startup/ServiceLinkHost.h"
#include "desktop/startup/mdlMain.h"
#include "platform/channel/uDi.h"
#include "tests/desktop/startup/StartupFixture.h"
#include "tests/support/CallStoreCheck.h"

#include <QFile>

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
        ASSERT_TRUE(waitFor([&] { return routine_->hasFinished(); }));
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

TEST_F(StartRoutineTest, ASecondInstanceEndsSilently) {
    start(QString());
    ASSERT_TRUE(routine_->keepsRunning());
    mainWindow_.calls.clear();
    StartRoutine second(*host_);
    bool ended = false;
    QObject::connect(&second, &StartRoutine::finished, [&](bool keep) { ended = !keep; });
    second.Main(QString());
    EXPECT_TRUE(ended);
    EXPECT_EQ(windowCalls(), QStringList());
    EXPECT_TRUE(answers_.messages().isEmpty());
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

    const QString title = globals().gsAppTitle;
    EXPECT_EQ(balloonTexts(), QStringList({t(390), t(391), t(392), t(395),
                                           QString(t(396)).replace(QStringLiteral("<%S>"), title)}));
    EXPECT_EQ(balloons_.at(3).icon, 2);
    EXPECT_EQ(balloons_.at(4).icon, 1);
    EXPECT_FALSE(t(390).isEmpty());
}

TEST_F(StartRoutineTest, TheFirstRunWithAUserServiceManagerInstallsTheService) {
    setSetting(QString(), QStringLiteral("First"), QStringLiteral("1"));
    start(QString());
    const QString title = globals().gsAppTitle;
    EXPECT_EQ(balloonTexts(), QStringList({t(390), t(391), t(392), t(393),
                                           QString(t(394)).replace(QStringLiteral("<%S>"), title), t(395),
                                           QString(t(396)).replace(QStringLiteral("<%S>"), title)}));
    EXPECT_EQ(setting(kGeneral, QStringLiteral("ChkRunAsProc")), QStringLiteral("1"));
    EXPECT_TRUE(QFile::exists(unitFile()));
    EXPECT_EQ(systemctl_.activeState(), QStringLiteral("active"));
    EXPECT_TRUE(globals().gbServiceMode);
    // The service link was loaded for the installation alone.
    EXPECT_FALSE(host_->IsLoaded());
    EXPECT_EQ(windowCalls(), QStringList{QStringLiteral("Show()")});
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
    EXPECT_EQ(balloonTexts(), QStringList({t(390), t(391), t(392)}));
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
    for (const QString& call : systemctl_.calls())
        EXPECT_TRUE(call.startsWith(QStringLiteral("--user show"))) << qPrintable(call);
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

TEST_F(StartRoutineTest, UninstallWithoutAServiceEndsQuietly) {
    start(QStringLiteral("-uis"));
    EXPECT_FALSE(routine_->keepsRunning());
    EXPECT_TRUE(answers_.messages().isEmpty());
    EXPECT_FALSE(host_->IsLoaded());
}

TEST_F(StartRoutineTest, UnloadAppAsksARunningDesktopToQuit) {
    uDi runningDesktop;
    ASSERT_TRUE(runningDesktop.Connect(kChannelCallProgress));
    QStringList got;
    QObject::connect(&runningDesktop, &uDi::MessageArrived, [&](const QString& text) { got << text; });
    start(QStringLiteral("-uia"));
    EXPECT_FALSE(routine_->keepsRunning());
    EXPECT_TRUE(waitFor([&] { return !got.isEmpty(); }));
    EXPECT_EQ(got, QStringList{QStringLiteral("UnLoad_Me")});
    EXPECT_EQ(globals().gsAppTitle, QString());
    EXPECT_EQ(windowCalls(), QStringList());
}

} // namespace
} // namespace zolt::desktop::test
