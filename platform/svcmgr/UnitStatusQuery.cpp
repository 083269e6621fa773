/*
 * Asks systemctl for a unit's status without blocking: start passes unitStatusArguments to a
 * BackgroundRun, and parseUnitStatus turns the finished run into the UnitStatus emitted by
 * finished.
 */
#include "platform/svcmgr/UnitStatusQuery.h"

#include "platform/svcmgr/BackgroundRun.h"

namespace zolt::svcmgr {

UnitStatusQuery::UnitStatusQuery(QString unitName, QObject* parent)
    : QObject(parent), unit_(std::move(unitName)), run_(new BackgroundRun(this)) {
    // A run that is not ok() reaches listeners as a status whose readable flag is false.
    connect(run_, &BackgroundRun::finished, this,
            [this](const ProgramRun& run) { emit finished(parseUnitStatus(run)); });
}

bool UnitStatusQuery::isRunning() const {
    return run_->isRunning();
}

bool UnitStatusQuery::start(int timeoutMs) {
    return run_->start(systemctlProgram(), unitStatusArguments(unit_), timeoutMs,
                       QStringLiteral("systemctl did not answer in time"));
}

} // namespace zolt::svcmgr
