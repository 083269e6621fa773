/*
 * Tests a guard that counts wrong access codes per caller and across all callers. Time is a
 * millisecond value that the test passes with every call, so the guard sees exactly the times the
 * test gives it. Each wrong code returns a refusal that carries a wait and a scope. Every test
 * builds a fresh guard with a base wait and feeds it codes through typeWrong. The tests check when
 * a refusal starts, how the wait doubles and is capped, what clears the count, how a refusal
 * spreads to everyone, and that the number of callers held stays bounded.
 */
#include "service/line/AccessCodeGuard.h"

#include <gtest/gtest.h>

namespace zolt::service {
namespace {

// A small base wait keeps the doubling easy to read: 1000, then 2000, then 4000 ms.
constexpr qint64 kBase = 1000;
constexpr qint64 kMinute = 60'000;
const QString kCaller = QStringLiteral("5550100");

// Types n wrong codes from caller, one every stepMs after atMs, which ends
// at the last one; the refusal that one started.
AccessCodeGuard::Refusal typeWrong(AccessCodeGuard& guard, const QString& caller, int n, qint64& atMs,
                                   qint64 stepMs = 1000) {
    // atMs is taken by reference, so the caller's clock is left at the time of the last wrong
    // code. For example, now = 0 with n = 9 leaves now at 9000.
    AccessCodeGuard::Refusal last;
    for (int i = 0; i < n; ++i) {
        atMs += stepMs;
        last = guard.wrong(caller, atMs);
    }
    return last;
}

TEST(AccessCodeGuard, TenWrongCodesWithinAnHourRefuseTheCallerForAWaitThatDoubles) {
    AccessCodeGuard guard(kBase);
    qint64 now = 0;
    // Nine wrong codes at 1000..9000 ms give no wait, and the tenth, at 10000, is the first one
    // refused.
    EXPECT_EQ(typeWrong(guard, kCaller, 9, now).waitMs, 0);
    EXPECT_EQ(guard.refusedFor(kCaller, now), 0);
    const auto first = typeWrong(guard, kCaller, 1, now);
    EXPECT_EQ(first.waitMs, kBase);
    EXPECT_EQ(first.scope, AccessCodeGuard::Scope::Caller);
    EXPECT_GT(guard.refusedFor(kCaller, now), 0);
    // Other callers are not refused.
    EXPECT_EQ(guard.refusedFor(QStringLiteral("5550199"), now), 0);
    // Exactly waitMs after the refusing code, refusedFor is already 0, so the wait ends at its
    // start plus waitMs.
    now += kBase;
    EXPECT_EQ(guard.refusedFor(kCaller, now), 0);
    // Each refusal in a row waits twice as long.
    EXPECT_EQ(typeWrong(guard, kCaller, 10, now).waitMs, 2 * kBase);
    now += 2 * kBase;
    EXPECT_EQ(typeWrong(guard, kCaller, 10, now).waitMs, 4 * kBase);
}

TEST(AccessCodeGuard, WhatStartsTheCountAgain) {
    struct Case {
        const char* name;
        qint64 pauseMs; // after five wrong codes
        bool right;     // the right code in that pause
        bool refusedAfterFiveMore;
    };
    // With a 10-minute pause, all ten codes fall within the hour. With a 61-minute pause, the
    // first five (at 1..5 s) have aged out. A right code between the two groups clears the first
    // five.
    const Case cases[] = {
        {"five more within the hour", 10 * kMinute, false, true},
        {"the first five older than an hour", 61 * kMinute, false, false},
        {"the right code between", 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AccessCodeGuard guard(kBase);
        qint64 now = 0;
        typeWrong(guard, kCaller, 5, now);
        now += c.pauseMs;
        if (c.right)
            guard.right(kCaller);
        EXPECT_EQ(typeWrong(guard, kCaller, 5, now).waitMs > 0, c.refusedAfterFiveMore);
    }
}

TEST(AccessCodeGuard, ChangingNumbersMeetTheRefusalOfEveryCaller) {
    AccessCodeGuard guard(kBase);
    qint64 now = 0;
    AccessCodeGuard::Refusal refusal;
    // Each of kWrongInTotal different numbers types one wrong code. No single caller reaches its
    // own limit, yet the last code refuses everyone.
    for (int n = 0; n < AccessCodeGuard::kWrongInTotal; ++n)
        refusal = typeWrong(guard, QStringLiteral("555%1").arg(n), 1, now);
    EXPECT_EQ(refusal.waitMs, kBase);
    EXPECT_EQ(refusal.scope, AccessCodeGuard::Scope::Everyone);
    EXPECT_GT(guard.refusedFor(QStringLiteral("any other"), now), 0);
}

TEST(AccessCodeGuard, TheWaitStopsGrowingAtADayAndAQuietDayForgetsIt) {
    AccessCodeGuard guard(AccessCodeGuard::kDefaultBaseWaitMs);
    qint64 now = 0;
    qint64 wait = 0;
    for (int n = 0; n < 10; ++n) {
        // A step of 1 ms packs ten codes into 10 ms. Moving now past each wait starts the next
        // round with the caller free, so the ten rounds keep doubling the wait until it reaches
        // the cap.
        wait = typeWrong(guard, kCaller, 10, now, 1).waitMs;
        now += wait;
    }
    EXPECT_EQ(wait, AccessCodeGuard::kMaxWaitMs);
    // One millisecond more than kForgetMs with no codes, and the guard starts again from the base
    // wait.
    now += AccessCodeGuard::kForgetMs + 1;
    EXPECT_EQ(typeWrong(guard, kCaller, 10, now, 1).waitMs, AccessCodeGuard::kDefaultBaseWaitMs);
}

TEST(AccessCodeGuard, ManyNumbersAreHeldWithinBounds) {
    AccessCodeGuard guard(kBase);
    qint64 now = 0;
    // A refused number is kept while numbers pour in after it.
    typeWrong(guard, kCaller, 10, now, 1);
    for (int n = 0; n < 3 * AccessCodeGuard::kMaxCallers; ++n)
        guard.wrong(QStringLiteral("n%1").arg(n), now + AccessCodeGuard::kWindowMs * (n / 20));
    EXPECT_GT(guard.refusedFor(kCaller, now), 0);
    EXPECT_LE(guard.heldCallers(), AccessCodeGuard::kMaxCallers + 1);
}

} // namespace
} // namespace zolt::service
