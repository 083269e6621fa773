#pragma once

#include <QString>

namespace zolt::svcmgr {

// The service manager's side of a program run as a service (a systemd unit
// of Type=notify). Outside such a unit every call is a harmless no-op.

// True when the service manager started this process and waits for its readiness.
bool startedByServiceManager();

// Start-up is done: the service is running.
void notifyReady(const QString& status = QString());
// A line the service manager shows as the unit's status.
void notifyStatus(const QString& status);
// The stop sequence has begun.
void notifyStopping();

} // namespace zolt::svcmgr
