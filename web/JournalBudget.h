#pragma once

#include "web/PeerKey.h"

#include <QtGlobal>

#include <unordered_map>

namespace zolt::web {

// Which requests get a journal line each: a few a second from one address
// and a few dozen from all together, after a burst the size of a page or so
// with its files, so a flood of requests cannot grow the journal faster than
// that; the rest are counted instead.
class JournalBudget {
public:
    static constexpr int kLinesPerPeer = 3;   // a second
    static constexpr int kLinesOverall = 30;  // a second
    static constexpr int kBurstPerPeer = 20;  // lines at once
    static constexpr int kBurstOverall = 100; // lines at once

    // Whether a request of peer answered at nowMs of a steady clock gets its
    // line; false when the lines of its address or of all are spent.
    bool take(const PeerKey& peer, qint64 nowMs);

private:
    struct Bucket {
        double lines = 0;
        qint64 atMs = 0;
    };
    static void refill(Bucket& bucket, qint64 nowMs, int perSecond, int burst);
    // Drops the addresses whose lines are whole again: they need no entry.
    void forgetRefilled(qint64 nowMs);

    Bucket overall_{kBurstOverall, 0};
    std::unordered_map<PeerKey, Bucket, PeerKeyHash> peers_;
    qint64 lastForgetMs_ = 0;
};

} // namespace zolt::web
