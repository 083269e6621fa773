#include "platform/shell/Program.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace zolt::shell {

namespace {

// The open-file limit kept at the start; written once, before any program
// is started, read after fork() only.
rlimit startFileLimit{};
bool startFileLimitKept = false;

// The program args name, or why it cannot be started.
Result findProgram(const QStringList& args, QString* program) {
    if (args.isEmpty() || args.first().trimmed().isEmpty()) {
        return Result::failure(ErrorCode::EmptyCommand, QStringLiteral("No program is given."));
    }
    for (const QString& arg : args) {
        if (arg.contains(QChar(0))) {
            // A NUL would silently cut the argument short.
            return Result::failure(
                ErrorCode::BadArgument,
                QStringLiteral("An argument for \"%1\" holds a NUL character.").arg(args.first()));
        }
    }
    const QString name = args.first();
    if (name.contains(QLatin1Char('/'))) {
        const QFileInfo info(name);
        if (!info.exists()) {
            return Result::failure(ErrorCode::ProgramNotFound,
                                   QStringLiteral("The program \"%1\" does not exist.").arg(name));
        }
        if (info.isDir() || !info.isExecutable()) {
            return Result::failure(ErrorCode::NotExecutable,
                                   QStringLiteral("\"%1\" is not an executable program.").arg(name));
        }
        *program = info.absoluteFilePath();
    } else {
        *program = QStandardPaths::findExecutable(name);
        if (program->isEmpty()) {
            return Result::failure(
                ErrorCode::ProgramNotFound,
                QStringLiteral("The program \"%1\" was not found in the search path.").arg(name));
        }
    }
    return Result::success();
}

// What the started program's process reports through the pipe: its id, or
// why it could not become the program.
struct Report {
    enum Kind : int { Started = 1, Failed = 2 } kind;
    int value;
};

void report(int fd, Report::Kind kind, int value) {
    const Report r{kind, value};
    [[maybe_unused]] const ssize_t n = ::write(fd, &r, sizeof r);
}

// Nothing of the caller's but the standard three reaches the program: a
// descriptor the caller opened without close-on-exec (a socket, a file)
// would stay open as long as the program runs. keep stays (the report's pipe,
// which closes on exec).
void closeDescriptorsAbove2(int keep) {
    const auto closeFrom = [](unsigned first, unsigned last) {
        if (first > last)
            return;
        if (::close_range(first, last, 0) == 0)
            return;
        // A kernel without close_range: one by one, up to the limit.
        rlimit limit{};
        const unsigned most = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                                  ? unsigned(std::min<rlim_t>(limit.rlim_cur, 1u << 20))
                                  : 1u << 16;
        for (unsigned fd = first; fd <= std::min(last, most); ++fd)
            ::close(int(fd));
    };
    if (keep > 3)
        closeFrom(3, unsigned(keep) - 1);
    closeFrom(unsigned(std::max(keep + 1, 3)), ~0u);
}

// In the new process, after fork(): system calls only.
[[noreturn]] void becomeProgram(const char* program, char* const* argv,
                                const std::function<void()>& beforeStart, int reportFd) {
    // What the caller blocked or ignored is not the program's business.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (input >= 0)
        ::dup2(input, STDIN_FILENO);
    closeDescriptorsAbove2(reportFd);
    if (startFileLimitKept) {
        // Only the soft limit is given back: the hard one the caller may
        // have lowered since, and a process cannot raise it again.
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
            limit.rlim_cur = std::min(startFileLimit.rlim_cur, limit.rlim_max);
            ::setrlimit(RLIMIT_NOFILE, &limit);
        }
    }
    if (beforeStart)
        beforeStart();
    ::execv(program, argv);
    report(reportFd, Report::Failed, errno);
    ::_exit(127);
}

// Under the service manager a program started by a service lives in the
// service's group, and the unit's stop (or its restart after a crash) would
// end it with the service. A scope unit of its own lets it run on to its
// end, as it does when the service runs as a plain process. Asked of the
// manager without waiting; should it fail, the program still runs, only in
// the service's group.
void leaveServiceGroup(qint64 pid) {
    if (qEnvironmentVariableIsEmpty("INVOCATION_ID"))
        return;
    const QString busctl = QStandardPaths::findExecutable(QStringLiteral("busctl"));
    if (busctl.isEmpty())
        return;
    const QString id = QString::number(pid);
    startProgram({busctl,
                  QStringLiteral("--user"),
                  QStringLiteral("--quiet"),
                  QStringLiteral("call"),
                  QStringLiteral("org.freedesktop.systemd1"),
                  QStringLiteral("/org/freedesktop/systemd1"),
                  QStringLiteral("org.freedesktop.systemd1.Manager"),
                  QStringLiteral("StartTransientUnit"),
                  QStringLiteral("ssa(sv)a(sa(sv))"),
                  QStringLiteral("zolt-program-%1.scope").arg(id),
                  QStringLiteral("fail"),
                  QStringLiteral("2"),
                  QStringLiteral("PIDs"),
                  QStringLiteral("au"),
                  QStringLiteral("1"),
                  id,
                  QStringLiteral("CollectMode"),
                  QStringLiteral("s"),
                  QStringLiteral("inactive-or-failed"),
                  QStringLiteral("0")},
                 false, std::function<void()>{}, nullptr, false);
}

} // namespace

void keepStartLimits() {
    if (!startFileLimitKept)
        startFileLimitKept = ::getrlimit(RLIMIT_NOFILE, &startFileLimit) == 0;
}

Result startProgram(const QStringList& args, bool showWindow, qint64* pid) {
    return startProgram(args, showWindow, std::function<void()>{}, pid);
}

Result startProgram(const QStringList& args, bool /*showWindow*/, const std::function<void()>& beforeStart,
                    qint64* pid, bool ownGroup) {
    QString program;
    if (Result found = findProgram(args, &program); !found.ok()) {
        return found;
    }
    // Everything the new process needs is made before the fork: after it,
    // only system calls are safe there.
    const QByteArray path = QFile::encodeName(program);
    std::vector<QByteArray> words{path};
    for (qsizetype i = 1; i < args.size(); ++i)
        words.push_back(QFile::encodeName(args[i]));
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    const auto failed = [&](int error) {
        return Result::failure(ErrorCode::StartFailed,
                               QStringLiteral("\"%1\" could not be started: %2")
                                   .arg(args.first(), QString::fromLocal8Bit(std::strerror(error))));
    };
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return failed(errno);
    const pid_t child = ::fork();
    if (child == 0) {
        // A session of its own, and a parent that is gone at once: the
        // program runs on by itself, whatever becomes of the caller.
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0)
            becomeProgram(path.constData(), argv.data(), beforeStart, pipeFds[1]);
        if (grandchild < 0)
            report(pipeFds[1], Report::Failed, errno);
        else
            report(pipeFds[1], Report::Started, int(grandchild));
        ::_exit(0);
    }
    const int forkError = errno;
    ::close(pipeFds[1]);
    if (child < 0) {
        ::close(pipeFds[0]);
        return failed(forkError);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Nothing more comes once the program has started (the pipe closes on exec).
    pid_t started = 0;
    int error = 0;
    Report r{};
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], &r, sizeof r);
        if (n < 0 && errno == EINTR)
            continue;
        if (n != sizeof r)
            break;
        if (r.kind == Report::Started)
            started = pid_t(r.value);
        else
            error = r.value;
    }
    ::close(pipeFds[0]);
    if (error != 0 || started <= 0)
        return failed(error != 0 ? error : ECHILD);
    if (ownGroup)
        leaveServiceGroup(started);
    if (pid)
        *pid = started;
    return Result::success();
}

} // namespace zolt::shell
