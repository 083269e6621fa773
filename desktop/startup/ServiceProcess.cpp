/*
 * Runs one program as a child in a session of its own, with a cleared signal mask and the usual
 * signals at their default action, and restarts it when it ends unasked. start records the
 * program, arguments and folder, then calls spawn, which launches the program and calls watch.
 * watch follows the child through a pidfd notifier, or a half-second poll where there is none, and
 * each wake-up calls reap. reap collects the exit status with waitpid and hands unasked, unclean
 * ends to failed. failed counts restarts in a sliding window and either schedules spawn after
 * pauseMs or emits gaveUp; asked_, set by expectEnd, blocks every restart until the next start.
 */
#include "desktop/startup/ServiceProcess.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace zolt::desktop {

namespace {

// Turns a waitpid status into text: the signal number and its description when a signal ended the
// process, otherwise the exit code, so exit(1) gives "exit status 1".
QString howItEnded(int status) {
    if (WIFSIGNALED(status))
        return QStringLiteral("killed by signal %1 (%2)")
            .arg(WTERMSIG(status))
            .arg(QString::fromLocal8Bit(::strsignal(WTERMSIG(status))));
    return QStringLiteral("exit status %1").arg(WEXITSTATUS(status));
}

// Calls pidfd_open as a raw syscall; where the headers lack the number it fails with ENOSYS, and
// watch falls back to polling.
int openProcessDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid, 0));
#else
    Q_UNUSED(pid);
    errno = ENOSYS;
    return -1;
#endif
}

} // namespace

ServiceProcess::ServiceProcess(QObject* parent) : QObject(parent) {
    // clock_ is started once and is monotonic, so restart times stay comparable across every
    // process this object starts.
    clock_.start();
}

ServiceProcess::~ServiceProcess() {
    // Only stops watching: no signal is sent, so the child keeps running.
    stopWatching();
}

bool ServiceProcess::start(const QString& program, const QStringList& args, const QString& folder,
                           QString* error) {
    program_ = program;
    args_ = args;
    folder_ = folder;
    // Clears a previous expectEnd, so the new process is restarted when it fails.
    asked_ = false;
    // Started on purpose: the restarts allowed count afresh.
    restartTimes_.clear();
    // A restart still pending for the previous process would otherwise call spawn again over the
    // one started here.
    if (pendingRestart_)
        pendingRestart_->stop();
    return spawn(error);
}

bool ServiceProcess::spawn(QString* error) {
    // Closes the previous pidfd and notifier before process_ is replaced.
    stopWatching();
    const QByteArray file = QFile::encodeName(program_);
    // argv[0] is the program path itself, in file-name encoding; the arguments use the local 8-bit
    // encoding.
    QList<QByteArray> words{file};
    for (const QString& arg : args_)
        words.append(arg.toLocal8Bit());
    std::vector<char*> argv;
    // argv points into the buffers of words, so words must outlive posix_spawn; the non-const
    // data() gives the char* that argv needs.
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const QByteArray folder = QFile::encodeName(folder_);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    ::posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    // A session of its own: the desktop's terminal or process group ending
    // does not take the service along. Signals as a fresh program has them.
    sigset_t none;
    sigset_t defaults;
    sigemptyset(&none);
    // Signals listed in defaults go back to their default action in the child, so a signal the
    // desktop ignores, such as SIGPIPE, is not ignored by the service too.
    sigemptyset(&defaults);
    for (const int sig : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGCHLD})
        sigaddset(&defaults, sig);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    ::posix_spawnattr_setflags(&attributes,
                               POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    // posix_spawn returns its error number rather than setting errno, which is why result goes to
    // strerror.
    const int result = ::posix_spawn(&pid, file.constData(), &actions, &attributes, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    if (result != 0) {
        // An empty StartedProcess makes pid() read 0 and runs() read false.
        process_ = StartedProcess();
        if (error)
            *error = QStringLiteral("%1 cannot be started: %2")
                         .arg(program_, QString::fromLocal8Bit(::strerror(result)));
        return false;
    }
    process_ = StartedProcess(pid, program_);
    watch();
    return true;
}

void ServiceProcess::watch() {
    // With a pidfd, the end is seen as soon as it happens; without one, the poll below checks for
    // it.
    pidfd_ = openProcessDescriptor(pid_t(process_.pid()));
    if (pidfd_ >= 0) {
        // Readable once the process has ended.
        exitNotifier_ = new QSocketNotifier(pidfd_, QSocketNotifier::Read, this);
        connect(exitNotifier_, &QSocketNotifier::activated, this, &ServiceProcess::reap);
        return;
    }
    // The poll timer is created once and reused for every later process; stopWatching only stops
    // it.
    if (!exitPoll_) {
        exitPoll_ = new QTimer(this);
        exitPoll_->setInterval(500);
        connect(exitPoll_, &QTimer::timeout, this, &ServiceProcess::reap);
    }
    exitPoll_->start();
}

void ServiceProcess::stopWatching() {
    if (exitNotifier_) {
        exitNotifier_->setEnabled(false);
        // The notifier is disabled and deleted later, because stopWatching runs from reap inside
        // its own activated signal, and its descriptor is closed right below.
        exitNotifier_->deleteLater();
        exitNotifier_ = nullptr;
    }
    if (pidfd_ >= 0) {
        ::close(pidfd_);
        pidfd_ = -1;
    }
    if (exitPoll_)
        exitPoll_->stop();
}

void ServiceProcess::reap() {
    int status = 0;
    const pid_t pid = pid_t(process_.pid());
    // WNOHANG: a poll tick before the end returns 0, and watching goes on.
    const pid_t reaped = ::waitpid(pid, &status, WNOHANG);
    // After EINTR the next tick tries again; any other error, such as ECHILD, is handled as an
    // end.
    if (reaped == 0 || (reaped < 0 && errno == EINTR))
        return;
    stopWatching();
    process_ = StartedProcess();
    // Reaped elsewhere (children ignored): how it ended is unknown, and it is
    // taken for a failure like any unasked end.
    const bool clean = reaped == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // An end that was asked for, or an exit with status 0, stops here without a restart.
    if (asked_ || clean)
        return;
    failed(reaped == pid ? howItEnded(status) : QStringLiteral("how is unknown"));
}

void ServiceProcess::failed(const QString& how) {
    const qint64 now = clock_.elapsed();
    // Sliding window. With windowMs 600000 and restarts 5, restarts at minutes 0 to 4 refuse a
    // failure at minute 9; at minute 10 the entry from minute 0 drops out (now - at = 600000), so
    // a restart is allowed.
    restartTimes_.removeIf([this, now](qint64 at) { return now - at >= limits_.windowMs; });
    if (restartTimes_.size() >= limits_.restarts) {
        emit gaveUp(QStringLiteral("%1; it was started again %2 times within %3 minutes already")
                        .arg(how)
                        .arg(restartTimes_.size())
                        .arg(limits_.windowMs / 60000.0));
        return;
    }
    if (!pendingRestart_) {
        pendingRestart_ = new QTimer(this);
        pendingRestart_->setSingleShot(true);
    }
    // Drops the handler of an earlier failure, so each timeout spawns once and carries the latest
    // how.
    pendingRestart_->disconnect();
    connect(pendingRestart_, &QTimer::timeout, this, [this, how] {
        // An expectEnd made since the failure cancels the restart.
        if (asked_)
            return;
        QString error;
        // A failed respawn gives up at once and is not counted as a restart.
        if (!spawn(&error)) {
            emit gaveUp(how + QStringLiteral("; ") + error);
            return;
        }
        // The time is added before restarted is emitted, so the first restart reports a count of
        // 1.
        restartTimes_.append(clock_.elapsed());
        emit restarted(how, int(restartTimes_.size()));
    });
    pendingRestart_->start(limits_.pauseMs);
}

void ServiceProcess::expectEnd() {
    // asked_ stays set until the next start, so any later end of this process, whatever its
    // status, is quiet.
    asked_ = true;
    if (pendingRestart_)
        pendingRestart_->stop();
}

bool ServiceProcess::terminate() {
    expectEnd();
    // StartedProcess confirms the pid is still our process before it sends SIGTERM; asked_ is set
    // even when nothing is sent.
    return process_.terminate();
}

} // namespace zolt::desktop
