/*
 * Counts wrong access codes in a sliding one-hour window, both per caller number and over all
 * callers. A full window starts a refusal whose wait doubles with each refusal in a row, up to a
 * day. refusedFor takes the later of the two refusal ends, wrong counts a code in both and reports
 * the longer new wait, and right clears that caller and the total.
 */
#include "service/line/AccessCodeGuard.h"

#include <QtGlobal>

#include <algorithm>

namespace zolt::service {

// Kept at 1 ms or more, because a zero base would make every wait 0, and wrong reports 0 as no
// refusal.
AccessCodeGuard::AccessCodeGuard(qint64 baseWaitMs) : baseWaitMs_(std::max<qint64>(baseWaitMs, 1)) {}

qint64 AccessCodeGuard::baseWaitFromEnvironment() {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("ZOLT_ACCESS_CODE_WAIT_MS", &ok);
    // An unset, unreadable, zero or negative value falls back to the default.
    return ok && ms > 0 ? ms : kDefaultBaseWaitMs;
}

qint64 AccessCodeGuard::refusedFor(const QString& caller, qint64 nowMs) const {
    qint64 until = total_.refusedUntil;
    if (const auto it = callers_.constFind(caller); it != callers_.constEnd())
        until = std::max(until, it->refusedUntil);
    return std::max<qint64>(until - nowMs, 0);
}

AccessCodeGuard::Refusal AccessCodeGuard::wrong(const QString& caller, qint64 nowMs) {
    forgetQuietCallers(nowMs);
    Refusal refusal;
    if (const qint64 wait = callers_[caller].add(nowMs, kWrongPerCaller, baseWaitMs_))
        refusal = {wait, Scope::Caller};
    // The longer of two refusals starting at once is the one that counts.
    if (const qint64 wait = total_.add(nowMs, kWrongInTotal, baseWaitMs_); wait > refusal.waitMs)
        refusal = {wait, Scope::Everyone};
    return refusal;
}

void AccessCodeGuard::right(const QString& caller) {
    callers_.remove(caller);
    total_ = {};
}

// With a 15-minute base and a limit of 10, the 10th wrong code within the hour gives 15 minutes,
// the next full window 30, then 60, and so on. The seventh would be 1920 minutes and is capped at
// 1440; the loop stops before doubling past the cap.
qint64 AccessCodeGuard::Count::add(qint64 nowMs, int limit, qint64 baseWaitMs) {
    if (quiet(nowMs))
        *this = {};
    lastWrong = nowMs;
    while (!wrongAt.empty() && nowMs - wrongAt.front() >= kWindowMs)
        wrongAt.pop_front();
    wrongAt.push_back(nowMs);
    if (qsizetype(wrongAt.size()) < limit)
        return 0;
    // The window starts empty after a refusal, so another full limit is needed before the next
    // one.
    wrongAt.clear();
    qint64 wait = baseWaitMs;
    for (int i = 0; i < refusals && wait < kMaxWaitMs; ++i)
        wait *= 2;
    wait = std::min(wait, kMaxWaitMs);
    ++refusals;
    refusedUntil = nowMs + wait;
    return wait;
}

void AccessCodeGuard::forgetQuietCallers(qint64 nowMs) {
    // Pruned only once 1024 or more numbers are held. First, numbers not under refusal and silent
    // for an hour go; if that is not enough, every number not under refusal goes. Refused numbers
    // always stay.
    if (callers_.size() < kMaxCallers)
        return;
    for (auto it = callers_.begin(); it != callers_.end();)
        it = it->refusedUntil <= nowMs && nowMs - it->lastWrong >= kWindowMs ? callers_.erase(it)
                                                                             : std::next(it);
    // Still full: numbers under no refusal go; the total still counts them.
    if (callers_.size() >= kMaxCallers) {
        for (auto it = callers_.begin(); it != callers_.end();)
            it = it->refusedUntil <= nowMs ? callers_.erase(it) : std::next(it);
    }
}

} // namespace zolt::service
