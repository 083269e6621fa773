#pragma once

#include "web/ClientSlot.h"

#include <vector>

namespace zolt::web {

// Which slot a new connection gets when the server accepts it.

// How many newcomers of one peer at a time have their first second to send
// their request kept for them from newer connections that send nothing: a
// browser opens up to six connections to a server at once.
constexpr int kShelteredPerPeer = 6;
// And how many of all peers together: past that, the oldest of them gives
// way to a newer one, so that many addresses opening connections that send
// nothing take no more slots from replies, and each of their connections
// still has the moment its request needs to follow it.
constexpr int kShelteredOverall = 64;

// The first free slot; -1 when every slot is taken.
int firstFreeSlot(const std::vector<ClientSlot>& table);

// With every slot taken, the slot whose connection gives way to a new one,
// which has sent (the start of) its request or nothing yet; -1 when none may
// give way to it (now in ns on the server's clock).
int slotToGiveWay(const std::vector<ClientSlot>& table, qint64 now, bool sent);

// Whether a connection of peer accepted now has its first second kept for
// it: not when the peer, or all peers together, have as many newcomers as
// that already, so the shelter cannot be multiplied by opening ever more
// connections, from one address or from many.
bool mayShelter(const std::vector<ClientSlot>& table, const PeerKey& peer, qint64 now);

// Notes how far every reply has got, for the choice of who gives way.
void sampleProgress(std::vector<ClientSlot>& table, qint64 now);

// The bytes the client of a slot has taken: its request, and of what was
// sent to it, what its side has acknowledged.
qint64 takenBytes(const ClientSlot& slot);

} // namespace zolt::web
