/*
 * Slows down repeated failed sign-ins, per client address and across all addresses. Each failure
 * is recorded in an overall record and, when there is room, in a per-address record. Each record
 * lets a number of failures pass, then starts a delay that doubles with every further failure.
 * waitFor reports the longer of the address's wait and the overall one, but addresses recorded by
 * signedIn skip the overall wait. forgetQuiet drops records that have gone quiet, and makeRoom
 * keeps the address map within kMaxPeers.
 */
#include "web/SignInThrottle.h"

#include <algorithm>

namespace zolt::web {

template <int FreeFailures> void SignInThrottle::Record<FreeFailures>::fail(qint64 nowMs) {
    lastFailure = nowMs;
    // While a delay runs, each further failure doubles it, up to kMaxDelayMs, and restarts it from
    // now: a delay d becomes 2d, then 4d.
    if (delayMs > 0) {
        delayMs = std::min(delayMs * 2, kMaxDelayMs);
        until = nowMs + delayMs;
        return;
    }
    // Shifts the failure times one place back and drops the oldest, so recent[0] is the newest and
    // recent.back() the oldest kept.
    std::copy_backward(recent.begin(), recent.end() - 1, recent.end());
    recent[0] = nowMs;
    failures = std::min(failures + 1, FreeFailures);
    // The delay starts only once the free failures are used up and the oldest kept failure lies
    // within kWindowMs.
    if (failures == FreeFailures && nowMs - recent.back() < kWindowMs) {
        delayMs = kFirstDelayMs;
        until = nowMs + delayMs;
    }
}

SignInThrottle::Wait SignInThrottle::waitFor(const PeerKey& peer, qint64 nowMs) const {
    Wait wait;
    if (const auto it = peers_.find(peer); it != peers_.end())
        wait.ms = std::max<qint64>(0, it->second.until - nowMs);
    if (!ownPeer(peer) && overall_.until - nowMs > wait.ms)
        wait = {overall_.until - nowMs, true};
    return wait;
}

void SignInThrottle::failed(const PeerKey& peer, qint64 nowMs) {
    overall_.fail(nowMs);
    auto it = peers_.find(peer);
    if (it == peers_.end()) {
        // Not kept: the overall wait holds it meanwhile.
        if (!makeRoom(peer, nowMs))
            return;
        it = peers_.emplace(peer, PeerRecord{}).first;
    }
    it->second.fail(nowMs);
}

void SignInThrottle::signedIn(const PeerKey& peer, qint64 nowMs) {
    const auto it =
        std::find_if(own_.begin(), own_.end(), [&](const auto& own) { return own.first == peer; });
    // A known address only has its time refreshed; when the list is full, the entry that signed in
    // longest ago is replaced.
    if (it != own_.end()) {
        it->second = nowMs;
    } else if (own_.size() < kMaxOwnPeers) {
        own_.emplace_back(peer, nowMs);
    } else {
        *std::min_element(own_.begin(), own_.end(),
                          [](const auto& a, const auto& b) { return a.second < b.second; }) = {peer, nowMs};
    }
}

bool SignInThrottle::ownPeer(const PeerKey& peer) const {
    return std::any_of(own_.begin(), own_.end(), [&](const auto& own) { return own.first == peer; });
}

void SignInThrottle::forgetQuiet(qint64 nowMs) {
    std::erase_if(peers_, [nowMs](const auto& entry) { return entry.second.quiet(nowMs); });
    if (overall_.quiet(nowMs))
        overall_ = {};
}

bool SignInThrottle::makeRoom(const PeerKey& peer, qint64 nowMs) {
    if (peers_.size() < kMaxPeers)
        return true;
    // Quiet records go first, and an entry is chosen for eviction only if the map is still full.
    std::erase_if(peers_, [nowMs](const auto& entry) { return entry.second.quiet(nowMs); });
    if (peers_.size() < kMaxPeers)
        return true;
    // Of those done waiting, the one whose last failure is oldest.
    auto quietest = peers_.end();
    auto soonest = peers_.end();
    for (auto it = peers_.begin(); it != peers_.end(); ++it) {
        const PeerRecord& record = it->second;
        if (nowMs >= record.until) {
            if (quietest == peers_.end() || record.lastFailure < quietest->second.lastFailure)
                quietest = it;
        } else if ((soonest == peers_.end() || record.until < soonest->second.until) && !ownPeer(it->first)) {
            soonest = it;
        }
    }
    if (quietest != peers_.end()) {
        peers_.erase(quietest);
        return true;
    }
    // Every address kept must still wait. An address the owner signed in
    // from is kept all the same, since the overall wait does not hold it;
    // the one that gives way to it is held by the overall wait instead.
    if (!ownPeer(peer) || soonest == peers_.end())
        return false;
    peers_.erase(soonest);
    return true;
}

} // namespace zolt::web
