/*
 * Tests starting external programs with startProgram, and opening documents and links. The
 * recorder program at ZOLT_ARGV_RECORDER writes the arguments after its first one, each ended by a
 * NUL byte, to the file its first argument names; recorded and waitForRecord read that file back.
 * The cases cover arguments passing through unaltered, failures with code and text, a step run in
 * the child before the program, the descriptors and open-file limit the child inherits, and a
 * scope request made under the service manager. Starting does not wait for the program, so every
 * check polls for the output file.
 */
#include "platform/shell/Program.h"
#include "platform/shell/CommandLine.h"
#include "platform/shell/Desktop.h"
#include "tests/support/Programs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zolt::shell {
namespace {

// The arguments the recorder wrote, nullopt until it has written them.
std::optional<QStringList> recorded(const QString& path) {
    // The open fails until the recorder has written its file; that is the nullopt case.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QStringList args;
    // Every argument ends in a NUL, so "a\0b\0" splits into a, b and one empty trailing piece; an
    // empty argument still shows as an empty piece between two NULs.
    for (const QByteArray& arg : file.readAll().split('\0')) {
        args.append(QString::fromUtf8(arg));
    }
    args.removeLast(); // after the last NUL
    return args;
}

// Waits at most 20 seconds, ignoring whether the wait succeeded; on a timeout recorded gives
// nullopt, which then fails the caller's comparison.
std::optional<QStringList> waitForRecord(const QString& path) {
    test::waitUntil([&] { return QFile::exists(path); }, std::chrono::seconds(20));
    return recorded(path);
}

// The two ways of starting a program: at once, and with a step before it.
struct StartWay {
    const char* name;
    Result (*start)(const QStringList& args);
};
const StartWay kStartWays[] = {
    {"plain", [](const QStringList& args) { return startProgram(args, true); }},
    {"with a step before", [](const QStringList& args) { return startProgram(args, true, [] {}); }},
};

class ProgramTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    const QString recorder = QStringLiteral(ZOLT_ARGV_RECORDER);
};

TEST_F(ProgramTest, CallerTextsArriveAsOnePlainArgumentEach) {
    struct Case {
        const char* name;
        QString callerName;
    };
    const Case cases[] = {
        {"blank", "a b"},
        {"quote and command", R"(x" ; rm -rf /)"},
        {"command substitution", "$(id)"},
        {"backticks", "`id`"},
        {"single quotes", "'O'Brien'"},
        {"globbing and home", "* ~ ?"},
        {"backslashes", R"(C:\x\" y)"},
        {"redirection", "> /tmp/x < /etc/passwd"},
        {"line break", "first\nsecond"},
        {"empty", ""},
        {"beyond ASCII", "Jürgen Groß €"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own numbered output file, so a late write from one case cannot be
        // read as the next one's record.
        const QString out = dir.filePath(QStringLiteral("argv-%1").arg(++n));
        // The recorder and output paths are quoted as single words. The placeholders are filled
        // only after splitting, so a caller name such as "a b" stays one argument rather than
        // becoming two.
        const QString commandLine =
            QStringLiteral("\"%1\" \"%2\" <CALLER_NAME> --number=<CALLER_NUMBER> \"last word\"")
                .arg(recorder, out);
        const QStringList args = fillArguments(splitCommandLine(commandLine), [&](const QString& word) {
            QString filled = word;
            filled.replace(QStringLiteral("<CALLER_NAME>"), c.callerName);
            filled.replace(QStringLiteral("<CALLER_NUMBER>"), QStringLiteral("555 0100"));
            return filled;
        });
        qint64 pid = 0;
        // On success the pid out parameter receives the started process's id.
        const Result result = startProgram(args, true, &pid);
        ASSERT_TRUE(result.ok()) << result.description.toStdString();
        EXPECT_GT(pid, 0);
        // The recorder leaves out its own output path, so the list starts with the filled name.
        EXPECT_EQ(waitForRecord(out), (QStringList{c.callerName, "--number=555 0100", "last word"}));
    }
}

TEST_F(ProgramTest, HiddenWindowStartsTheProgramToo) {
    const QString out = dir.filePath(QStringLiteral("hidden"));
    // false is the hidden-window case; the program still starts and records.
    ASSERT_TRUE(startProgram({recorder, out, QStringLiteral("x")}, false).ok());
    EXPECT_EQ(waitForRecord(out), QStringList{"x"});
}

TEST_F(ProgramTest, ProgramFoundThroughThePath) {
    const QString out = dir.filePath(QStringLiteral("through-env"));
    // env runs the recorder: a program given by name alone is found in PATH.
    ASSERT_TRUE(startProgram({QStringLiteral("env"), recorder, out, QStringLiteral("via env")}, true).ok());
    EXPECT_EQ(waitForRecord(out), QStringList{"via env"});
}

TEST_F(ProgramTest, FailuresAreReportedWithANumberAndAText) {
    const QString plainFile = dir.filePath(QStringLiteral("not-a-program"));
    QFile file(plainFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("text");
    file.close();

    struct Case {
        const char* name;
        QStringList args;
        ErrorCode code;
        QString textPart;
    };
    // An empty list and an empty program name both count as no program. A bare name missing from
    // PATH is ProgramNotFound, like a missing path. A plain file and a folder are NotExecutable. A
    // NUL is refused because exec arguments are NUL-ended strings.
    const Case cases[] = {
        {"nothing", {}, ErrorCode::EmptyCommand, "No program"},
        {"empty program", {"", "x"}, ErrorCode::EmptyCommand, "No program"},
        {"missing path", {dir.filePath("missing"), "x"}, ErrorCode::ProgramNotFound, "missing"},
        {"unknown name",
         {"zolt-no-such-program-here"},
         ErrorCode::ProgramNotFound,
         "zolt-no-such-program-here"},
        {"not executable", {plainFile}, ErrorCode::NotExecutable, "not-a-program"},
        {"a folder", {dir.path()}, ErrorCode::NotExecutable, dir.path()},
        {"NUL in an argument", {recorder, QString("a") + QChar(0) + "b"}, ErrorCode::BadArgument, "NUL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = startProgram(c.args, true);
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(result.code, c.code);
        // Besides its code, every failure carries a nonzero number.
        EXPECT_NE(result.number(), 0);
        EXPECT_TRUE(result.description.contains(c.textPart)) << result.description.toStdString();
    }
}

// What is to be done before the program runs is done in its own process by
// the time the start returns; a program that cannot be executed is reported
// after it.
TEST_F(ProgramTest, TheStepBeforeTheProgramIsDoneWhenTheStartReturns) {
    const QByteArray mark = QFile::encodeName(dir.filePath(QStringLiteral("mark")));
    const auto marking = [&mark] {
        // O_APPEND makes a second run of the step leave "PP" and fail the check below; O_CLOEXEC
        // keeps this descriptor out of the program.
        const int fd = ::open(mark.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        [[maybe_unused]] const ssize_t n = ::write(fd, "P", 1);
        ::close(fd);
    };
    const QString out = dir.filePath(QStringLiteral("marked"));
    // The empty last argument must reach the program as an empty string instead of being dropped.
    const Result started = startProgram({recorder, out, QStringLiteral("a b"), QString()}, true, marking);
    ASSERT_TRUE(started.ok()) << started.description.toStdString();
    QFile marked(QFile::decodeName(mark));
    ASSERT_TRUE(marked.open(QIODevice::ReadOnly));
    // The mark is read straight after the start returns, with no wait, so the step must already
    // have run by then.
    EXPECT_EQ(marked.readAll(), "P");
    EXPECT_EQ(waitForRecord(out), (QStringList{"a b", ""}));

    // The file has execute permission but content that cannot run, so it gets past the not-found
    // and not-executable checks and fails only as StartFailed, naming the file.
    const QString notMachineCode = dir.filePath(QStringLiteral("garbage"));
    QFile file(notMachineCode);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\x7f"
               "ELF garbage");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const Result failed = startProgram({notMachineCode}, true, marking);
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(failed.code, ErrorCode::StartFailed);
    EXPECT_TRUE(failed.description.contains(QStringLiteral("garbage"))) << failed.description.toStdString();
    // With a step as well, a missing program still reports ProgramNotFound rather than
    // StartFailed.
    EXPECT_EQ(startProgram({dir.filePath(QStringLiteral("missing"))}, true, marking).code,
              ErrorCode::ProgramNotFound);
}

// The started program holds no descriptor of its starter's but 0-2: a
// socket pair opened without close-on-exec (as a transfer's wake-up pair
// may be) stays the starter's alone.
TEST_F(ProgramTest, TheProgramInheritsNoDescriptorAboveTheStandardThree) {
    // The pair is made without SOCK_CLOEXEC, so only the starter's own handling keeps it out of
    // the child.
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const QString script = dir.filePath(QStringLiteral("fds.sh"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The shell's own descriptors close on exec; ls lists what the program got.
    file.write("#!/bin/sh\nexec ls /proc/self/fd > \"$1\"\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (const StartWay& c : kStartWays) {
        SCOPED_TRACE(c.name);
        const QString out = dir.filePath(QString::fromLatin1(c.name));
        const Result started = c.start({script, out});
        ASSERT_TRUE(started.ok()) << started.description.toStdString();
        // The wait is for a non-empty file because the shell's redirection creates the file before
        // ls writes to it.
        ASSERT_TRUE(test::waitUntil([&] { return QFileInfo(out).size() > 0; }, std::chrono::seconds(20)));
        QFile listed(out);
        ASSERT_TRUE(listed.open(QIODevice::ReadOnly));
        QStringList fds = QString::fromLatin1(listed.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // One more is the one ls reads /proc/self/fd through.
        EXPECT_EQ(fds.size(), 4) << fds.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(fds.contains(QStringLiteral("0")) && fds.contains(QStringLiteral("1")) &&
                    fds.contains(QStringLiteral("2")));
        EXPECT_FALSE(fds.contains(QString::number(pair[0])) || fds.contains(QString::number(pair[1])))
            << fds.join(QLatin1Char(' ')).toStdString();
    }
    ::close(pair[0]);
    ::close(pair[1]);
}

// A starter that raised its open-file limit for itself starts programs with
// the one it kept at its start, with both ways of starting.
TEST_F(ProgramTest, TheProgramGetsTheOpenFileLimitTheStarterKept) {
    // The test sets the soft limit to 700, has keepStartLimits keep that value, then raises the
    // soft limit to the hard one; the program must still see 700.
    rlimit own{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &own), 0);
    constexpr rlim_t kKept = 700;
    // When the hard limit is finite and no higher than 700, the later raise above 700 is not
    // possible, so the test skips.
    if (own.rlim_max != RLIM_INFINITY && own.rlim_max <= kKept)
        GTEST_SKIP() << "the hard open-file limit leaves no room above " << kKept;
    rlimit limit = own;
    limit.rlim_cur = kKept;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    keepStartLimits();
    limit.rlim_cur = own.rlim_max;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    // Puts the original limits back however the test ends, including after a failed assertion.
    const auto restore = qScopeGuard([&] { ::setrlimit(RLIMIT_NOFILE, &own); });

    for (const StartWay& c : kStartWays) {
        SCOPED_TRACE(c.name);
        const QString out = dir.filePath(QString::fromLatin1(c.name));
        // With --open-file-limit the recorder records its soft open-file limit as its only
        // argument.
        const Result started = c.start({recorder, out, QStringLiteral("--open-file-limit")});
        ASSERT_TRUE(started.ok()) << started.description.toStdString();
        EXPECT_EQ(waitForRecord(out), QStringList{QString::number(kKept)});
    }
    // The starter's own stays raised.
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    EXPECT_EQ(limit.rlim_cur, own.rlim_max);
}

// Run as a unit of the service manager, the starter asks the manager to
// move the program to a scope of its own, so that the unit's stop leaves it
// running (here busctl is a stand-in that records what it was asked).
TEST_F(ProgramTest, UnderTheServiceManagerTheProgramGetsAScopeOfItsOwn) {
    const QString bin = dir.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString asked = dir.filePath(QStringLiteral("asked"));
    QFile busctl(bin + QStringLiteral("/busctl"));
    ASSERT_TRUE(busctl.open(QIODevice::WriteOnly));
    // The script writes to a temporary file and renames it, so the wait below sees the file only
    // once it is complete.
    busctl.write(
        QStringLiteral("#!/bin/sh\necho \"$@\" > '%1.tmp' && mv '%1.tmp' '%1'\n").arg(asked).toUtf8());
    busctl.close();
    busctl.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    const QByteArray invocation = qgetenv("INVOCATION_ID");
    // The bin folder goes first in PATH, so this busctl is found before any other.
    qputenv("PATH", QFile::encodeName(bin) + ':' + path);
    qputenv("INVOCATION_ID", "0123456789abcdef0123456789abcdef");
    qint64 pid = 0;
    const Result started = startProgram({QStringLiteral("/bin/sleep"), QStringLiteral("5")}, true, &pid);
    // PATH and INVOCATION_ID are put back right after the start, before any assertion can return
    // early and leave them changed.
    qputenv("PATH", path);
    if (invocation.isEmpty())
        qunsetenv("INVOCATION_ID");
    else
        qputenv("INVOCATION_ID", invocation);
    ASSERT_TRUE(started.ok()) << started.description.toStdString();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(asked); }, std::chrono::seconds(20)));
    QFile file(asked);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString request = QString::fromUtf8(file.readAll()).trimmed();
    // The request asks the user manager for a transient scope named after the pid, holding just
    // that pid and collected once inactive or failed. A pid of 1234 gives zolt-program-1234.scope.
    EXPECT_EQ(request,
              QStringLiteral("--user --quiet call org.freedesktop.systemd1 /org/freedesktop/systemd1 "
                             "org.freedesktop.systemd1.Manager StartTransientUnit ssa(sv)a(sa(sv)) "
                             "zolt-program-%1.scope fail 2 PIDs au 1 %1 CollectMode s "
                             "inactive-or-failed 0")
                  .arg(pid));
    ::kill(pid_t(pid), SIGTERM);
}

// The service has no desktop session; opening must fail cleanly there.
TEST_F(ProgramTest, OpeningWithoutADesktopFailsCleanly) {
    // The file exists and is empty, so the failure below comes from the missing desktop session
    // rather than from the file.
    const QString page = dir.filePath(QStringLiteral("page.htm"));
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(openDocument(page).code, ErrorCode::NoDesktop);
    EXPECT_EQ(openLink(QStringLiteral("http://127.0.0.1:8080/")).code, ErrorCode::NoDesktop);
    // A missing file and a malformed link are reported as such, not as NoDesktop.
    EXPECT_EQ(openDocument(dir.filePath(QStringLiteral("missing.htm"))).code, ErrorCode::FileMissing);
    EXPECT_EQ(openLink(QStringLiteral("not a link")).code, ErrorCode::BadLink);
}

} // namespace
} // namespace zolt::shell
