// Calls dragged out of the calls list and dropped on a folder of the tree.
#include "desktop/mainwindow/frmMain.h"

#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/controlpack/TrellisTreeView.h"
#include "desktop/foundation/neighbours/CallViews.h"
#include "desktop/foundation/pictures/FolderImages.h"

#include "ui_frmMain.h"

#include <QProgressBar>

namespace zolt::desktop {

namespace {

constexpr int kColMsgPath = 8;

} // namespace

bool frmMain::acceptsDroppedCalls(const TrellisTreeNode* node) const {
    if (!node)
        return false;
    const int kind = node->Image();
    if (kind != TreeImage::UserFolder && kind != TreeImage::Recycle && kind != TreeImage::Saved)
        return false;
    // Moving calls into the folder that holds them would only shuffle (or,
    // copied from the recent calls, double) them.
    const TrellisGrid* grid = ui_->trlGrid1;
    for (const int row : grid->SelectedRows()) {
        if (grid->CellText(row, kColMsgPath) == node->Key())
            return false;
    }
    return true;
}

void frmMain::trlTreeView1_DragOver(TrellisTreeNode* node, bool& accept) {
    TrellisTreeView* tree = ui_->trlTreeView1;
    if (!dragging_) {
        dragging_ = true;
        const TrellisTreeNode* home = tree->SelectedNode();
        dragHomeKey_ = home ? home->Key() : QString();
    }
    accept = acceptsDroppedCalls(node);
    if (accept) {
        // Hovering shows where the calls would go; it opens nothing.
        tree->setSelectedNode(node);
        node->setExpanded(true);
    }
}

void frmMain::trlTreeView1_DragDrop(TrellisTreeNode* node) {
    if (!acceptsDroppedCalls(node))
        return;
    TrellisGrid* grid = ui_->trlGrid1;
    const int row = grid->SelectedRow();
    if (row < 1)
        return;
    CallViews& views = neighbour<CallViews>();
    const QString sourceKey = grid->CellText(row, kColMsgPath);
    const QString targetKey = node->Key();
    if (DragSourceKind == TreeImage::Last && !globals_.gbDelFromDiaryWhenDelLast) {
        // From the recent calls: the calls stay in their day folders too.
        views.MoveCopySelectedCalls(*grid, sourceKey, targetKey, true);
        views.RemoveSelectedFromLast(*grid);
        return;
    }
    trlProgressBar1_->show();
    views.MoveCopySelectedCalls(*grid, sourceKey, targetKey, false);
    trlProgressBar1_->hide();
}

void frmMain::trlTreeView1_DragEnded() {
    if (!dragging_)
        return;
    dragging_ = false;
    TrellisTreeView* tree = ui_->trlTreeView1;
    // The tree names the folder the calls list shows, so the list's commands
    // act by that folder's kind again.
    TrellisTreeNode* home = tree->Item(globals_.gsCurrentFolder);
    if (!home)
        home = tree->Item(dragHomeKey_);
    if (home)
        tree->setSelectedNode(home);
    dragHomeKey_.clear();
}

} // namespace zolt::desktop
