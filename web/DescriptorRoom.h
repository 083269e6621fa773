#pragma once

namespace zolt::web {

// Room for the web server's connections among the process's descriptors.

// Descriptors kept for the rest of the service (settings, journals, channels,
// the line, recordings and mail) however many connections the server holds.
constexpr int kOtherDescriptors = 256;
// The table's bounds: enough for a browser's page and a few clients on a
// tightly limited system, and no more than the memory of one slot each is
// worth.
constexpr int kMinSlots = 16;
constexpr int kMaxSlots = 16384;

// Raises the process's open-file limit to its hard limit; the soft limit in
// force afterwards (unchanged where it could not be raised).
long raiseOpenFileLimit();

// How many connections a process allowed limit open files serves: a
// connection may hold a second descriptor (the file its reply is sent from).
int slotsForLimit(long limit);

} // namespace zolt::web
