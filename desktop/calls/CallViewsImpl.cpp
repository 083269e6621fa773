/*
 * Answers the CallViews interface by handing most requests to the mdlCallsList, mdlLog and mdlTree
 * routines, and by opening the call dialogs. The call details, save-to and search dialogs are
 * built on the stack and run modally with exec(), so they exist only for that call. The day picker
 * and the folder properties window are modeless: each is created once, kept in a QPointer and
 * deleted on close, so the pointer reads null again after the user closes it. The recent-calls
 * watch is built in the constructor with a callback that reloads the recent list and its folder
 * count. LoadLastList passes the grid and the list's path to that watch each time it lists.
 */
#include "desktop/calls/CallViewsImpl.h"

#include "common/FolderKeys.h"
#include "desktop/calls/ChosenCalls.h"
#include "desktop/calls/RecentCallsWatch.h"
#include "desktop/calls/frmCallDetails.h"
#include "desktop/calls/frmDater.h"
#include "desktop/calls/frmDirProperties.h"
#include "desktop/calls/frmSaveTo.h"
#include "desktop/calls/frmSearch.h"
#include "desktop/calls/mdlCallsList.h"
#include "desktop/calls/mdlLog.h"
#include "desktop/calls/mdlTree.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/controlpack/TrellisTreeView.h"
#include "desktop/foundation/neighbours/MainWindow.h"

#include <QApplication>
#include <QLineEdit>

namespace zolt::desktop {

// When the watch fires, the list is loaded again through LoadLastList, which also hands the grid
// back to the watch, and then the "Last" folder's count is brought up to date.
CallViewsImpl::CallViewsImpl()
    : recentWatch_(std::make_unique<RecentCallsWatch>([this](TrellisGrid& grid) {
          LoadLastList(grid);
          UpdateFolderCount(QStringLiteral("Last"));
      })) {}

CallViewsImpl::~CallViewsImpl() {
    // Each modeless window still alive is closed, so its own close handling runs, and is then
    // deleted at once rather than left to the event loop. Windows the user already closed were
    // deleted on close and read as null here.
    for (QWidget* window :
         {static_cast<QWidget*>(dater_.data()), static_cast<QWidget*>(dirProperties_.data())}) {
        if (window) {
            window->close();
            delete window;
        }
    }
}

// Null once the window has been closed, because WA_DeleteOnClose deletes it and the QPointer
// follows the deletion.
frmDater* CallViewsImpl::Dater() const {
    return dater_;
}

frmDirProperties* CallViewsImpl::DirProperties() const {
    return dirProperties_;
}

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
    // Listed anew when another program changes the list.
    if (const auto list = nativePath(globals().gsAppFolder, QStringLiteral("\\Data\\Last")))
        recentWatch_->listed(grid, *list);
}

std::function<bool(TrellisGrid&)> CallViewsImpl::ChosenCallsOf(const TrellisGrid& grid) const {
    // The chosen calls are taken from this grid now and held by value in the function. Calling the
    // function later restores them on whatever grid it is given and returns restore's result.
    return [chosen = mdlCallsList::ChosenCalls::of(grid)](TrellisGrid& listed) {
        return chosen.restore(listed);
    };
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

void CallViewsImpl::AddFolderNodes(TrellisTreeNode* parentNode, const QString& path, int image) {
    mdlTree::AddFolderNodes(parentNode, path, image);
}

void CallViewsImpl::NewFolder(TrellisTreeNode* node) {
    mdlTree::NewFolder(node);
}

void CallViewsImpl::DeleteFolder(TrellisTreeNode* node) {
    mdlTree::DeleteFolder(node);
}

void CallViewsImpl::CountFolderContents(TrellisTreeNode* node, long& folders, long& records) {
    mdlTree::CountFolderContents(node, folders, records);
}

FolderRename CallViewsImpl::RenameFolder(TrellisTreeNode* node, const QString& newName) {
    return mdlTree::RenameFolder(node, newName);
}

void CallViewsImpl::ShowCallDetails(const QString& sNodeText, TrellisGrid& grid) {
    // An empty grid opens no details window.
    if (grid.Rows() < 1)
        return;
    // The window is owned by the active window, or by the main window when no window is active.
    QWidget* owner = QApplication::activeWindow();
    frmCallDetails window(owner ? owner : mainWindowWidget());
    // The pointer refers to a stack object; the QPointer becomes null when the window is destroyed
    // at the end of this call. After that, RefreshCallDetailsContact does nothing.
    callDetails_ = &window;
    window.sNodeText = sNodeText;
    window.SetGrid(grid);
    window.exec();
}

void CallViewsImpl::RefreshCallDetailsContact() {
    // Has an effect only while a details window is open.
    if (callDetails_)
        callDetails_->GetContact();
}

void CallViewsImpl::ShowSaveTo(TrellisGrid& grid) {
    QWidget* owner = QApplication::activeWindow();
    frmSaveTo window(owner ? owner : mainWindowWidget());
    window.SetGrid(grid);
    window.exec();
}

void CallViewsImpl::ShowSearch(const SearchRequest& request) {
    frmSearch window(mainWindowWidget());
    window.SetCaller(request.txtCallerName, request.txtCallerNumber);
    // A scope key takes precedence over scope text. When both are empty, the window keeps the
    // scope it opens with.
    if (!request.scopeKey.isEmpty())
        window.AddScope(request.scopeKey);
    else if (!request.scopeText.isEmpty())
        window.SelectScopeText(request.scopeText);
    window.exec();
}

void CallViewsImpl::ShowDater() {
    // Created only when none exists. Later calls show the same window again, and after it has been
    // closed, a new one is created.
    if (!dater_) {
        dater_ = new frmDater(mainWindowWidget());
        dater_->setAttribute(Qt::WA_DeleteOnClose);
    }
    dater_->show();
    dater_->raise();
    dater_->activateWindow();
}

void CallViewsImpl::ShowDirProperties(TrellisTreeNode* node, const QString& txtFolderName,
                                      const QString& lblContain, const QString& txtPath,
                                      bool bEditFolderName) {
    if (!dirProperties_) {
        // Without owner, centred on the screen.
        dirProperties_ = new frmDirProperties();
        dirProperties_->setAttribute(Qt::WA_DeleteOnClose);
    }
    // Fill runs on every call, even when the window is already open, so it always shows the node
    // passed last.
    dirProperties_->Fill(node, txtFolderName, lblContain, txtPath, bEditFolderName);
    dirProperties_->show();
    dirProperties_->raise();
    dirProperties_->activateWindow();
}

} // namespace zolt::desktop
