#include "web/SlotAdmission.h"

#include <algorithm>
#include <array>
#include <compare>
#include <linux/sockios.h>
#include <optional>
#include <sys/ioctl.h>
#include <vector>

namespace zolt::web {

namespace {

using Phase = ClientSlot::Phase;

// How long a new connection has to send the start of its request before it
// may give way to a newer one that sends nothing either: without it, under a
// flood of connections, a client would give way before its request, sent at
// once, could be read.
constexpr qint64 kNewcomerNs = 1'000'000'000;

// A request that came a moment after its connection was taken, not read yet.
bool requestWaiting(const ClientSlot& slot) {
    int waiting = 0;
    return slot.phase == Phase::Reading && slot.moved == 0 && ::ioctl(slot.fd, SIOCINQ, &waiting) == 0 &&
           waiting > 0;
}

bool isNewcomer(const ClientSlot& slot, qint64 now) {
    return slot.phase == Phase::Reading && slot.sheltered && slot.moved == 0 &&
           now - slot.begun < kNewcomerNs;
}

// Where a slot stands in the choice of who gives way: the least first.
struct Rank {
    int tier = 0;
    double progress = 0;
    qint64 order = 0; // among equals, the least gives way first
    qint64 then = 0;  // and among those, the least again
    auto operator<=>(const Rank&) const = default;
};

// Whether the client of a reply took some of it within the last window: a
// reader, however slow, not one that stopped.
bool beingTaken(const ClientSlot& slot, qint64 now) {
    const std::optional<qint64> recent = slot.recent.over(now, takenBytes(slot));
    return recent && *recent > 0;
}

Rank rankOf(const ClientSlot& slot, qint64 now) {
    if (slot.phase != Phase::Replying) {
        // A connection that has sent nothing yet in its first second has had
        // no time to show what it is: a client sends its request at once, so
        // it comes after those that have had the time and made least of it.
        if (slot.moved == 0 && now - slot.begun < kNewcomerNs)
            return {1, 0, slot.begun};
        return {0, double(slot.moved) / double(std::max<qint64>(1, now - slot.begun)), slot.begun};
    }
    // A reply not judged yet has shown no sign of a client that stopped
    // taking it: it ranks above one that has taken nothing for the whole
    // window, the newest of them first, as every moment a client goes on
    // taking all it is sent makes a reader likelier. Of those that took
    // nothing, the one that has taken nothing for longest, and the newest
    // of equals: many connections opened together cannot push out the one
    // that was there before them.
    if (!slot.recent.over(now, takenBytes(slot)))
        return {1, 0, -slot.begun};
    return {0, 0, slot.recent.lastMoved(), -slot.begun};
}

} // namespace

int firstFreeSlot(const std::vector<ClientSlot>& table) {
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].SlotFree)
            return int(i);
    }
    return -1;
}

int slotToGiveWay(const std::vector<ClientSlot>& table, qint64 now, bool sent) {
    // A finished reply waiting for the client to close gives way first, then
    // a client still sending its request, and a reply whose client stopped
    // taking it (or has not shown yet that it takes it) only when there is
    // neither. A reply being taken never gives way, however slowly its
    // client reads: a download held up by its reader's window must not give
    // way to clients that trickle a header byte a second. A request sent
    // whole, waiting for its page, is ours to answer, not the client's
    // delay. A
    // connection just accepted that has sent nothing yet may not have had
    // the time to: it gives way to a newcomer that has sent something, but to
    // one that has sent nothing only when kShelteredOverall such newcomers
    // are kept already, the oldest of them then: a flood of connections that
    // send nothing is taken as fast as it comes, and a client's request,
    // which follows its connection at once, still finds its connection kept.
    constexpr int kNewcomer = 3;
    constexpr int kNever = 4;
    auto group = [now, sent](const ClientSlot& slot) {
        switch (slot.phase) {
        case Phase::Lingering:
            return 0;
        case Phase::Reading:
            return isNewcomer(slot, now) && !sent ? kNewcomer : 1;
        case Phase::Replying:
            // A reply started in this round goes out at its end: it has not
            // even been offered to its client yet.
            return (slot.piece == 0 && slot.offset == 0) || beingTaken(slot, now) ? kNever : 2;
        case Phase::Waiting:
        case Phase::Free:
            break;
        }
        return kNever;
    };
    // Each slot is looked at once (a reply's progress asks the system).
    std::vector<int> groups(table.size(), kNever);
    int newcomers = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].SlotFree)
            continue;
        groups[i] = group(table[i]);
        newcomers += groups[i] == kNewcomer ? 1 : 0;
    }
    const std::array<int, 4> order =
        newcomers >= kShelteredOverall ? std::array{0, 1, kNewcomer, 2} : std::array{0, 1, 2, kNewcomer};
    // Within a group, the least progress (rankOf): for a request, for the
    // time the slot has been held (the oldest of equals), as the time of the
    // last byte would favour a trickle of single bytes over a steady stream
    // that waits on a window; for a reply, how long its client has taken
    // nothing.
    //
    // A client whose request came a moment after its connection was taken
    // is no silent one: passed over while its request waits to be read, the
    // next group then being looked at. Only the one chosen is looked at, as
    // a flood has this choice made for every connection it opens.
    std::vector<bool> passed(table.size());
    std::vector<std::optional<Rank>> ranks(table.size());
    for (const int g : order) {
        for (;;) {
            int least = -1;
            Rank leastRank;
            for (size_t i = 0; i < table.size(); ++i) {
                if (passed[i] || groups[i] != g)
                    continue;
                if (!ranks[i])
                    ranks[i] = rankOf(table[i], now);
                const Rank rank = *ranks[i];
                if (least < 0 || rank < leastRank) {
                    least = int(i);
                    leastRank = rank;
                }
            }
            if (least < 0)
                break;
            if (!requestWaiting(table[size_t(least)]))
                return least;
            passed[size_t(least)] = true;
        }
    }
    return -1;
}

bool mayShelter(const std::vector<ClientSlot>& table, const PeerKey& peer, qint64 now) {
    int ofPeer = 0;
    int overall = 0;
    for (const ClientSlot& slot : table) {
        if (!slot.SlotFree && isNewcomer(slot, now)) {
            ++overall;
            ofPeer += slot.peer == peer ? 1 : 0;
        }
    }
    return ofPeer < kShelteredPerPeer && overall < kShelteredOverall;
}

void sampleProgress(std::vector<ClientSlot>& table, qint64 now) {
    for (ClientSlot& slot : table) {
        if (!slot.SlotFree && slot.phase == Phase::Replying)
            slot.recent.sample(now, takenBytes(slot));
    }
}

qint64 takenBytes(const ClientSlot& slot) {
    // The send queue still holds what the client's side has not acknowledged.
    int queued = 0;
    if (slot.phase != Phase::Replying || ::ioctl(slot.fd, SIOCOUTQ, &queued) != 0 || queued < 0)
        queued = 0;
    return slot.moved - queued;
}

} // namespace zolt::web
