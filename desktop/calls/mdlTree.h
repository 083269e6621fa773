#pragma once

#include "desktop/foundation/neighbours/CallViews.h"

#include <QString>

namespace zolt::desktop {

class TrellisTreeNode;

// The folders of the call store as the folder trees show them. A folder
// path is given as "\Data\Saved" (leading "\", none at the end); node keys
// are folder keys, "\Data\Saved\Work\" in the main tree's form and
// "\Data\Saved\Work" in the plain form of the search scope picker.
// A failing step is skipped; only DeleteFolder asks the owner anything.
namespace mdlTree {

// The subfolders of a folder that the trees and counts see: real folders
// (symbolic links are not followed), not hidden, whose names a key can
// hold, in name order without regard to case.
QStringList SubFolders(const QString& path);

// Adds under parent a node per subfolder of path, at all depths: key in the
// main tree's form, the folder's name, image, selected image 1; each added
// folder's unread count is refreshed once its own subfolders are in.
void AddFolderNodes(TrellisTreeNode* parent, const QString& path, int image);
// The same with plain keys and without the counts.
void AddFolderNodesPlain(TrellisTreeNode* parent, const QString& path, int image);

// Text 132, a blank and the first number from n up that no entry of the
// folder bears, letter case aside ("New Folder 2" while "new folder 1" exists).
QString FreeFolderName(const QString& folderKey, int n);

// Creates a free-named folder below the node's folder and its node (image 2),
// selects the new node and opens its caption for editing.
void NewFolder(TrellisTreeNode* node);

// Subfolders at all depths below the node's folder and the call records of
// its "Data" files and theirs (whole records; a torn tail does not count).
void CountFolderContents(TrellisTreeNode* node, long& folders, long& records);
// The same for a folder path.
void CountFolderContentsIn(const QString& path, long& folders, long& records);

// Deletes the node's folder with everything below it (asking first when it
// holds folders or calls), removes its node, then opens the tree's selected
// node through the main window. Rows of the main list that named calls of
// the deleted folder leave the list.
void DeleteFolder(TrellisTreeNode* node);
// Deletes everything below a native path, then the folder. A symbolic link
// is removed as a link: what it points to stays untouched.
void DeleteFolderFiles(const QString& path);

// A name the owner may give a folder: a file name (IsValidFileName) without
// control characters that does not start with "." (hidden folders are never
// listed, so such a folder would vanish).
bool IsValidFolderName(const QString& name);

// Renames the node's folder (a folder below "\Data\Saved\") to newName: on
// disk, the node's key and caption (the unread count put back) and the keys
// of the nodes below it, the shown folder (gsCurrentFolder) and the rows of
// the main calls list that name it, and the "\Data\Last" lines of calls in
// it. A name that a sibling (or the folder itself in another letter case)
// bears is refused, as is the folder's own name (Unchanged).
FolderRename RenameFolder(TrellisTreeNode* node, const QString& newName);

} // namespace mdlTree

} // namespace zolt::desktop
