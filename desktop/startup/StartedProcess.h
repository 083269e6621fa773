#pragma once

#include <QString>

namespace zolt::desktop {

// A program this desktop started and may have to end later. Besides the pid
// it keeps what makes the process ours (its start time and the program file),
// so a pid the system has handed to another process since is never signalled.
class StartedProcess {
public:
    StartedProcess() = default;
    // Takes note of the process pid just started from program.
    StartedProcess(qint64 pid, const QString& program);

    // 0 when none was started.
    qint64 pid() const { return pid_; }
    // Still the process that was started: the same start time, our user,
    // running the same program file, and not yet ended.
    bool runs() const;
    // Sends SIGTERM when it runs; true when sent. Never waits.
    bool terminate() const;

private:
    qint64 pid_ = 0;
    quint64 startTime_ = 0;
    QString program_;
};

} // namespace zolt::desktop
