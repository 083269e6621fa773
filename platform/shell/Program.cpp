#include "platform/shell/Program.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace zolt::shell {

namespace {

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
    beforeStart();
    ::execv(program, argv);
    const int error = errno;
    [[maybe_unused]] const ssize_t n = ::write(reportFd, &error, sizeof error);
    ::_exit(127);
}

} // namespace

Result startProgram(const QStringList& args, bool /*showWindow*/, qint64* pid) {
    QString program;
    if (Result found = findProgram(args, &program); !found.ok()) {
        return found;
    }
    const QString& name = args.first();

    QProcess process;
    process.setProgram(program);
    process.setArguments(args.mid(1));
    process.setStandardInputFile(QProcess::nullDevice());
    qint64 started = 0;
    if (!process.startDetached(&started)) {
        return Result::failure(
            ErrorCode::StartFailed,
            QStringLiteral("\"%1\" could not be started: %2").arg(name, process.errorString()));
    }
    if (pid) {
        *pid = started;
    }
    return Result::success();
}

Result startProgram(const QStringList& args, bool /*showWindow*/, const std::function<void()>& beforeStart) {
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
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return failed(errno);
    const pid_t child = ::fork();
    if (child == 0) {
        // A session of its own, and a parent that is gone at once: the
        // program runs on by itself, whatever becomes of the caller.
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0)
            becomeProgram(path.constData(), argv.data(), beforeStart, report[1]);
        if (grandchild < 0) {
            const int error = errno;
            [[maybe_unused]] const ssize_t n = ::write(report[1], &error, sizeof error);
        }
        ::_exit(0);
    }
    const int forkError = errno;
    ::close(report[1]);
    if (child < 0) {
        ::close(report[0]);
        return failed(forkError);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Nothing comes through once the program has started (the pipe closes on exec).
    int error = 0;
    ssize_t n;
    do {
        n = ::read(report[0], &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    if (n == sizeof error)
        return failed(error);
    return Result::success();
}

} // namespace zolt::shell
