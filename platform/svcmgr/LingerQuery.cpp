/*
 * Runs loginctl's lingering question through a BackgroundRun and turns each finished run into a
 * Linger reading with parseLingerState.
 */
#include "platform/svcmgr/LingerQuery.h"

#include "platform/svcmgr/BackgroundRun.h"
#include "platform/svcmgr/UserServiceControl.h"

namespace zolt::svcmgr {

LingerQuery::LingerQuery(QObject* parent) : QObject(parent), run_(new BackgroundRun(this)) {
    connect(run_, &BackgroundRun::finished, this, &LingerQuery::answered);
}

bool LingerQuery::isRunning() const {
    return run_->isRunning();
}

bool LingerQuery::start(int timeoutMs) {
    return run_->start(loginctlProgram(), lingerStateArguments(), timeoutMs,
                       QStringLiteral("loginctl did not answer in time"));
}

void LingerQuery::answered(const ProgramRun& run) {
    // A run given up reads Unknown with its reason.
    QString error;
    const Linger linger = parseLingerState(run, &error);
    // The error text goes out only with Unknown; On and Off come with an empty one.
    emit finished(linger, linger == Linger::Unknown ? error : QString());
}

} // namespace zolt::svcmgr
