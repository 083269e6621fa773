#pragma once

#include <QString>
#include <QTime>

namespace zolt::mdlAutoMode {

// Whether the time of day lies strictly inside the on-period from sTimeOn to
// sTimeOff (which may pass midnight); never when both are equal, always when
// either text is no time of day.
bool InAutoPeriod(const QString& sTimeOn, const QString& sTimeOff);
bool InAutoPeriod(const QString& sTimeOn, const QString& sTimeOff, const QTime& now);

} // namespace zolt::mdlAutoMode
