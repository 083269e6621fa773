/*
 * Two token buckets decide which requests get a journal line: one shared by all addresses and one
 * per address, kept in a map that forgetRefilled prunes once the bucket is full again.
 */
#include "web/JournalBudget.h"

#include <algorithm>
#include <iterator>

namespace zolt::web {

void JournalBudget::refill(Bucket& bucket, qint64 nowMs, int perSecond, int burst) {
    // Example: at 3 lines a second, a bucket emptied at 0 ms holds 1.5 lines at 500 ms, so one
    // more line passes; the burst caps the growth.
    bucket.lines = std::min<double>(burst, bucket.lines + double(nowMs - bucket.atMs) * perSecond / 1000.0);
    bucket.atMs = nowMs;
}

void JournalBudget::forgetRefilled(qint64 nowMs) {
    lastForgetMs_ = nowMs;
    for (auto it = peers_.begin(); it != peers_.end();) {
        refill(it->second, nowMs, kLinesPerPeer, kBurstPerPeer);
        it = it->second.lines >= kBurstPerPeer ? peers_.erase(it) : std::next(it);
    }
}

bool JournalBudget::take(const PeerKey& peer, qint64 nowMs) {
    // Once a second at most, so a flood of addresses costs no more than
    // the entries of those still spending.
    if (nowMs - lastForgetMs_ >= 1000)
        forgetRefilled(nowMs);
    refill(overall_, nowMs, kLinesOverall, kBurstOverall);
    // The shared bucket is checked first, so while it is empty no address gets a map entry.
    if (overall_.lines < 1)
        return false;
    // A new address starts with a full burst; a line is spent from both buckets only when both
    // have one.
    const auto [it, added] = peers_.try_emplace(peer, Bucket{kBurstPerPeer, nowMs});
    Bucket& own = it->second;
    refill(own, nowMs, kLinesPerPeer, kBurstPerPeer);
    if (own.lines < 1)
        return false;
    own.lines -= 1;
    overall_.lines -= 1;
    return true;
}

} // namespace zolt::web
