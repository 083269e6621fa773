/*
 * Decides from the on and off times in the settings whether the line should be open at this
 * moment. A timer handler on frmLine then opens or closes the line to match.
 */
#include "service/line/frmLineSchedule.h"

#include "common/Clock.h"
#include "common/DateFormats.h"
#include "service/ServiceGlobals.h"
#include "service/line/frmLine.h"

namespace zolt {

namespace mdlAutoMode {

bool InAutoPeriod(const QString& sTimeOn, const QString& sTimeOff) {
    return InAutoPeriod(sTimeOn, sTimeOff, now().time());
}

bool InAutoPeriod(const QString& sTimeOn, const QString& sTimeOff, const QTime& now) {
    const auto on = parseSystemTime(sTimeOn);
    const auto off = parseSystemTime(sTimeOff);
    if (!on || !off)
        return true;
    // Whole seconds, as the times of the settings have them.
    const QTime t(now.hour(), now.minute(), now.second());
    // The period lies within one day. With on 08:00:00 and off 18:00:00, 12:00:00 is inside. The
    // bounds themselves are outside, because both comparisons are strict.
    if (*off > *on)
        return *on < t && t < *off;
    // The period passes midnight. With on 22:00:00 and off 06:00:00, both 23:00:00 and 01:00:00
    // are inside, while 12:00:00 is not.
    if (*off < *on)
        return t < *off || t > *on;
    return false;
}

} // namespace mdlAutoMode

namespace service {

void frmLine::tmrAutoMode_Timer() {
    // The schedule never opens or closes the line while a call is in progress.
    if (bInCall)
        return;
    const ServiceGlobals& g = globals();
    if (mdlAutoMode::InAutoPeriod(g.gsTimeOn, g.gsTimeOff)) {
        if (!IsLineOpenNow())
            OpenLine();
    } else if (IsLineOpenNow()) {
        CloseLine();
    }
}

} // namespace service

} // namespace zolt
