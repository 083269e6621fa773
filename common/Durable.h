#pragma once

#include <QString>

#include <functional>

namespace zolt::durable {

// Making what was written survive a power cut. Every sync of the call store
// goes through here, so a test can see which were made, and in what order.
enum class Sync {
    Data,   // a file's content (fdatasync)
    Folder, // a folder's entries: names made, renamed or removed in it (fsync)
};

// 0, or -1 with errno set.
int sync(int fd, Sync what);

// Opens what path names just to sync it; a link is not followed. False when
// it cannot be opened (or is not a plain file, for Data) or the sync fails.
bool syncPath(const QString& path, Sync what);

// Test seam: every sync goes to hook instead; an empty one puts the real
// syncs back.
using SyncHook = std::function<int(int fd, Sync what)>;
void setSyncHookForTesting(SyncHook hook);

} // namespace zolt::durable
