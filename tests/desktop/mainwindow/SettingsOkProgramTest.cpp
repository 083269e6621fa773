// The Settings window's OK with the whole desktop and a real answering
// service: an OK that changes nothing the line uses leaves the line alone,
// and a caller ringing right after it is answered; a state the owner chose
// is taken straight, with no stop on the way.

#include "common/ChannelMessage.h"
#include "common/ChannelWords.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/neighbours/ServiceLink.h"
#include "desktop/settings/frmProperties.h"
#include "platform/channel/uDi.h"
#include "tests/desktop/mainwindow/ProgramFixture.h"
#include "tests/desktop/support/Controls.h"
#include "tests/platform/telephony/LineTestSupport.h"
#include "tests/support/Programs.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <functional>
#include <memory>

namespace zolt::desktop::test {
namespace {

using namespace std::chrono_literals;
using zolt::test::waitUntil;

using channel::progress::kLineStatus;

class SettingsOkProgramTest : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        if (HasFatalFailure())
            return;
        appSettings(QStringLiteral("Properties\\TabLineStat"))
            .SetRegistryValue(QStringLiteral("cmbLineStat"), QStringLiteral("0"));
        ASSERT_TRUE(lineStatus_.Connect(kChannelCallProgress));
        QObject::connect(&lineStatus_, &uDi::MessageArrived, [this](const QString& text) {
            const QStringList parts = splitMessage(kChannelCallProgress, text);
            if (!parts.isEmpty() && parts.first() == kLineStatus)
                statuses_ << parts.mid(0, 4).join(QLatin1Char(' '));
        });
    }

    // Opens the Settings window as the toolbar does and, once it shows,
    // lets the owner act on it; returns when the window has closed.
    void inSettings(WholeProgram& program, const std::function<void(frmProperties&)>& act) {
        bool acted = false;
        auto* poll = new QTimer(&program.window);
        QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<frmProperties*>(top);
                if (!dialog || !dialog->isVisible() || acted)
                    continue;
                acted = true;
                poll->stop();
                act(*dialog);
            }
        });
        poll->start(20);
        program.answeringSettings.ShowProperties(1);
        poll->deleteLater();
        ASSERT_TRUE(acted);
    }

    static constexpr const char* kOpen = "LineStatus 0 0 False";
    static constexpr const char* kClosed = "LineStatus 0 1 False";

    uDi lineStatus_;
    QStringList statuses_;
};

// linesim rings until the service answers: it rings within moments of the OK.
QStringList aCall() {
    return {"call", "--from", "5551234", "--rings", "3", "--ring-ms", "300", "--hangup-ms", "500"};
}

TEST_F(SettingsOkProgramTest, AnOkThatChangesNothingLeavesTheLineOpenForTheCallerRingingThen) {
    WholeProgram program;
    start(program, QString());
    ASSERT_TRUE(program.routine.hasFinished());
    ASSERT_TRUE(waitUntil([&] { return statuses_.contains(QLatin1String(kOpen)); }, 60s))
        << qPrintable(statuses_.join('|'));
    ASSERT_TRUE(zolt::test::waitForLineEngine(60s)) << install_.journal().constData();

    // The first OK and a later one alike.
    for (int ok = 1; ok <= 2; ++ok) {
        SCOPED_TRACE(ok);
        statuses_.clear();
        std::unique_ptr<zolt::test::LinesimRun> caller;
        inSettings(program, [&](frmProperties& dialog) {
            control<QPushButton>(dialog, "cmdOK")->click();
            caller = std::make_unique<zolt::test::LinesimRun>(aCall(), install_.path());
        });
        ASSERT_TRUE(caller);
        // The window closed at once, nothing left to wait for: before the
        // caller who rang at the OK was answered.
        EXPECT_FALSE(caller->has(QStringLiteral("ANSWERED"))) << qPrintable(caller->lines().join('|'));
        EXPECT_EQ(caller->waitExit(60s), 0) << qPrintable(caller->lines().join('|'));
        EXPECT_TRUE(caller->has(QStringLiteral("ANSWERED"))) << qPrintable(caller->lines().join('|'));
        EXPECT_FALSE(statuses_.contains(QLatin1String(kClosed))) << qPrintable(statuses_.join('|'));
    }
    EXPECT_EQ(appSettings(QStringLiteral("Properties\\TabLineStat")).text(QStringLiteral("cmbLineStat")),
              QStringLiteral("0"));
}

TEST_F(SettingsOkProgramTest, TheStateTheOwnerChoseIsTakenStraightAndStored) {
    WholeProgram program;
    start(program, QString());
    ASSERT_TRUE(waitUntil([&] { return statuses_.contains(QLatin1String(kOpen)); }, 60s))
        << qPrintable(statuses_.join('|'));

    statuses_.clear();
    inSettings(program, [](frmProperties& dialog) {
        control<QRadioButton>(dialog, "ptnOff")->click();
        control<QPushButton>(dialog, "cmdOK")->click();
    });
    ASSERT_TRUE(waitUntil([&] { return statuses_.contains(QLatin1String(kClosed)); }, 30s))
        << qPrintable(statuses_.join('|'));
    EXPECT_EQ(appSettings(QStringLiteral("Properties\\TabLineStat")).text(QStringLiteral("cmbLineStat")),
              QStringLiteral("1"));

    statuses_.clear();
    inSettings(program, [](frmProperties& dialog) {
        control<QRadioButton>(dialog, "ptnOn")->click();
        control<QPushButton>(dialog, "cmdOK")->click();
    });
    ASSERT_TRUE(waitUntil([&] { return statuses_.contains(QLatin1String(kOpen)); }, 30s))
        << qPrintable(statuses_.join('|'));
    // Opened straight: not closed first on the way.
    EXPECT_EQ(statuses_.first(), QLatin1String(kOpen)) << qPrintable(statuses_.join('|'));
    EXPECT_EQ(appSettings(QStringLiteral("Properties\\TabLineStat")).text(QStringLiteral("cmbLineStat")),
              QStringLiteral("0"));
}

// The owner closed the line, then moves the service into the service
// manager and back: neither switch opens the line, nor stores it open, so
// the next log-in or start leaves it closed too.
TEST_F(SettingsOkProgramTest, SwitchingTheServiceModeLeavesTheLineAsTheOwnerLeftIt) {
    systemctl_.setRunsUnit(true);
    appSettings(QStringLiteral("Properties\\TabLineStat"))
        .SetRegistryValue(QStringLiteral("cmbLineStat"), QStringLiteral("1"));
    const auto lineStat = [] {
        return appSettings(QStringLiteral("Properties\\TabLineStat")).text(QStringLiteral("cmbLineStat"));
    };
    // The line commands, up to the last one of OK.
    uDi commands;
    ASSERT_TRUE(commands.Connect(kChannelLineCommand));
    QStringList sent;
    QObject::connect(&commands, &uDi::MessageArrived, [&](const QString& text) { sent << text; });
    WholeProgram program;
    start(program, QString());
    ASSERT_TRUE(waitUntil([&] { return statuses_.contains(QLatin1String(kClosed)); }, 60s))
        << qPrintable(statuses_.join('|'));

    for (const bool intoManager : {true, false}) {
        SCOPED_TRACE(intoManager ? "into the service manager" : "back to a process");
        statuses_.clear();
        sent.clear();
        inSettings(program, [&](frmProperties& dialog) {
            control<QCheckBox>(dialog, "ChkRunAsProc")->setChecked(intoManager);
            control<QPushButton>(dialog, "cmdOK")->click();
        });
        ASSERT_TRUE(waitUntil([&] { return sent.contains(QStringLiteral("GetTTSProp")); }, 60s))
            << qPrintable(sent.join('|'));
        EXPECT_FALSE(sent.contains(QStringLiteral("ON"))) << qPrintable(sent.join('|'));
        EXPECT_EQ(globals().gbServiceMode, intoManager);
        if (intoManager) {
            ASSERT_TRUE(waitUntil([&] { return systemctl_.unitProcess() != 0; }, 60s));
        }
        // The new service reports the line as the owner left it.
        ASSERT_TRUE(waitUntil([&] { return statuses_.contains(QLatin1String(kClosed)); }, 60s))
            << qPrintable(statuses_.join('|'));
        ASSERT_TRUE(zolt::test::waitForLineEngine(60s)) << install_.journal().constData();
        EXPECT_FALSE(statuses_.contains(QLatin1String(kOpen))) << qPrintable(statuses_.join('|'));
        EXPECT_EQ(lineStat(), QStringLiteral("1"));
        // A caller finds no line to ring.
        zolt::test::LinesimRun caller({"call", "--from", "5551234", "--rings", "2", "--ring-ms", "300"},
                                      install_.path());
        EXPECT_NE(caller.waitExit(60s), 0) << qPrintable(caller.lines().join('|'));
        EXPECT_FALSE(caller.has(QStringLiteral("ANSWERED"))) << qPrintable(caller.lines().join('|'));
    }
    EXPECT_EQ(lineStat(), QStringLiteral("1"));
}

// Where no service manager answers, the switch into it says so in a box over
// the settings window. A quit asked by another zoltdesk while that box is
// open ends the program cleanly: the box and the window under it close
// first, then the exit unloads every window.
TEST_F(SettingsOkProgramTest, AQuitWhileTheServiceModeBoxIsOpenEndsTheProgramCleanly) {
    systemctl_.setUnreachable(true);
    // Real boxes, as the program shows them.
    globals().setDialogAnswers(nullptr);
    WholeProgram program;
    start(program, QString());
    ASSERT_TRUE(waitUntil([&] { return statuses_.contains(QLatin1String(kOpen)); }, 60s))
        << qPrintable(statuses_.join('|'));

    QPointer<QMessageBox> box;
    QPointer<frmProperties> settings;
    std::unique_ptr<QProcess> quit;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* shown = qobject_cast<QMessageBox*>(top);
            if (quit || !shown || !shown->isVisible() ||
                !shown->text().contains(QStringLiteral("cannot run as a service of your session")))
                continue;
            box = shown;
            quit = zolt::test::startProgram(QStringLiteral("zoltdesk"), {QStringLiteral("-uia")},
                                            install_.path());
        }
    });
    watch.start(20);
    inSettings(program, [&](frmProperties& dialog) {
        settings = &dialog;
        dialog.activateWindow();
        neighbour<ServiceLink>().InstallRunServ({});
    });
    watch.stop();
    ASSERT_TRUE(quit);
    ASSERT_TRUE(quit->waitForFinished(30000));
    EXPECT_EQ(quit->exitCode(), 0) << quit->readAllStandardError().constData();
    EXPECT_TRUE(waitUntil([&] { return !program.window.IsLoaded(); }, 30s));
    // Every window went with the exit, the box and the settings window too.
    EXPECT_TRUE(!box || !box->isVisible());
    EXPECT_TRUE(!settings || !settings->isVisible());
    EXPECT_EQ(appSettings(QString()).text(QStringLiteral("bRun")), QStringLiteral("0"));
    EXPECT_TRUE(waitUntil([] { return !zolt::test::serviceRuns(); }, 30s));
    globals().setDialogAnswers(&answers_);
}

} // namespace
} // namespace zolt::desktop::test
