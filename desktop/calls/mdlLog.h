#pragma once

#include <QString>

namespace zolt::desktop::mdlLog {

// Recounts the unread calls of a folder ("Last" for the recent-calls list)
// and shows the count after the caption of its node in the main window's
// folder tree, in bold; a folder without unread calls shows its plain name.
void UpdateFolderCount(const QString& folderKey);

} // namespace zolt::desktop::mdlLog
