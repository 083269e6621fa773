#pragma once

#include "web/PeerKey.h"

#include <array>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zolt::web {

// Slows the guessing of the web password, per peer address and over all
// addresses together.
//
// Per address: after kFreeFailures failed sign-ins within kWindowMs, the
// address must wait kFirstDelayMs before its next try; each failure after a
// wait doubles the wait, up to kMaxDelayMs. An address that has not failed
// for kForgetMs starts afresh. An address is kept while it must wait: past
// kMaxPeers addresses only those done waiting make room. (Thousands waiting
// at once means thousands of failures within a minute, so a newcomer then
// waits the overall wait, which is no shorter than any of theirs.)
//
// Over all addresses: after kFreeFailuresOverall failed sign-ins within
// kWindowMs from all addresses together, every address the owner has not
// signed in from waits as one guessing address does (one wait shared by
// them all, doubled by each failure). The last kMaxOwnPeers addresses the
// owner signed in from are served as before, so many addresses taking turns
// cannot lock the owner out of the pages.
class SignInThrottle {
public:
    static constexpr int kFreeFailures = 5;
    static constexpr int kFreeFailuresOverall = 30;
    static constexpr qint64 kWindowMs = 60'000;
    static constexpr qint64 kFirstDelayMs = 1'000;
    static constexpr qint64 kMaxDelayMs = 60'000;
    static constexpr qint64 kForgetMs = 10 * 60'000;
    static constexpr size_t kMaxPeers = 4096;
    static constexpr size_t kMaxOwnPeers = 16;

    struct Wait {
        qint64 ms = 0; // 0: the address may try now
        // The wait is the one shared by addresses the owner has not signed
        // in from, not the address's own.
        bool overall = false;
        bool operator==(const Wait&) const = default;
    };

    // How long peer must still wait at nowMs (ms of a steady clock).
    Wait waitFor(const PeerKey& peer, qint64 nowMs) const;
    // A sign-in of peer failed at nowMs (while it was allowed to try).
    void failed(const PeerKey& peer, qint64 nowMs);
    // The owner signed in rightly from peer at nowMs.
    void signedIn(const PeerKey& peer, qint64 nowMs);
    // Forgets addresses quiet for kForgetMs; call it now and then while
    // holding() is true.
    void forgetQuiet(qint64 nowMs);
    bool holding() const { return !peers_.empty() || overall_.failures > 0; }
    // How many addresses it keeps a record of.
    size_t peersKept() const { return peers_.size(); }

private:
    // The failures of one address, or of all together, and the wait they
    // earned.
    template <int FreeFailures> struct Record {
        // The latest failures before the first wait, newest at [0].
        std::array<qint64, FreeFailures> recent{};
        int failures = 0;
        qint64 delayMs = 0; // the current wait; 0 before the first
        qint64 until = 0;
        qint64 lastFailure = 0;

        void fail(qint64 nowMs);
        bool quiet(qint64 nowMs) const { return nowMs - lastFailure >= kForgetMs && nowMs >= until; }
    };
    using PeerRecord = Record<kFreeFailures>;

    bool ownPeer(const PeerKey& peer) const;
    // Makes room for one more address; false when every kept one must still
    // wait.
    bool makeRoom(const PeerKey& peer, qint64 nowMs);

    std::unordered_map<PeerKey, PeerRecord, PeerKeyHash> peers_;
    Record<kFreeFailuresOverall> overall_;
    // Addresses the owner signed in from, with the time of the latest sign-in.
    std::vector<std::pair<PeerKey, qint64>> own_;
};

} // namespace zolt::web
