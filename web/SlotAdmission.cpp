#include "web/SlotAdmission.h"

#include <algorithm>
#include <linux/sockios.h>
#include <sys/ioctl.h>

namespace zolt::web {

namespace {

using Phase = ClientSlot::Phase;

// How long a new connection has to send the start of its request before it
// may give way to a newer one: without it, under a flood of connections, a
// client would give way before its request, sent at once, could be read.
constexpr qint64 kNewcomerNs = 1'000'000'000;

} // namespace

int firstFreeSlot(const std::vector<ClientSlot>& table) {
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].SlotFree)
            return int(i);
    }
    return -1;
}

int slotToGiveWay(const std::vector<ClientSlot>& table, qint64 now) {
    // A finished reply waiting for the client to close gives way first, then
    // a client still sending its request, and a reply still being taken only
    // when there is neither: a download held up by its reader's window must
    // not give way to clients that trickle a header byte a second. A request
    // waiting for its page is ours to answer, not the client's delay, and a
    // connection just accepted that has sent nothing yet may not have had
    // the time to: neither gives way, and while such a newcomer may yet prove
    // to be a client that sends little, no reply gives way either.
    constexpr int kNewcomer = 3;
    constexpr int kNever = 4;
    auto group = [now](const ClientSlot& slot) {
        switch (slot.phase) {
        case Phase::Lingering:
            return 0;
        case Phase::Reading:
            return slot.moved == 0 && now - slot.begun < kNewcomerNs ? kNewcomer : 1;
        case Phase::Replying:
            return 2;
        case Phase::Waiting:
        case Phase::Free:
            break;
        }
        return kNever;
    };
    int first = kNever;
    bool newcomers = false;
    for (const ClientSlot& slot : table) {
        if (slot.SlotFree)
            continue;
        const int g = group(slot);
        first = std::min(first, g);
        newcomers = newcomers || g == kNewcomer;
    }
    if (first >= kNewcomer || (first == 2 && newcomers))
        return -1;
    // Within the group, the least progress for the time the slot has been
    // held (the oldest of equals): the time of the last byte would favour a
    // trickle of single bytes over a steady stream that waits on a window.
    int least = -1;
    double leastRate = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        const ClientSlot& slot = table[i];
        if (slot.SlotFree || group(slot) != first)
            continue;
        const double rate = double(takenBytes(slot)) / double(std::max<qint64>(1, now - slot.begun));
        if (least < 0 || rate < leastRate || (rate == leastRate && slot.begun < table[size_t(least)].begun)) {
            least = int(i);
            leastRate = rate;
        }
    }
    return least;
}

qint64 takenBytes(const ClientSlot& slot) {
    // The send queue still holds what the client's side has not acknowledged.
    int queued = 0;
    if (slot.phase != Phase::Replying || ::ioctl(slot.fd, SIOCOUTQ, &queued) != 0 || queued < 0)
        queued = 0;
    return slot.moved - queued;
}

} // namespace zolt::web
