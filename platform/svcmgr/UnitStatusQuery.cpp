#include "platform/svcmgr/UnitStatusQuery.h"

#include <QProcess>
#include <QTimer>

namespace zolt::svcmgr {

UnitStatusQuery::UnitStatusQuery(QString unitName, QObject* parent)
    : QObject(parent), unit_(std::move(unitName)), bound_(new QTimer(this)) {
    bound_->setSingleShot(true);
    connect(bound_, &QTimer::timeout, this,
            [this] { giveUp(QStringLiteral("systemctl did not answer in time")); });
}

UnitStatusQuery::~UnitStatusQuery() {
    if (process_) {
        process_->disconnect(this);
        process_->kill();
        process_->waitForFinished(1000);
    }
}

bool UnitStatusQuery::isRunning() const {
    return process_ != nullptr;
}

bool UnitStatusQuery::start(int timeoutMs) {
    if (process_)
        return false;
    process_ = new QProcess(this);
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    connect(process_, &QProcess::finished, this, &UnitStatusQuery::processFinished);
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            giveUp(process_->errorString());
    });
    bound_->start(timeoutMs);
    process_->start(systemctlProgram(), unitStatusArguments(unit_));
    process_->closeWriteChannel();
    return true;
}

void UnitStatusQuery::processFinished() {
    bound_->stop();
    ProgramRun run;
    run.started = true;
    run.finished = process_->exitStatus() == QProcess::NormalExit;
    run.exitCode = process_->exitCode();
    run.out = QString::fromUtf8(process_->readAllStandardOutput());
    run.err = QString::fromUtf8(process_->readAllStandardError()).trimmed();
    process_->deleteLater();
    process_ = nullptr;
    emit finished(parseUnitStatus(run));
}

void UnitStatusQuery::giveUp(const QString& why) {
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
    ProgramRun run;
    run.err = why;
    emit finished(parseUnitStatus(run));
}

} // namespace zolt::svcmgr
