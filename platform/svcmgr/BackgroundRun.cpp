/*
 * Runs one external program under a single-shot timer and reports the run once through finished().
 * A normal end reads exit status, code and both outputs, while the timer or a failed start goes
 * through giveUp(), which kills the program and reports only a reason. A non-null process_ marks a
 * run as open.
 */
#include "platform/svcmgr/BackgroundRun.h"

#include <QProcess>
#include <QTimer>

namespace zolt::svcmgr {

BackgroundRun::BackgroundRun(QObject* parent) : QObject(parent), bound_(new QTimer(this)) {
    bound_->setSingleShot(true);
    connect(bound_, &QTimer::timeout, this, [this] { giveUp(stalledText_); });
}

BackgroundRun::~BackgroundRun() {
    if (process_) {
        process_->disconnect(this);
        process_->kill();
        process_->waitForFinished(1000);
    }
}

bool BackgroundRun::isRunning() const {
    return process_ != nullptr;
}

bool BackgroundRun::start(const QString& program, const QStringList& arguments, int timeoutMs,
                          const QString& stalledText) {
    if (process_)
        return false;
    stalledText_ = stalledText;
    process_ = new QProcess(this);
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    connect(process_, &QProcess::finished, this, &BackgroundRun::processFinished);
    // Only a failed start is handled here; an exit or a crash arrives through QProcess::finished
    // instead.
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            giveUp(process_->errorString());
    });
    bound_->start(timeoutMs);
    process_->start(program, arguments);
    process_->closeWriteChannel();
    return true;
}

void BackgroundRun::processFinished() {
    bound_->stop();
    // started is set for every run that reaches this slot; finished is true only for a normal
    // exit, not for a crash.
    ProgramRun run;
    run.started = true;
    run.finished = process_->exitStatus() == QProcess::NormalExit;
    run.exitCode = process_->exitCode();
    run.out = QString::fromUtf8(process_->readAllStandardOutput());
    run.err = QString::fromUtf8(process_->readAllStandardError()).trimmed();
    // Deleted later because this slot runs inside the process's own signal.
    process_->deleteLater();
    process_ = nullptr;
    emit finished(run);
}

void BackgroundRun::giveUp(const QString& why) {
    bound_->stop();
    if (!process_)
        return;
    // process_ is cleared and the process disconnected before emitting, so its later finished
    // signal never reaches processFinished and a slot of finished() may start a new run at once.
    QProcess* process = process_;
    process_ = nullptr;
    process->disconnect(this);
    process->kill();
    // Reaped once it has gone; the event loop never waits for it.
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    if (process->state() == QProcess::NotRunning)
        process->deleteLater();
    ProgramRun run;
    run.err = why;
    emit finished(run);
}

} // namespace zolt::svcmgr
