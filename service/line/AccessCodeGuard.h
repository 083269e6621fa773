#pragma once

#include <QHash>
#include <QString>

#include <algorithm>
#include <deque>

namespace zolt::service {

// Wrong access codes typed by telephone, counted across calls per caller
// number and over all callers, so that redialling does not make guessing the
// code cheap. After too many wrong codes within an hour the code is refused
// for a wait that doubles with every refusal in a row; the right code starts
// the count again. Held in memory only: a restart of the service forgets it.
class AccessCodeGuard {
public:
    static constexpr int kWrongPerCaller = 10;
    // Callers may come under changing numbers: all of them together get more.
    static constexpr int kWrongInTotal = 30;
    static constexpr qint64 kWindowMs = 60 * 60'000;
    static constexpr qint64 kDefaultBaseWaitMs = 15 * 60'000;
    static constexpr qint64 kMaxWaitMs = 24 * 60 * 60'000LL;
    // A count quiet this long after its last wrong code and refusal is
    // forgotten, its waits with it.
    static constexpr qint64 kForgetMs = 24 * 60 * 60'000LL;
    // Past this many caller numbers held, quiet ones are forgotten early.
    static constexpr qsizetype kMaxCallers = 1024;

    explicit AccessCodeGuard(qint64 baseWaitMs = kDefaultBaseWaitMs);
    // The first wait: kDefaultBaseWaitMs, or ZOLT_ACCESS_CODE_WAIT_MS where
    // tests shorten it.
    static qint64 baseWaitFromEnvironment();

    // What a refusal covers: one caller number, or every caller.
    enum class Scope { Caller, Everyone };
    struct Refusal {
        qint64 waitMs = 0; // 0: no refusal started
        Scope scope = Scope::Caller;
    };

    // Milliseconds left of a refusal of caller's codes at nowMs (a steady
    // clock); 0 when codes are taken.
    qint64 refusedFor(const QString& caller, qint64 nowMs) const;
    // Counts a wrong code; the refusal it starts, if any.
    Refusal wrong(const QString& caller, qint64 nowMs);
    // The right code: the caller's count and the total start again.
    void right(const QString& caller);

    qint64 baseWaitMs() const { return baseWaitMs_; }
    qsizetype heldCallers() const { return callers_.size(); }

private:
    struct Count {
        std::deque<qint64> wrongAt; // within the window, oldest first
        qint64 refusedUntil = 0;
        int refusals = 0; // in a row
        qint64 lastWrong = 0;

        // A wait (0 for none) once limit wrong codes fell within the window.
        qint64 add(qint64 nowMs, int limit, qint64 baseWaitMs);
        bool quiet(qint64 nowMs) const {
            return refusedUntil <= nowMs && nowMs - std::max(lastWrong, refusedUntil) > kForgetMs;
        }
    };
    void forgetQuietCallers(qint64 nowMs);

    qint64 baseWaitMs_;
    QHash<QString, Count> callers_;
    Count total_;
};

} // namespace zolt::service
