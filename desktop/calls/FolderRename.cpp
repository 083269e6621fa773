// Renaming an owner's folder, and every key that named it.
#include "desktop/calls/mdlCallsList.h"
#include "desktop/calls/mdlLog.h"
#include "desktop/calls/mdlTree.h"

#include "calldata/mdlCalls.h"
#include "common/AppFolder.h"
#include "common/FolderKeys.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/controlpack/TrellisTreeView.h"
#include "desktop/foundation/neighbours/MainWindow.h"

namespace zolt::desktop::mdlTree {

namespace {

// The prefix shared by every key of the owner's folders.
const QString kSavedKey = QStringLiteral("\\Data\\Saved\\");

// key with the folder oldKey (and what lies below it) named newKey instead.
bool rekeyed(const QString& key, const QString& oldKey, const QString& newKey, QString& out) {
    if (!key.startsWith(oldKey))
        return false;
    out = newKey + key.mid(oldKey.size());
    return true;
}

// This recurses through the whole subtree, so every descendant node's key follows its renamed
// ancestor.
void rekeyBranch(TrellisTreeNode* node, const QString& oldKey, const QString& newKey) {
    QString key;
    if (rekeyed(node->Key(), oldKey, newKey, key))
        node->setKey(key);
    for (TrellisTreeNode* child : node->Children())
        rekeyBranch(child, oldKey, newKey);
}

// Only the message-path column holds a folder key, so only that column is rewritten, for grid rows
// 1 through Rows().
void rekeyRows(TrellisGrid& grid, const QString& oldKey, const QString& newKey) {
    QString key;
    for (int r = 1; r <= grid.Rows(); ++r) {
        if (rekeyed(grid.CellText(r, mdlCallsList::kColMsgPath), oldKey, newKey, key))
            grid.setCellText(r, mdlCallsList::kColMsgPath, key);
    }
}

} // namespace

FolderRename RenameFolder(TrellisTreeNode* node, const QString& newName) {
    if (!node)
        return FolderRename::Failed;
    // Each key is a backslash path that ends in a backslash, so the name sits between the last two
    // backslashes. For example, "\Data\Saved\Work\" gives the parent "\Data\Saved\" and the name
    // "Work". The search for the parent starts at -2 so that the trailing backslash is skipped.
    const QString oldKey = node->Key();
    // Only the owner's folders: "\Data\Saved\Name\" and below.
    if (!oldKey.startsWith(kSavedKey) || !oldKey.endsWith(QLatin1Char('\\')) ||
        oldKey.size() <= kSavedKey.size() + 1)
        return FolderRename::Failed;
    const QString parentKey = oldKey.left(oldKey.lastIndexOf(QLatin1Char('\\'), -2) + 1);
    const QString oldName = oldKey.mid(parentKey.size(), oldKey.size() - parentKey.size() - 1);
    // An unchanged name returns before the name is checked or the disk is touched.
    if (newName == oldName)
        return FolderRename::Unchanged;
    if (!IsValidFolderName(newName))
        return FolderRename::InvalidName;
    const auto parent = nativePath(appFolder(), parentKey);
    if (!parent)
        return FolderRename::Failed;
    // Letter case aside: "work" is refused beside "Work", also for Work itself.
    if (findFileNoCase(*parent, newName))
        return FolderRename::NameTaken;

    const QString newKey = parentKey + newName + QLatin1Char('\\');
    // The store is renamed first. The tree, the current folder and the grid are rekeyed only after
    // it succeeds, so a failure leaves the view as it was.
    if (!mdlCalls::RenameFolder(oldKey, newKey))
        return FolderRename::Failed;

    rekeyBranch(node, oldKey, newKey);
    node->setCaption(newName);
    // The count is updated by the new key, because the node now carries it.
    mdlLog::UpdateFolderCount(newKey);

    QString key;
    DesktopGlobals& g = globals();
    // Prefix matching also updates the current folder when it is a subfolder of the renamed one.
    if (rekeyed(g.gsCurrentFolder, oldKey, newKey, key))
        g.gsCurrentFolder = key;
    if (TrellisGrid* grid = neighbour<MainWindow>().trlGrid1())
        rekeyRows(*grid, oldKey, newKey);
    return FolderRename::Renamed;
}

} // namespace zolt::desktop::mdlTree
