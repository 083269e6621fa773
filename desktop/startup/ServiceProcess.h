#pragma once

#include "desktop/startup/StartedProcess.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QSocketNotifier;
class QTimer;

namespace zolt::desktop {

// The answering service run as a process of this desktop, kept running as
// the service manager keeps its unit (Restart=on-failure): a process that
// fails (ends by a signal or with a status other than 0) without having been
// asked to end is started again after a short pause, at most a few times
// within a window of time; after that it is left ended. The process is a
// child in a session of its own: it outlives the desktop, and its exit status
// is read the moment it ends.
class ServiceProcess : public QObject {
    Q_OBJECT
public:
    struct Limits {
        // Restarts allowed within windowMs.
        int restarts = 5;
        int windowMs = 10 * 60 * 1000;
        // Between the failure and the new start.
        int pauseMs = 1000;
    };

    explicit ServiceProcess(QObject* parent = nullptr);
    // Leaves the process running.
    ~ServiceProcess() override;

    void setLimits(const Limits& limits) { limits_ = limits; }
    const Limits& limits() const { return limits_; }

    // Starts program with args in folder and watches it, with the whole
    // allowance of restarts; false (with the reason in error) when it could
    // not be started.
    bool start(const QString& program, const QStringList& args, const QString& folder,
               QString* error = nullptr);
    // 0 when none was started.
    qint64 pid() const { return process_.pid(); }
    bool runs() const { return process_.runs(); }
    // Its end is an ordinary one: no restart follows (and a pending one is
    // dropped).
    void expectEnd();
    // expectEnd, then SIGTERM when it runs; true when sent. Never waits.
    bool terminate();

signals:
    // It failed unasked (how: "killed by signal 9 (Killed)", "exit status 1")
    // and a new one runs; count restarts within the window so far.
    void restarted(const QString& how, int count);
    // It failed unasked and is not started again; why: how it ended, then
    // that the restarts of the window are used up or why the new start failed.
    void gaveUp(const QString& why);

private:
    bool spawn(QString* error);
    void watch();
    void stopWatching();
    void reap();
    void failed(const QString& how);

    Limits limits_;
    QString program_;
    QStringList args_;
    QString folder_;
    StartedProcess process_;
    bool asked_ = false;
    int pidfd_ = -1;
    QSocketNotifier* exitNotifier_ = nullptr;
    // Where the kernel gives no process descriptor: asked every half second.
    QTimer* exitPoll_ = nullptr;
    QTimer* pendingRestart_ = nullptr;
    QElapsedTimer clock_;
    QList<qint64> restartTimes_;
};

} // namespace zolt::desktop
