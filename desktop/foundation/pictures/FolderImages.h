#pragma once

#include <QIcon>
#include <QList>

namespace zolt::desktop {

// The folder tree's pictures (imgTree). A node's image index is its kind, so
// this order is fixed: the tree, the save-to dialog and the search scope
// picker read and write these numbers.
struct TreeImage {
    enum Index : int {
        Root = 0,          // the data folder, "\Data\"
        FolderOpen = 1,    // selected picture of user and day folders
        UserFolder = 2,    // the owner's folders below "\Data\Saved\"
        Today = 3,         // today's day folder
        Log = 4,           // the call log, "\Data\Log\"
        Saved = 5,         // "\Data\Saved\"
        Recycle = 6,       // "\Data\Recycle\"
        LogFolderOpen = 7, // a year, month or day folder, open
        LogFolder = 8,     // a year, month or day folder; the pickers' plain folder
        Last = 9,          // the recent calls, "Last"
        Count = 10
    };
};

QList<QIcon> folderTreeImages();

// The drag pictures of calls dragged onto the folder tree: where a drop is
// taken (PicDrag) and where it is not (picDragNo).
QIcon dragAllowedPicture();
QIcon dragRefusedPicture();

} // namespace zolt::desktop
