#pragma once

namespace zolt {

// Qt Multimedia's sound backend drops its sound-server connection at exit
// without holding that connection's lock: a reply still on its way (to a
// stream closed just before) is then dispatched on a freed connection and
// aborts the process. Called once everything that plays or records is gone
// and before returning from main, this gives such replies time to land. It
// does nothing in a process that never used the backend.
void letSoundRepliesLand();

// Whether this process has used the sound backend (its client thread runs).
bool soundBackendInUse();

} // namespace zolt
