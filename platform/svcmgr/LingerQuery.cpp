#include "platform/svcmgr/LingerQuery.h"

#include "platform/svcmgr/UserServiceControl.h"

#include <QProcess>
#include <QTimer>

namespace zolt::svcmgr {

LingerQuery::LingerQuery(QObject* parent) : QObject(parent), bound_(new QTimer(this)) {
    bound_->setSingleShot(true);
    connect(bound_, &QTimer::timeout, this,
            [this] { giveUp(QStringLiteral("loginctl did not answer in time")); });
}

LingerQuery::~LingerQuery() {
    if (process_) {
        process_->disconnect(this);
        process_->kill();
        process_->waitForFinished(1000);
    }
}

bool LingerQuery::isRunning() const {
    return process_ != nullptr;
}

bool LingerQuery::start(int timeoutMs) {
    if (process_)
        return false;
    process_ = new QProcess(this);
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    connect(process_, &QProcess::finished, this, &LingerQuery::processFinished);
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            giveUp(process_->errorString());
    });
    bound_->start(timeoutMs);
    process_->start(loginctlProgram(), lingerStateArguments());
    process_->closeWriteChannel();
    return true;
}

void LingerQuery::processFinished() {
    bound_->stop();
    ProgramRun run;
    run.started = true;
    run.finished = process_->exitStatus() == QProcess::NormalExit;
    run.exitCode = process_->exitCode();
    run.out = QString::fromUtf8(process_->readAllStandardOutput());
    run.err = QString::fromUtf8(process_->readAllStandardError()).trimmed();
    process_->deleteLater();
    process_ = nullptr;
    QString error;
    const Linger linger = parseLingerState(run, &error);
    emit finished(linger, linger == Linger::Unknown ? error : QString());
}

void LingerQuery::giveUp(const QString& why) {
    bound_->stop();
    if (!process_)
        return;
    QProcess* process = process_;
    process_ = nullptr;
    process->disconnect(this);
    process->kill();
    // Reaped once it has gone; the event loop never waits for it.
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    if (process->state() == QProcess::NotRunning)
        process->deleteLater();
    emit finished(Linger::Unknown, why);
}

} // namespace zolt::svcmgr
