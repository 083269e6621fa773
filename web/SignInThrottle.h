#pragma once

#include "web/PeerKey.h"

#include <array>
#include <unordered_map>

namespace zolt::web {

// Slows the guessing of the web password, per peer address. After
// kFreeFailures failed sign-ins within kWindowMs, the address must wait
// kFirstDelayMs before its next try; each failure after a wait doubles the
// wait, up to kMaxDelayMs. An address that has not failed for kForgetMs
// starts afresh. Other addresses are never held up; a right password after
// the wait gets in.
class SignInThrottle {
public:
    static constexpr int kFreeFailures = 5;
    static constexpr qint64 kWindowMs = 60'000;
    static constexpr qint64 kFirstDelayMs = 1'000;
    static constexpr qint64 kMaxDelayMs = 60'000;
    static constexpr qint64 kForgetMs = 10 * 60'000;
    // Past this many addresses, those quiet longest are forgotten first.
    static constexpr size_t kMaxPeers = 4096;

    // How long peer must still wait at nowMs (ms of a steady clock); 0: it
    // may try now.
    qint64 waitFor(const PeerKey& peer, qint64 nowMs) const;
    // A sign-in of peer failed at nowMs (while it was allowed to try).
    void failed(const PeerKey& peer, qint64 nowMs);
    // Forgets addresses quiet for kForgetMs; call it now and then while
    // holding() is true.
    void forgetQuiet(qint64 nowMs);
    bool holding() const { return !peers_.empty(); }

private:
    struct Record {
        // The latest failures before the first wait, newest at [0].
        std::array<qint64, kFreeFailures> recent{};
        int failures = 0;
        qint64 delayMs = 0; // the current wait; 0 before the first
        qint64 until = 0;
        qint64 lastFailure = 0;
    };
    void makeRoom(qint64 nowMs);

    std::unordered_map<PeerKey, Record, PeerKeyHash> peers_;
};

} // namespace zolt::web
