// The real zoltdesk program against a real answering service in a fresh
// installation folder.

#include "common/ChannelMessage.h"
#include "platform/channel/uDi.h"
#include "tests/desktop/startup/StartupFixture.h"
#include "tests/support/Programs.h"

#include <QProcess>

namespace zolt::desktop::test {
namespace {

using zolt::test::serviceRuns;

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
        // A service left behind by a failed test ends with its "UNLOAD".
        zolt::test::unloadService();
        StartupFixture::TearDown();
    }
    QProcess& desk(const QStringList& args) {
        programs_.push_back(zolt::test::startProgram(QStringLiteral("zoltdesk"), args, install_.path()));
        return *programs_.back();
    }
    std::vector<std::unique_ptr<QProcess>> programs_;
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
    uDi callProgress;
    ASSERT_TRUE(callProgress.Connect(kChannelCallProgress));
    int lineStatus = 0;
    QObject::connect(&callProgress, &uDi::MessageArrived, [&](const QString& text) {
        lineStatus += text.startsWith(QStringLiteral("LineStatus\r\n")) ? 1 : 0;
    });
    QProcess& first = desk({});
    ASSERT_TRUE(waitFor([&] { return hellos >= 3 && lineStatus >= 1; }, 30000))
        << hellos << ' ' << lineStatus << first.readAllStandardOutput().constData()
        << first.readAllStandardError().constData();
    EXPECT_TRUE(serviceRuns());
    // The main window is loaded.
    EXPECT_EQ(rootValue(QStringLiteral("bRun")), QStringLiteral("1"));

    // A second start ends at once and leaves the first alone.
    QProcess& second = desk({});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);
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

TEST_F(DesktopProgramTest, UnloadAppWithNoDesktopRunningChangesNothing) {
    QProcess& quit = desk({QStringLiteral("-uia")});
    ASSERT_TRUE(quit.waitForFinished(10000));
    EXPECT_EQ(quit.exitCode(), 0);
    EXPECT_FALSE(serviceRuns());
    EXPECT_EQ(rootValue(QStringLiteral("First")), QStringLiteral("0"));
}

} // namespace
} // namespace zolt::desktop::test
