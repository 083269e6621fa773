#pragma once

#include "common/CallRecord.h"

#include <QString>

namespace zolt::bench {

// Call i of a varied day on date (M/d/yyyy): every call type in turn, a
// tenth with notes, every seventh flagged, two in three read, the times
// spread over the day, 977 callers.
CallRecord sampleCall(int i, const QString& date);

} // namespace zolt::bench
