/*
 * Runs the modal dialog that moves or copies the selected calls of a bound calls grid into the
 * saved-calls folder or one of the folders below it. The constructor builds the widgets, fills the
 * folder tree and wires the signals, and SetGrid must bind a grid before OK is clicked, or OK
 * moves nothing. Picking a folder enables OK. OK takes the source folder from the grid's selected
 * row and hands the work to mdlCallsList, choosing between a copy, a move, or a copy followed by
 * removal from the recent-calls list.
 */
#include "desktop/calls/frmSaveTo.h"

#include "desktop/calls/mdlCallsList.h"
#include "desktop/calls/mdlTree.h"

#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/Twips.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/controlpack/TrellisTreeView.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/foundation/mdlTrans.h"
#include "desktop/foundation/neighbours/MainWindow.h"
#include "desktop/foundation/pictures/FolderImages.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace zolt::desktop {

namespace {

// Key of the tree's top node, the saved-calls folder itself. Its trailing backslash matches the
// keys AddFolderNodes gives the folders below it, so any selected node's key can serve as a
// destination as it is.
const QString kSavedKey = QStringLiteral("\\Data\\Saved\\");

// The calls come from the recent-calls list, which a move only leaves: the
// main window shows it, the owner keeps calls in their day folders when
// taking them off it, and no search window lends its results.
bool movingOffRecentCalls() {
    // A main window with no tree, or with nothing selected in it, counts as not leaving the
    // recent-calls list, so OK does an ordinary move.
    TrellisTreeView* tree = neighbour<MainWindow>().trlTreeView1();
    const TrellisTreeNode* shown = tree ? tree->SelectedNode() : nullptr;
    return shown && shown->Image() == TreeImage::Last && !globals().gbDelFromDiaryWhenDelLast &&
           !mdlFunctions::IsFormLoaded(QStringLiteral("frmSearch"));
}

} // namespace

frmSaveTo::frmSaveTo(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      cmbCopyOrMove(new QComboBox(this)), trlTreeView1(new TrellisTreeView(this)),
      cmdOK(new QPushButton(this)), cmdCancel(new QPushButton(this)) {
    setObjectName(QStringLiteral("frmSaveTo"));
    cmbCopyOrMove->setObjectName(QStringLiteral("cmbCopyOrMove"));
    trlTreeView1->setObjectName(QStringLiteral("trlTreeView1"));
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    setModal(true);

    ApplyRTL(this);
    // Entry 0 means move and entry 1 means copy. cmdOK_Click tests the index, not the text, and
    // the window title follows whichever text is shown.
    cmbCopyOrMove->addItem(gsTextTable(415));
    cmbCopyOrMove->addItem(gsTextTable(416));
    cmbCopyOrMove->setCurrentIndex(0);
    cmdOK->setText(gsTextTable(11));
    cmdCancel->setText(gsTextTable(12));
    cmdOK->setDefault(true);
    // OK stays off until folderChosen sees a selected node.
    cmdOK->setEnabled(false);

    // A click on a folder leaves the focus on OK; the keys still reach the tree.
    trlTreeView1->setFocusPolicy(Qt::TabFocus);
    trlTreeView1->setImageList(folderTreeImages());
    FillFolderTree();
    setWindowTitle(cmbCopyOrMove->currentText());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 14);
    layout->setSpacing(10);
    layout->addWidget(cmbCopyOrMove);
    layout->addWidget(trlTreeView1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    buttons->addStretch();
    layout->addSpacing(4);
    layout->addLayout(buttons);
    for (QPushButton* button : {cmdOK, cmdCancel})
        button->setMinimumWidth(1575 / kTwipsPerPixel);
    // The twips sizes are turned into pixels and then grown to the layout's size hint, so the
    // fixed-size dialog is never smaller than its contents need.
    setFixedSize(QSize(4335 / kTwipsPerPixel, 4905 / kTwipsPerPixel).expandedTo(sizeHint()));

    connect(cmbCopyOrMove, &QComboBox::currentIndexChanged, this, &frmSaveTo::cmbCopyOrMove_Click);
    connect(trlTreeView1, &QTreeWidget::itemSelectionChanged, this, &frmSaveTo::folderChosen);
    connect(cmdOK, &QPushButton::clicked, this, &frmSaveTo::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSaveTo::cmdCancel_Click);
}

void frmSaveTo::SetGrid(TrellisGrid& grid) {
    grid_ = &grid;
}

void frmSaveTo::FillFolderTree() {
    trlTreeView1->clear();
    TrellisTreeNode* root = trlTreeView1->Add(nullptr, TrellisTreeView::kTopLevel, kSavedKey,
                                              gsTextTable(126), TreeImage::FolderOpen, TreeImage::FolderOpen);
    // When the root cannot be added, the tree stays empty, no node can be selected, and OK stays
    // disabled.
    if (!root)
        return;
    root->setBold(true);
    // Non-plain listing: each folder key ends in a backslash, and each folder's unread count is
    // refreshed in the main window's tree.
    mdlTree::AddFolderNodes(root, QStringLiteral("\\Data\\Saved"), TreeImage::LogFolder);
    root->setExpanded(true);
}

void frmSaveTo::cmbCopyOrMove_Click() {
    setWindowTitle(cmbCopyOrMove->currentText());
}

void frmSaveTo::folderChosen() {
    cmdOK->setEnabled(trlTreeView1->SelectedNode() != nullptr);
    // Focus moves to OK only when the tree does not hold it, so arrow keys in the tree keep
    // walking folders while a mouse pick leaves Enter ready for OK.
    if (cmdOK->isEnabled() && !trlTreeView1->hasFocus())
        cmdOK->setFocus();
}

void frmSaveTo::cmdOK_Click() {
    const TrellisTreeNode* folder = trlTreeView1->SelectedNode();
    if (!folder)
        return;
    // The dialog leaves the screen before the move or copy runs, and accept() still closes it
    // afterwards.
    hide();
    const QString destination = folder->Key();
    // grid_ is a QPointer, so a grid destroyed since SetGrid reads as null. In that case nothing
    // is moved, but the dialog still accepts.
    if (TrellisGrid* grid = grid_) {
        const int row = grid->SelectedRow();
        // Rows count from 1. With no selected row the current folder is empty, and each call is
        // still found by its own row's MSGPATH.
        const QString current = row > 0 ? grid->CellText(row, mdlCallsList::kColMsgPath) : QString();
        // Index 1 is copy, so the calls stay where they are.
        if (cmbCopyOrMove->currentIndex() == 1) {
            mdlCallsList::MoveCopySelectedCalls(*grid, current, destination, true);
        } else if (movingOffRecentCalls()) {
            // The calls stay in their day folders; a copy lands in the folder.
            mdlCallsList::MoveCopySelectedCalls(*grid, current, destination, true);
            // The copied rows then leave the grid and the recent-calls list, which makes the
            // result look like a move from that list.
            mdlCallsList::RemoveSelectedFromLast(*grid);
        } else {
            // Any other view, or an open search window, makes this an ordinary move out of the
            // source folders.
            mdlCallsList::MoveCopySelectedCalls(*grid, current, destination, false);
        }
    }
    accept();
}

void frmSaveTo::cmdCancel_Click() {
    reject();
}

} // namespace zolt::desktop
