#include "desktop/calls/CallViewsImpl.h"

#include "desktop/calls/mdlCallsList.h"
#include "desktop/calls/mdlLog.h"

namespace zolt::desktop {

void CallViewsImpl::UpdateFolderCount(const QString& folderKey) {
    mdlLog::UpdateFolderCount(folderKey);
}

QString CallViewsImpl::PlainNodeText(const QString& text) const {
    return mdlCallsList::PlainNodeText(text);
}

long CallViewsImpl::NotesExtraHeight(const QString& notes) const {
    return mdlCallsList::NotesExtraHeight(notes);
}

bool CallViewsImpl::SelectedRowHasMessage(const TrellisGrid& grid) const {
    return mdlCallsList::SelectedRowHasMessage(grid);
}

void CallViewsImpl::SetCallFlagMark(int recordNumber, const QString& folderKey, const QString& value) {
    mdlCallsList::SetCallFlagMark(recordNumber, folderKey, value);
}

void CallViewsImpl::SetCallReadFlag(int recordNumber, const QString& folderKey, const QString& value) {
    mdlCallsList::SetCallReadFlag(recordNumber, folderKey, value);
}

long CallViewsImpl::FolderDataSize(const QString& folderKey) const {
    return mdlCallsList::FolderDataSize(folderKey);
}

void CallViewsImpl::SetCallsHeaders(TrellisGrid& grid) {
    mdlCallsList::SetCallsHeaders(grid);
}

int CallViewsImpl::AddFolderRows(TrellisGrid& grid, const QString& folderKey) {
    return mdlCallsList::AddFolderRows(grid, folderKey);
}

void CallViewsImpl::LoadLastList(TrellisGrid& grid) {
    mdlCallsList::LoadLastList(grid);
}

void CallViewsImpl::MoveCopySelectedCalls(TrellisGrid& grid, const QString& srcFolderKey,
                                          const QString& dstFolderKey, bool bCopy) {
    mdlCallsList::MoveCopySelectedCalls(grid, srcFolderKey, dstFolderKey, bCopy);
}

void CallViewsImpl::DeleteSelectedCalls(TrellisGrid& grid) {
    mdlCallsList::DeleteSelectedCalls(grid);
}

void CallViewsImpl::RemoveSelectedFromLast(TrellisGrid& grid) {
    mdlCallsList::RemoveSelectedFromLast(grid);
}

void CallViewsImpl::EmptyFolder(TrellisTreeNode* node) {
    mdlCallsList::EmptyFolder(node);
}

// Not built yet: they answer as the stand-in does.
void CallViewsImpl::AddFolderNodes(TrellisTreeNode* parentNode, const QString& path, int image) {
    CallViews::nothing().AddFolderNodes(parentNode, path, image);
}

void CallViewsImpl::NewFolder(TrellisTreeNode* node) {
    CallViews::nothing().NewFolder(node);
}

void CallViewsImpl::DeleteFolder(TrellisTreeNode* node) {
    CallViews::nothing().DeleteFolder(node);
}

void CallViewsImpl::CountFolderContents(TrellisTreeNode* node, long& folders, long& records) {
    CallViews::nothing().CountFolderContents(node, folders, records);
}

void CallViewsImpl::ShowCallDetails(const QString& sNodeText, TrellisGrid& grid) {
    CallViews::nothing().ShowCallDetails(sNodeText, grid);
}

void CallViewsImpl::RefreshCallDetailsContact() {
    CallViews::nothing().RefreshCallDetailsContact();
}

void CallViewsImpl::ShowSaveTo(TrellisGrid& grid) {
    CallViews::nothing().ShowSaveTo(grid);
}

void CallViewsImpl::ShowSearch(const SearchRequest& request) {
    CallViews::nothing().ShowSearch(request);
}

void CallViewsImpl::ShowDater() {
    CallViews::nothing().ShowDater();
}

void CallViewsImpl::ShowDirProperties(TrellisTreeNode* node, const QString& txtFolderName,
                                      const QString& lblContain, const QString& txtPath,
                                      bool bEditFolderName) {
    CallViews::nothing().ShowDirProperties(node, txtFolderName, lblContain, txtPath, bEditFolderName);
}

} // namespace zolt::desktop
