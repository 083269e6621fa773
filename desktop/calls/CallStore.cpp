// The desktop's record routines: the shared call-data library under the
// names the call views use.
#include "desktop/calls/ListState.h"
#include "desktop/calls/mdlCallsList.h"

#include "calldata/CallMoves.h"
#include "calldata/RecentCalls.h"
#include "calldata/mdlCalls.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisTreeView.h"
#include "desktop/foundation/neighbours/MainWindow.h"

namespace zolt::desktop::mdlCallsList {

// Forwards to the call-data library with the same arguments and returns its result as is; the
// routines below do the same unless a comment says otherwise.
bool ReadCallRecord(CallRecord& rec, const QString& folderKey, int recordNumber) {
    return mdlCalls::ReadCallRecord(rec, folderKey, recordNumber);
}

int AppendCallRecord(const CallRecord& rec, const QString& folderKey) {
    return mdlCalls::AppendCallRecord(rec, folderKey);
}

bool PutCallRecord(const CallRecord& rec, const QString& folderKey, int recordNumber) {
    return mdlCalls::PutCallRecord(rec, folderKey, recordNumber);
}

void SetCallReadFlag(int recordNumber, const QString& folderKey, const QString& value) {
    mdlCalls::SetCallReadFlag(recordNumber, folderKey, value);
}

void SetCallFlagMark(int recordNumber, const QString& folderKey, const QString& value) {
    mdlCalls::SetCallFlagMark(recordNumber, folderKey, value);
}

// The library names this step SetCallNotes; only the name differs.
bool SaveCallNotes(int recordNumber, const QString& folderKey, const QString& notes) {
    return mdlCalls::SetCallNotes(recordNumber, folderKey, notes);
}

bool DeleteCallRecord(int recordNumber, const QString& folderKey) {
    return mdlCalls::DeleteCallRecord(recordNumber, folderKey);
}

long CountUnreadInFolder(const QString& folderKey) {
    return mdlCalls::CountUnreadInFolder(folderKey);
}

// The recent list is counted only up to the library's own limit for it.
long CountUnreadInLast() {
    return mdlCalls::CountUnreadInLast(mdlCalls::LastListLimit());
}

long FolderDataSize(const QString& folderKey) {
    const qint64 size = mdlCalls::FolderDataSize(folderKey);
    // Sizes above 0x7FFFFFFF are capped so the value fits a 32-bit long: a 3 GiB folder reports
    // 2147483647. Zero or negative sizes pass through unchanged.
    return size > 0x7FFFFFFF ? 0x7FFFFFFF : long(size);
}

void EmptyFolder(TrellisTreeNode* node) {
    // A null node empties nothing and leaves the tree and grid as they are.
    if (!node)
        return;
    // Calls and their message files first, under the folder's lock; then what
    // no record names. Subfolders and hidden files (the lock files) stay.
    mdlCalls::EmptyCallFolder(node->Key(), [](int done, int total) {
        // The first report (done 0) opens the progress bar with the total. Each later report only
        // moves it: for 40 calls, 0 shows an empty bar of 40, then 1 to 40 fill it.
        if (done == 0)
            listState::showProgress(0, total);
        else
            listState::setProgress(done);
    });
    // The bar is hidden only after the library returns, so it stays up for the whole emptying.
    listState::hideProgress();
    MainWindow& main = neighbour<MainWindow>();
    if (TrellisTreeView* tree = main.trlTreeView1()) {
        tree->setFocus();
        // Focus goes back to the tree, then a click on its selected node is replayed, so the main
        // window handles that node again now that it is empty.
        main.trlTreeView1_NodeClick(tree->SelectedNode());
    }
}

} // namespace zolt::desktop::mdlCallsList
