// The wait an address must keep after failed sign-ins, on a clock of its own.
#include "web/SignInThrottle.h"

#include <gtest/gtest.h>

#include <vector>

using zolt::web::PeerKey;
using zolt::web::SignInThrottle;

namespace {

const PeerKey kGuesser{0x7F000001, true};
const PeerKey kOwner{0x7F000002, true};

// A guesser that tries again the moment it may, every guess wrong: the
// waits it is given, in seconds, and when its last guess went in.
struct Guessing {
    std::vector<qint64> waits;
    qint64 endMs = 0;
};

Guessing guess(SignInThrottle& throttle, int guesses, qint64 startMs = 0) {
    Guessing g;
    qint64 now = startMs;
    for (int i = 0; i < guesses; ++i) {
        if (const qint64 wait = throttle.waitFor(kGuesser, now); wait > 0) {
            g.waits.push_back((wait + 999) / 1000);
            now += wait;
        }
        EXPECT_EQ(throttle.waitFor(kGuesser, now), 0);
        throttle.failed(kGuesser, now);
        now += 1; // a guess answered in a millisecond
    }
    g.endMs = now;
    return g;
}

TEST(WebSignInThrottle, WaitsDoubleFromTheSixthGuessUpToAMinute) {
    SignInThrottle throttle;
    const Guessing g = guess(throttle, 100);
    // Five guesses go in at once; then 1, 2, 4 ... 32 s, then a minute each.
    ASSERT_EQ(g.waits.size(), 95u);
    const std::vector<qint64> first(g.waits.begin(), g.waits.begin() + 8);
    EXPECT_EQ(first, (std::vector<qint64>{1, 2, 4, 8, 16, 32, 60, 60}));
    for (qint64 wait : g.waits)
        EXPECT_LE(wait, 60);
    // A hundred guesses take well over an hour, not a tenth of a second.
    EXPECT_GT(g.endMs, 80 * 60'000);
}

TEST(WebSignInThrottle, OnlyTheGuessingAddressWaits) {
    SignInThrottle throttle;
    const qint64 now = guess(throttle, 7).endMs;
    EXPECT_GT(throttle.waitFor(kGuesser, now), 0);
    EXPECT_EQ(throttle.waitFor(kOwner, now), 0);
    throttle.failed(kOwner, now);
    EXPECT_EQ(throttle.waitFor(kOwner, now + 1), 0);
}

TEST(WebSignInThrottle, FailuresSpreadOverMoreThanAMinuteNeverWait) {
    SignInThrottle throttle;
    // An owner who mistypes every 15 s never fails five times within a minute.
    for (qint64 now = 0; now < 10 * 60'000; now += 15'000) {
        EXPECT_EQ(throttle.waitFor(kGuesser, now), 0) << now;
        throttle.failed(kGuesser, now);
    }
}

TEST(WebSignInThrottle, AnAddressQuietForLongStartsAfresh) {
    SignInThrottle throttle;
    const Guessing g = guess(throttle, 20);
    const qint64 later = g.endMs + SignInThrottle::kForgetMs + SignInThrottle::kMaxDelayMs;
    throttle.forgetQuiet(later);
    EXPECT_FALSE(throttle.holding());
    EXPECT_EQ(guess(throttle, 6, later).waits, (std::vector<qint64>{1}));
}

TEST(WebSignInThrottle, ManyAddressesAreBounded) {
    SignInThrottle throttle;
    for (quint64 a = 0; a < SignInThrottle::kMaxPeers + 100; ++a) {
        for (int i = 0; i < SignInThrottle::kFreeFailures; ++i)
            throttle.failed({a, true}, qint64(a));
    }
    // The newest are held; the quietest were let go to make room.
    const auto now = qint64(SignInThrottle::kMaxPeers + 100);
    EXPECT_GT(throttle.waitFor({quint64(now - 1), true}, now), 0);
    EXPECT_EQ(throttle.waitFor({0, true}, now), 0);
}

} // namespace
