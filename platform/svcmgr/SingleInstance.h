#pragma once

#include "common/UniqueFd.h"

#include <QString>

namespace zolt::svcmgr {

// Holds a lock that only one process of the named program per installation
// folder can hold, for as long as the object lives. The lock file lives in the
// installation's private folder beside its channels, so it is released by the
// kernel however the process ends.
class SingleInstance {
public:
    explicit SingleInstance(const QString& programName);

    // True when this process holds the lock.
    bool isFirst() const { return fd_.valid(); }
    // Why the lock could not be taken, when it is not merely held by another instance.
    QString errorText() const { return error_; }

private:
    UniqueFd fd_;
    QString error_;
};

} // namespace zolt::svcmgr
