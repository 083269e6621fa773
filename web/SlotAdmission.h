#pragma once

#include "web/ClientSlot.h"

#include <vector>

namespace zolt::web {

// Which slot a new connection gets when the server accepts it.

// The first free slot; -1 when every slot is taken.
int firstFreeSlot(const std::vector<ClientSlot>& table);

// With every slot taken, the slot whose connection gives way to a new one;
// -1 when none may give way now (now in ns on the server's clock).
int slotToGiveWay(const std::vector<ClientSlot>& table, qint64 now);

// The bytes the client of a slot has taken: its request, and of what was
// sent to it, what its side has acknowledged.
qint64 takenBytes(const ClientSlot& slot);

} // namespace zolt::web
