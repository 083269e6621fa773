#include "tests/support/Programs.h"
#include "tests/tts/TtsSession.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace zolt::tts::test {
namespace {

using namespace std::chrono_literals;
using zolt::test::spin;
using zolt::test::waitUntil;

const QString kNoSoundServer = QStringLiteral("unix:/nonexistent/zolt-tts-test");

class TtsStart : public testing::Test {
protected:
    void SetUp() override {
        // The helpers find no sound device, here and on a desktop machine alike.
        qputenv("PULSE_SERVER", kNoSoundServer.toUtf8());
        ASSERT_TRUE(session.home.ok());
        ASSERT_TRUE(session.client.isConnected()) << session.client.errorText().toStdString();
    }

    TtsSession session;
};

TEST_F(TtsStart, RunsOnlyWithExactlyGc) {
    struct {
        const char* name;
        QStringList args;
    } const refused[] = {
        {"no argument", {}},
        {"upper case", {QStringLiteral("-GC")}},
        {"more in the argument", {QStringLiteral("-gc x")}},
        {"a second argument", {QStringLiteral("-gc"), QStringLiteral("x")}},
        {"other option", {QStringLiteral("-uia")}},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        QProcess& p = session.start(c.args);
        const qint64 pid = p.processId();
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_FALSE(session.attached(pid));
    }
    session.send(QStringLiteral("GVC:"));
    spin(300ms);
    EXPECT_EQ(session.count(QStringLiteral("GVCS:")), 0) << "nobody left to answer";

    ASSERT_TRUE(session.startHelper());
    ASSERT_TRUE(session.sync());
    EXPECT_EQ(session.helper().state(), QProcess::Running);
}

TEST_F(TtsStart, SecondInstanceEndsAndTheFirstGoesOn) {
    ASSERT_TRUE(session.startHelper());
    const qint64 first = session.helper().processId();
    QProcess& second = session.start({QStringLiteral("-gc")});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);

    // One answer: the second never attached.
    session.send(QStringLiteral("GVC:"));
    ASSERT_TRUE(session.waitForCount(QStringLiteral("GVCS:"), 1));
    spin(500ms);
    EXPECT_EQ(session.count(QStringLiteral("GVCS:")), 1);
    EXPECT_TRUE(session.attached(first));
}

TEST_F(TtsStart, UnloadEndsTheHelper) {
    ASSERT_TRUE(session.startHelper());
    const qint64 pid = session.helper().processId();
    ASSERT_TRUE(session.unload());
    EXPECT_EQ(session.helper().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(session.helper().exitCode(), 0);
    EXPECT_FALSE(session.attached(pid));

    session.send(QStringLiteral("GVC:"));
    spin(300ms);
    EXPECT_EQ(session.count(QStringLiteral("GVCS:")), 0);

    // The instance is free again.
    ASSERT_TRUE(session.startHelper());
    EXPECT_TRUE(session.sync());
}

TEST_F(TtsStart, UnloadInOtherLetterCaseIsIgnored) {
    ASSERT_TRUE(session.startHelper());
    session.send(QStringLiteral("uld:"));
    session.send(QStringLiteral("ULD"));
    session.send(QStringLiteral("UL"));
    ASSERT_TRUE(session.sync());
    EXPECT_EQ(session.helper().state(), QProcess::Running);
}

TEST_F(TtsStart, TerminateSignalEndsTheHelperCleanly) {
    ASSERT_TRUE(session.startHelper());
    const qint64 pid = session.helper().processId();
    session.helper().terminate();
    ASSERT_TRUE(session.helper().waitForFinished(10000));
    EXPECT_EQ(session.helper().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(session.helper().exitCode(), 0);
    EXPECT_FALSE(session.attached(pid));
}

// The channel folder turned unusable (open to others) while the helper's
// socket is gone: its control cannot attach again, closes, and the helper ends.
TEST_F(TtsStart, ClosedChannelEndsTheHelper) {
    ASSERT_TRUE(session.startHelper());
    // Its socket shows before the helper has finished attaching; one that
    // never attached stays, idle, by design.
    ASSERT_TRUE(session.sync());
    const QString folder = session.client.channelFolder();
    const QString socket = session.socketOf(session.helper().processId());
    ASSERT_FALSE(socket.isEmpty());
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    ASSERT_TRUE(QFile::remove(socket));

    const bool ended = session.helper().waitForFinished(15000);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    ASSERT_TRUE(ended);
    EXPECT_EQ(session.helper().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(session.helper().exitCode(), 0);
}

} // namespace
} // namespace zolt::tts::test
