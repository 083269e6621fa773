// The Settings window's OK with the whole desktop and a real answering
// service: an OK that changes nothing the line uses leaves the line alone,
// and a caller ringing right after it is answered; a state the owner chose
// is taken straight, with no stop on the way.

#include "common/ChannelMessage.h"
#include "common/ChannelWords.h"
#include "desktop/settings/frmProperties.h"
#include "platform/channel/uDi.h"
#include "tests/desktop/mainwindow/ProgramFixture.h"
#include "tests/desktop/support/Controls.h"
#include "tests/platform/telephony/LineTestSupport.h"
#include "tests/support/Programs.h"

#include <QApplication>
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

} // namespace
} // namespace zolt::desktop::test
