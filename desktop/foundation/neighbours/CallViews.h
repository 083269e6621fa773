#pragma once

#include <QString>

#include <functional>

namespace zolt::desktop {

class TrellisGrid;
class TrellisTreeNode;

// What a caller fills in before the search window shows.
struct SearchRequest {
    QString txtCallerName;
    QString txtCallerNumber;
    // A folder key added to the scope list and chosen, or a caption put into
    // its text; empty keeps the first scope.
    QString scopeKey;
    QString scopeText;
};

// What a folder rename came to.
enum class FolderRename {
    Renamed,     // on disk, in the tree, the shown list and "\Data\Last"
    Unchanged,   // the folder already bears the name: nothing to do
    NameTaken,   // the parent holds an entry of that name, letter case aside
    InvalidName, // not a name a folder may have (empty, "/", control characters, leading ".")
    Failed       // the file system refused, or the node is no renamable folder
};

// The call store and call views (mdlCallsList, mdlTree, mdlLog and the call
// windows) as the other desktop subsystems use them. The fixed tree nodes
// (goRootNode, goLastNode, ...) live in the desktop globals.
class CallViews {
public:
    // Answers as call views that are not there: nothing changes, counts are 0.
    static CallViews& nothing();
    virtual ~CallViews() = default;

    // Captions and counts.
    virtual void UpdateFolderCount(const QString& folderKey) = 0;
    virtual QString PlainNodeText(const QString& text) const = 0;
    virtual long NotesExtraHeight(const QString& notes) const = 0;
    virtual bool SelectedRowHasMessage(const TrellisGrid& grid) const = 0;

    // Records.
    virtual void SetCallFlagMark(int recordNumber, const QString& folderKey, const QString& value) = 0;
    virtual void SetCallReadFlag(int recordNumber, const QString& folderKey, const QString& value) = 0;
    virtual long FolderDataSize(const QString& folderKey) const = 0;

    // Lists.
    // The calls grid's pictures, row height and thirteen columns.
    virtual void SetCallsHeaders(TrellisGrid& grid) = 0;
    // Appends a row for every record of the folder's file (item number =
    // record number); -1 when the folder has no file.
    virtual int AddFolderRows(TrellisGrid& grid, const QString& folderKey) = 0;
    virtual void LoadLastList(TrellisGrid& grid) = 0;
    // The calls chosen in a calls grid (its selection, current row and
    // view), named by the calls themselves: the answer chooses them again in
    // the grid filled anew, wherever their rows are now, and is false,
    // leaving the grid as it is, when none of them is listed any more.
    virtual std::function<bool(TrellisGrid&)> ChosenCallsOf(const TrellisGrid& grid) const = 0;
    virtual void MoveCopySelectedCalls(TrellisGrid& grid, const QString& srcFolderKey,
                                       const QString& dstFolderKey, bool bCopy) = 0;
    virtual void DeleteSelectedCalls(TrellisGrid& grid) = 0;
    virtual void RemoveSelectedFromLast(TrellisGrid& grid) = 0;
    virtual void EmptyFolder(TrellisTreeNode* node) = 0;

    // Folder tree.
    virtual void AddFolderNodes(TrellisTreeNode* parentNode, const QString& path, int image) = 0;
    virtual void NewFolder(TrellisTreeNode* node) = 0;
    virtual void DeleteFolder(TrellisTreeNode* node) = 0;
    virtual void CountFolderContents(TrellisTreeNode* node, long& folders, long& records) = 0;
    // Renames a user folder on disk, re-keys its node and those below it, the
    // shown folder, the main list's rows and "\Data\Last". On success the
    // node shows the new name with its unread count (a label-edit handler
    // keeps the tree from writing the typed text over it).
    virtual FolderRename RenameFolder(TrellisTreeNode* node, const QString& newName) = 0;

    // Windows.
    // frmCallDetails: sNodeText set, bound to grid's selected row, shown modal.
    virtual void ShowCallDetails(const QString& sNodeText, TrellisGrid& grid) = 0;
    // frmCallDetails.GetContact when the window is loaded.
    virtual void RefreshCallDetailsContact() = 0;
    // frmSaveTo bound to grid and shown modal.
    virtual void ShowSaveTo(TrellisGrid& grid) = 0;
    // frmSearch filled as asked and shown modal.
    virtual void ShowSearch(const SearchRequest& request) = 0;
    // frmDater shown modeless.
    virtual void ShowDater() = 0;
    // frmDirProperties filled and shown modeless; OK renames only when
    // bEditFolderName is set.
    virtual void ShowDirProperties(TrellisTreeNode* node, const QString& txtFolderName,
                                   const QString& lblContain, const QString& txtPath,
                                   bool bEditFolderName) = 0;
};

} // namespace zolt::desktop
