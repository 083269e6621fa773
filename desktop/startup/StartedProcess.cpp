#include "desktop/startup/StartedProcess.h"

#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace zolt::desktop {

namespace {

QString procPath(qint64 pid, const char* entry) {
    return QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(entry));
}

struct ProcState {
    char state = '?';
    quint64 startTime = 0;
};

// The state and start time (in clock ticks since boot) from /proc/<pid>/stat.
std::optional<ProcState> readState(qint64 pid) {
    QFile file(procPath(pid, "stat"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = file.readAll();
    // The command name sits in parentheses and may hold blanks or ')'.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // After the name: state (field 3) ... start time (field 22).
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (fields.size() < 20 || fields[0].isEmpty())
        return std::nullopt;
    bool ok = false;
    const quint64 start = fields[19].toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return ProcState{fields[0].at(0), start};
}

} // namespace

StartedProcess::StartedProcess(qint64 pid, const QString& program)
    : pid_(pid), program_(QFileInfo(program).canonicalFilePath()) {
    if (const auto state = readState(pid))
        startTime_ = state->startTime;
}

bool StartedProcess::runs() const {
    if (pid_ <= 0 || startTime_ == 0 || program_.isEmpty())
        return false;
    const auto state = readState(pid_);
    // Gone, a zombie waiting for its parent, or a new process under the same pid.
    if (!state || state->state == 'Z' || state->state == 'X' || state->startTime != startTime_)
        return false;
    struct stat info {};
    if (::stat(QFile::encodeName(procPath(pid_, "")).constData(), &info) != 0 || info.st_uid != ::getuid())
        return false;
    return QFileInfo(procPath(pid_, "exe")).symLinkTarget() == program_;
}

bool StartedProcess::terminate() const {
    return runs() && ::kill(pid_t(pid_), SIGTERM) == 0;
}

} // namespace zolt::desktop
