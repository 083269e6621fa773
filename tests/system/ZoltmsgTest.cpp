/*
 * Runs the zoltmsg program with ZOLT_HOME set to a TempInstall and XDG_RUNTIME_DIR set to a
 * private temporary folder, where its channel sockets go. A listener is awaited until it reports
 * "listening on" on stderr. Separate send runs then deliver texts, which the listener prints back
 * as one escaped line per arrival. Other tests check that SIGTERM and SIGINT end a listener
 * normally without leaving its socket. They also check that bad arguments and a channel folder
 * open to other users give the expected exit codes and messages.
 */
#include "tests/support/Programs.h"
#include "tests/support/TempInstall.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace zolt {
namespace {

// zoltmsg in the installation folder home, its sockets below runtime.
std::unique_ptr<QProcess> startZoltmsg(const QStringList& args, const QString& home, const QString& runtime) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZOLT_HOME"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    process->setProcessEnvironment(env);
    process->start(test::programPath(QStringLiteral("zoltmsg")), args);
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value; a
    // process that failed to start is still returned, and waiting on it fails later.
    EXPECT_TRUE(process->waitForStarted(5000));
    return process;
}

// exitCode stays -1 for a run that timed out or crashed, with out and err left empty.
struct Finished {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Finished runZoltmsg(const QStringList& args, const QString& home, const QString& runtime) {
    auto process = startZoltmsg(args, home, runtime);
    Finished result;
    if (!process->waitForFinished(30000) || process->exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process->exitCode();
    result.out = process->readAllStandardOutput();
    result.err = process->readAllStandardError();
    return result;
}

class ZoltmsgTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(install.ok());
        ASSERT_TRUE(runtime.isValid());
    }

    std::unique_ptr<QProcess> startListener(const QStringList& channels) {
        // Stderr is gathered across polls, since "listening on" may arrive split over two reads.
        auto listener = startZoltmsg(QStringList{"listen"} + channels, install.path(), runtime.path());
        QByteArray err;
        const bool ready = test::waitUntil([&] {
            err += listener->readAllStandardError();
            return err.contains("listening on");
        });
        EXPECT_TRUE(ready) << err.toStdString();
        return listener;
    }

    // Sockets left below the runtime folder.
    QStringList socketsLeft() const {
        QStringList found;
        // QDir::System is needed because sockets are neither files nor folders to QDir.
        QDirIterator it(runtime.path(), QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.endsWith(QLatin1String(".sock")))
                found << path;
        }
        return found;
    }

    test::TempInstall install;
    QTemporaryDir runtime;
};

TEST_F(ZoltmsgTest, ListenPrintsEveryArrivalAsOneEscapedLine) {
    auto listener = startListener({"207", "208"});
    struct Step {
        const char* name;
        QString channel;
        QString text; // as typed on the command line
        QByteArray line;
    };
    // The text is typed with escapes, and the listener's line shows the same escapes after the
    // channel and a tab. The umlaut case checks that non-ASCII text comes out as its UTF-8 bytes.
    const Step steps[] = {
        {"IdleWithFields", "207", "Tapi_Idle\\r\\n0\\r\\n2", "207\tTapi_Idle\\r\\n0\\r\\n2\n"},
        {"OtherChannel", "208", "CallOut\\r\\n5551234", "208\tCallOut\\r\\n5551234\n"},
        {"MailSeparatorAndBackslash", "207", "a\\x14b\\\\c", "207\ta\\x14b\\\\c\n"},
        {"LoneLineBreaksTabAndUmlaut", "207", "Gr\u00fc\u00dfe\\n\\r\\x09!",
         "207\tGr\xc3\xbc\xc3\x9f"
         "e\\n\\r\\x09!\n"},
        {"EmptyText", "208", "", "208\t\n"},
    };
    QByteArray out;
    QByteArray expected;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const Finished sent = runZoltmsg({"send", step.channel, step.text}, install.path(), runtime.path());
        EXPECT_EQ(sent.exitCode, 0) << sent.err.toStdString();
        EXPECT_TRUE(sent.out.isEmpty());
        expected += step.line;
        // One line at a time, so lines of two channels cannot swap.
        ASSERT_TRUE(test::waitUntil([&] {
            out += listener->readAllStandardOutput();
            // Waits only until enough bytes have arrived; their content is compared once at the
            // end.
            return out.size() >= expected.size();
        })) << out.toStdString();
    }
    // A channel nobody listens on: lost, and the sender still succeeds.
    EXPECT_EQ(runZoltmsg({"send", "209", "Tapi_CID"}, install.path(), runtime.path()).exitCode, 0);
    // Leaves 150 ms for any stray line from channel 209 to show up before the final comparison.
    test::spin(std::chrono::milliseconds(150));
    out += listener->readAllStandardOutput();
    EXPECT_EQ(out, expected);

    listener->terminate();
    ASSERT_TRUE(listener->waitForFinished(5000));
}

TEST_F(ZoltmsgTest, ListenEndsCleanlyOnSignals) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        auto listener = startListener({"210"});
        // One socket while the listener listens on its one channel.
        EXPECT_EQ(socketsLeft().size(), 1);
        // kill() sends each signal directly, as QProcess::terminate() covers only SIGTERM.
        ASSERT_EQ(::kill(pid_t(listener->processId()), signal), 0);
        ASSERT_TRUE(listener->waitForFinished(5000));
        EXPECT_EQ(listener->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(listener->exitCode(), 0);
        EXPECT_TRUE(listener->readAllStandardOutput().isEmpty());
        EXPECT_TRUE(socketsLeft().isEmpty()) << socketsLeft().join(' ').toStdString();
    }
}

TEST_F(ZoltmsgTest, BadArgumentsAndUnusableChannelFolders) {
    struct Case {
        const char* name;
        QStringList args;
        bool unsafeFolder;
        int exitCode;
        const char* err;
    };
    // Usage and argument errors exit with 2, and a folder open to other users exits with 1.
    const Case cases[] = {
        {"NoCommand", {}, false, 2, "usage"},
        {"UnknownCommand", {"shout", "207", "x"}, false, 2, "usage"},
        {"ChannelNotANumber", {"send", "abc", "HELLO"}, false, 2, "abc is not a channel number"},
        {"NegativeChannel", {"send", "-7", "HELLO"}, false, 2, "not a channel number"},
        {"SendWithoutText", {"send", "208"}, false, 2, "usage"},
        {"BrokenEscape", {"send", "208", "HELLO\\q"}, false, 2, "broken escape"},
        {"TrailingBackslash", {"send", "208", "HELLO\\"}, false, 2, "broken escape"},
        {"ShortHexEscape", {"send", "208", "HELLO\\x1"}, false, 2, "broken escape"},
        {"HexEscapeWithSign", {"send", "208", "\\x+1"}, false, 2, "broken escape"},
        {"ListenWithoutChannel", {"listen"}, false, 2, "usage"},
        {"ListenBadChannel", {"listen", "207", "2o8"}, false, 2, "2o8 is not a channel number"},
        {"SendToOpenFolder", {"send", "208", "HELLO"}, true, 1, "open to other users"},
        {"ListenOnOpenFolder", {"listen", "207"}, true, 1, "open to other users"},
    };
    // The per-user channel folder is named after the effective user id: id 1000 gives
    // <runtime>/zolt-1000.
    const QString user = runtime.path() + QStringLiteral("/zolt-") + QString::number(::geteuid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed before each case, so no case inherits the folder of the one before.
        QDir(user).removeRecursively();
        if (c.unsafeFolder) {
            ASSERT_TRUE(QDir().mkdir(user));
            // 0755 lets other users read and enter the folder, which zoltmsg must refuse.
            ASSERT_EQ(::chmod(QFile::encodeName(user).constData(), 0755), 0);
        }
        const Finished result = runZoltmsg(c.args, install.path(), runtime.path());
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_TRUE(result.err.contains(c.err)) << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty());
        if (c.unsafeFolder) {
            EXPECT_TRUE(result.err.contains(QFile::encodeName(user))) << result.err.toStdString();
            // Nothing was made in the refused folder.
            EXPECT_TRUE(QDir(user).isEmpty());
        }
    }
}

} // namespace
} // namespace zolt
