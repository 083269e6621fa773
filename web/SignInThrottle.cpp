#include "web/SignInThrottle.h"

#include <algorithm>

namespace zolt::web {

qint64 SignInThrottle::waitFor(const PeerKey& peer, qint64 nowMs) const {
    const auto it = peers_.find(peer);
    return it == peers_.end() ? 0 : std::max<qint64>(0, it->second.until - nowMs);
}

void SignInThrottle::failed(const PeerKey& peer, qint64 nowMs) {
    auto it = peers_.find(peer);
    if (it == peers_.end()) {
        makeRoom(nowMs);
        it = peers_.emplace(peer, Record{}).first;
    }
    Record& record = it->second;
    record.lastFailure = nowMs;
    if (record.delayMs > 0) {
        record.delayMs = std::min(record.delayMs * 2, kMaxDelayMs);
        record.until = nowMs + record.delayMs;
        return;
    }
    std::copy_backward(record.recent.begin(), record.recent.end() - 1, record.recent.end());
    record.recent[0] = nowMs;
    record.failures = std::min(record.failures + 1, kFreeFailures);
    if (record.failures == kFreeFailures && nowMs - record.recent.back() < kWindowMs) {
        record.delayMs = kFirstDelayMs;
        record.until = nowMs + record.delayMs;
    }
}

void SignInThrottle::forgetQuiet(qint64 nowMs) {
    std::erase_if(peers_, [nowMs](const auto& entry) {
        return nowMs - entry.second.lastFailure >= kForgetMs && nowMs >= entry.second.until;
    });
}

void SignInThrottle::makeRoom(qint64 nowMs) {
    if (peers_.size() < kMaxPeers)
        return;
    forgetQuiet(nowMs);
    if (peers_.size() < kMaxPeers)
        return;
    const auto quietest = std::min_element(peers_.begin(), peers_.end(), [](const auto& a, const auto& b) {
        return a.second.lastFailure < b.second.lastFailure;
    });
    peers_.erase(quietest);
}

} // namespace zolt::web
