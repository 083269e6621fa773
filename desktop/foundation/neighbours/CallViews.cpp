/*
 * The do-nothing CallViews, answering as call views that are not there. Commands are empty
 * overrides, reads give empty text, zero sizes or false, and the rename fails. nothing() hands
 * every caller one shared instance, so code can call through it without first checking that the
 * call store is loaded.
 */
#include "desktop/foundation/neighbours/CallViews.h"

namespace zolt::desktop {

namespace {

class NothingCallViews final : public CallViews {
public:
    void UpdateFolderCount(const QString&) override {}
    QString PlainNodeText(const QString&) const override { return {}; }
    long NotesExtraHeight(const QString&) const override { return 0; }
    bool SelectedRowHasMessage(const TrellisGrid&) const override { return false; }
    void SetCallFlagMark(int, const QString&, const QString&) override {}
    void SetCallReadFlag(int, const QString&, const QString&) override {}
    long FolderDataSize(const QString&) const override { return 0; }
    void SetCallsHeaders(TrellisGrid&) override {}
    // -1 is the interface's answer for a folder without a file, so callers treat every folder as
    // having none and add no rows.
    int AddFolderRows(TrellisGrid&, const QString&) override { return -1; }
    void LoadLastList(TrellisGrid&) override {}
    // The returned chooser always answers false, which the interface defines as none of the chosen
    // calls being listed any more, so the grid it is given stays as it is.
    std::function<bool(TrellisGrid&)> ChosenCallsOf(const TrellisGrid&) const override {
        return [](TrellisGrid&) { return false; };
    }
    void MoveCopySelectedCalls(TrellisGrid&, const QString&, const QString&, bool) override {}
    void DeleteSelectedCalls(TrellisGrid&) override {}
    void RemoveSelectedFromLast(TrellisGrid&) override {}
    void EmptyFolder(TrellisTreeNode*) override {}
    void AddFolderNodes(TrellisTreeNode*, const QString&, int) override {}
    void NewFolder(TrellisTreeNode*) override {}
    void DeleteFolder(TrellisTreeNode*) override {}
    void CountFolderContents(TrellisTreeNode*, long&, long&) override {}
    // Failed rather than Unchanged or InvalidName, so a caller reports the rename as refused by
    // the file system or as no renamable folder.
    FolderRename RenameFolder(TrellisTreeNode*, const QString&) override { return FolderRename::Failed; }
    void ShowCallDetails(const QString&, TrellisGrid&) override {}
    void RefreshCallDetailsContact() override {}
    void ShowSaveTo(TrellisGrid&) override {}
    void ShowSearch(const SearchRequest&) override {}
    void ShowDater() override {}
    void ShowDirProperties(TrellisTreeNode*, const QString&, const QString&, const QString&, bool) override {}
};

} // namespace

// A function-local static, built on first use and shared by every caller for the rest of the run.
CallViews& CallViews::nothing() {
    static NothingCallViews instance;
    return instance;
}

} // namespace zolt::desktop
