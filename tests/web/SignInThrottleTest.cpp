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
        if (const qint64 wait = throttle.waitFor(kGuesser, now).ms; wait > 0) {
            g.waits.push_back((wait + 999) / 1000);
            now += wait;
        }
        EXPECT_EQ(throttle.waitFor(kGuesser, now).ms, 0);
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
    EXPECT_GT(throttle.waitFor(kGuesser, now).ms, 0);
    EXPECT_EQ(throttle.waitFor(kOwner, now).ms, 0);
    throttle.failed(kOwner, now);
    EXPECT_EQ(throttle.waitFor(kOwner, now + 1).ms, 0);
}

TEST(WebSignInThrottle, FailuresSpreadOverMoreThanAMinuteNeverWait) {
    SignInThrottle throttle;
    // An owner who mistypes every 15 s never fails five times within a minute.
    for (qint64 now = 0; now < 10 * 60'000; now += 15'000) {
        EXPECT_EQ(throttle.waitFor(kGuesser, now).ms, 0) << now;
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

TEST(WebSignInThrottle, AnAddressIsKeptWhileItMustWaitHoweverManyOthersFail) {
    SignInThrottle throttle;
    // An address the owner signed in from, so only its own wait holds it.
    throttle.signedIn(kGuesser, 0);
    qint64 now = guess(throttle, 12).endMs;
    ASSERT_GT(throttle.waitFor(kGuesser, now).ms, 30'000);
    // More addresses than it keeps fail once each, after the guesser's last
    // failure: they make room among themselves.
    for (quint64 a = 0; a < SignInThrottle::kMaxPeers + 1000; ++a)
        throttle.failed({0x0A000000 + a, true}, ++now);
    EXPECT_LE(throttle.peersKept(), SignInThrottle::kMaxPeers);
    const SignInThrottle::Wait wait = throttle.waitFor(kGuesser, now);
    EXPECT_GT(wait.ms, 0);
    EXPECT_FALSE(wait.overall);
}

TEST(WebSignInThrottle, WhenEveryAddressKeptMustWaitNewcomersWaitTooAndTheTableStaysBounded) {
    SignInThrottle throttle;
    for (quint64 a = 0; a < SignInThrottle::kMaxPeers; ++a) {
        for (int i = 0; i < SignInThrottle::kFreeFailures; ++i)
            throttle.failed({a, true}, 0);
    }
    ASSERT_EQ(throttle.peersKept(), SignInThrottle::kMaxPeers);
    // Newcomers that fail take no place of a waiting address and wait too.
    for (quint64 a = SignInThrottle::kMaxPeers; a < SignInThrottle::kMaxPeers + 1000; ++a) {
        throttle.failed({a, true}, 1);
        EXPECT_GT(throttle.waitFor({a, true}, 2).ms, 0) << a;
    }
    EXPECT_EQ(throttle.peersKept(), SignInThrottle::kMaxPeers);
    EXPECT_GT(throttle.waitFor({0, true}, 2).ms, 0);
    EXPECT_GT(throttle.waitFor({SignInThrottle::kMaxPeers + 5000, true}, 2).ms, 0);
    // An address the owner signed in from still gets a record of its own.
    throttle.signedIn(kOwner, 2);
    EXPECT_EQ(throttle.waitFor(kOwner, 2).ms, 0);
    for (int i = 0; i < SignInThrottle::kFreeFailures; ++i)
        throttle.failed(kOwner, 2);
    EXPECT_EQ(throttle.peersKept(), SignInThrottle::kMaxPeers);
    EXPECT_EQ(throttle.waitFor(kOwner, 3), (SignInThrottle::Wait{SignInThrottle::kFirstDelayMs - 1, false}));
}

// Failed sign-ins from many addresses, each failing once, a second apart;
// returns when the last one failed.
qint64 failFromManyAddresses(SignInThrottle& throttle, int count, qint64 startMs) {
    qint64 now = startMs;
    for (int i = 0; i < count; ++i) {
        now = startMs + i * 1000;
        const PeerKey peer{0x0A000000 + quint64(i), true};
        EXPECT_EQ(throttle.waitFor(peer, now).ms, 0) << i;
        throttle.failed(peer, now);
    }
    return now;
}

TEST(WebSignInThrottle, ManyFailuresTogetherMakeAddressesNotSignedInFromWait) {
    SignInThrottle throttle;
    throttle.signedIn(kOwner, 0);
    const PeerKey stranger{0x0B000001, true};
    // A few dozen a minute from all addresses together are let through.
    qint64 now = failFromManyAddresses(throttle, SignInThrottle::kFreeFailuresOverall - 1, 0);
    EXPECT_EQ(throttle.waitFor(stranger, now).ms, 0);
    // One more within the minute, and every address not signed in from waits,
    // as one guessing address does; the owner's address does not.
    now += 1000;
    throttle.failed({0x0C000001, true}, now);
    EXPECT_EQ(throttle.waitFor(stranger, now), (SignInThrottle::Wait{SignInThrottle::kFirstDelayMs, true}));
    EXPECT_EQ(throttle.waitFor(kOwner, now).ms, 0);
    // Each failure let through after the wait doubles it, up to a minute.
    std::vector<qint64> waits;
    for (int i = 0; i < 8; ++i) {
        now += throttle.waitFor(stranger, now).ms;
        throttle.failed({0x0D000000 + quint64(i), true}, now);
        waits.push_back(throttle.waitFor(stranger, now).ms / 1000);
    }
    EXPECT_EQ(waits, (std::vector<qint64>{2, 4, 8, 16, 32, 60, 60, 60}));
    // The owner signs in from its address all along.
    EXPECT_EQ(throttle.waitFor(kOwner, now).ms, 0);
    // Once all is quiet for long, it starts afresh.
    throttle.forgetQuiet(now + SignInThrottle::kForgetMs + SignInThrottle::kMaxDelayMs);
    EXPECT_FALSE(throttle.holding());
    EXPECT_EQ(throttle.waitFor(stranger, now + SignInThrottle::kForgetMs + SignInThrottle::kMaxDelayMs).ms,
              0);
}

TEST(WebSignInThrottle, FailuresSpreadOverTimeFromManyAddressesNeverWait) {
    SignInThrottle throttle;
    // Fewer than the overall allowance a minute, for ten minutes.
    for (qint64 now = 0; now < 10 * 60'000; now += 3'000) {
        const PeerKey peer{0x0A000000 + quint64(now), true};
        ASSERT_EQ(throttle.waitFor(peer, now).ms, 0) << now;
        throttle.failed(peer, now);
    }
}

TEST(WebSignInThrottle, TheOwnersAddressesAreBounded) {
    SignInThrottle throttle;
    for (quint64 a = 0; a < SignInThrottle::kMaxOwnPeers + 1; ++a)
        throttle.signedIn({0x0E000000 + a, true}, qint64(a));
    const qint64 now = failFromManyAddresses(throttle, SignInThrottle::kFreeFailuresOverall, 100);
    // The address signed in from longest ago made room for the newest.
    EXPECT_GT(throttle.waitFor({0x0E000000, true}, now).ms, 0);
    for (quint64 a = 1; a < SignInThrottle::kMaxOwnPeers + 1; ++a)
        EXPECT_EQ(throttle.waitFor({0x0E000000 + a, true}, now).ms, 0) << a;
}

} // namespace
