#pragma once

#include "desktop/foundation/neighbours/CallViews.h"

#include <QPointer>

#include <memory>

namespace zolt::desktop {

// The call views as the other subsystems reach them: the record store, the
// calls grid's rows, the recent-calls view, the folder counts and moving,
// copying and deleting calls, the folder tree operations and the small
// folder dialogs. What the call windows add answers as not loaded until they
// come. The main window
// registers one instance while it lives:
// globals().neighbours.set<CallViews>(&impl).
class frmCallDetails;
class frmDater;
class frmDirProperties;
class RecentCallsWatch;

class CallViewsImpl : public CallViews {
public:
    CallViewsImpl();
    // The modeless windows it opened close (keeping what they keep) and go.
    ~CallViewsImpl() override;
    CallViewsImpl(const CallViewsImpl&) = delete;
    CallViewsImpl& operator=(const CallViewsImpl&) = delete;

    void UpdateFolderCount(const QString& folderKey) override;
    QString PlainNodeText(const QString& text) const override;
    long NotesExtraHeight(const QString& notes) const override;
    bool SelectedRowHasMessage(const TrellisGrid& grid) const override;

    void SetCallFlagMark(int recordNumber, const QString& folderKey, const QString& value) override;
    void SetCallReadFlag(int recordNumber, const QString& folderKey, const QString& value) override;
    long FolderDataSize(const QString& folderKey) const override;

    void SetCallsHeaders(TrellisGrid& grid) override;
    int AddFolderRows(TrellisGrid& grid, const QString& folderKey) override;
    void LoadLastList(TrellisGrid& grid) override;
    std::function<bool(TrellisGrid&)> ChosenCallsOf(const TrellisGrid& grid) const override;
    void MoveCopySelectedCalls(TrellisGrid& grid, const QString& srcFolderKey, const QString& dstFolderKey,
                               bool bCopy) override;
    void DeleteSelectedCalls(TrellisGrid& grid) override;
    void RemoveSelectedFromLast(TrellisGrid& grid) override;
    void EmptyFolder(TrellisTreeNode* node) override;

    void AddFolderNodes(TrellisTreeNode* parentNode, const QString& path, int image) override;
    void NewFolder(TrellisTreeNode* node) override;
    void DeleteFolder(TrellisTreeNode* node) override;
    void CountFolderContents(TrellisTreeNode* node, long& folders, long& records) override;
    FolderRename RenameFolder(TrellisTreeNode* node, const QString& newName) override;

    void ShowCallDetails(const QString& sNodeText, TrellisGrid& grid) override;
    void RefreshCallDetailsContact() override;
    void ShowSaveTo(TrellisGrid& grid) override;
    void ShowSearch(const SearchRequest& request) override;
    void ShowDater() override;
    void ShowDirProperties(TrellisTreeNode* node, const QString& txtFolderName, const QString& lblContain,
                           const QString& txtPath, bool bEditFolderName) override;

    // The loaded day picker and folder properties dialog, nullptr when none.
    frmDater* Dater() const;
    frmDirProperties* DirProperties() const;

private:
    QPointer<frmCallDetails> callDetails_;
    QPointer<frmDater> dater_;
    QPointer<frmDirProperties> dirProperties_;
    std::unique_ptr<RecentCallsWatch> recentWatch_;
};

} // namespace zolt::desktop
