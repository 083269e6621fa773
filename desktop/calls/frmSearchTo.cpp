/*
 * Shows a modal tree of the data folder so the search window can limit a search to one folder. The
 * constructor builds and fills the tree and keeps a pointer to the search window's scope box. OK
 * either selects the first scope, for the top node, or appends the chosen node's key and selects
 * it. Cancel and closing leave the scope box as it was.
 */
#include "desktop/calls/frmSearchTo.h"

#include "desktop/calls/mdlTree.h"

#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/Twips.h"
#include "desktop/foundation/controlpack/TrellisTreeView.h"
#include "desktop/foundation/mdlTrans.h"
#include "desktop/foundation/pictures/FolderImages.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zolt::desktop {

namespace {

// Key of the top node. OK maps it to the first scope entry, "\Data", instead of adding it as a
// folder key.
const QString kRootKey = QStringLiteral("AppName");

} // namespace

frmSearchTo::frmSearchTo(QComboBox* scopeBox, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      lblSearchIn(new QLabel(this)), trlTreeView1(new TrellisTreeView(this)), cmdOK(new QPushButton(this)),
      cmdCancel(new QPushButton(this)), scopeBox_(scopeBox) {
    setObjectName(QStringLiteral("frmSearchTo"));
    lblSearchIn->setObjectName(QStringLiteral("lblSearchIn"));
    trlTreeView1->setObjectName(QStringLiteral("trlTreeView1"));
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    setModal(true);
    ApplyRTL(this);

    setWindowTitle(gsTextTable(163));
    lblSearchIn->setText(gsTextTable(164));
    // The label's mnemonic moves focus to the tree.
    lblSearchIn->setBuddy(trlTreeView1);
    cmdOK->setText(gsTextTable(11));
    cmdCancel->setText(gsTextTable(12));
    // OK is never disabled here; with nothing selected it accepts without touching the scope box,
    // leaving "..." chosen.
    cmdOK->setDefault(true);
    trlTreeView1->setImageList(folderTreeImages());
    FillFolderTree();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 14, 8, 8);
    layout->setSpacing(6);
    layout->addWidget(lblSearchIn);
    layout->addWidget(trlTreeView1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);
    for (QPushButton* button : {cmdOK, cmdCancel})
        button->setMinimumWidth(1335 / kTwipsPerPixel);
    // Twips sizes are turned into pixels and grown to the layout's size hint.
    setFixedSize(QSize(4950 / kTwipsPerPixel, 5640 / kTwipsPerPixel).expandedTo(sizeHint()));

    connect(cmdOK, &QPushButton::clicked, this, &frmSearchTo::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSearchTo::cmdCancel_Click);
}

void frmSearchTo::FillFolderTree() {
    trlTreeView1->clear();
    TrellisTreeNode* root = trlTreeView1->Add(nullptr, TrellisTreeView::kTopLevel, kRootKey,
                                              QStringLiteral("TOP"), TreeImage::UserFolder, -1);
    if (!root)
        return;
    // Log and Saved get plain keys without a trailing backslash, the same form ScopeKey uses for
    // its fixed scopes. No unread counts are worked out for their subfolders.
    if (TrellisTreeNode* log = trlTreeView1->Add(root, TrellisTreeView::kChild, QStringLiteral("\\Data\\Log"),
                                                 gsTextTable(125), TreeImage::Log, TreeImage::Log))
        mdlTree::AddFolderNodesPlain(log, QStringLiteral("\\Data\\Log"), TreeImage::LogFolder);
    if (TrellisTreeNode* saved =
            trlTreeView1->Add(root, TrellisTreeView::kChild, QStringLiteral("\\Data\\Saved"),
                              gsTextTable(126), TreeImage::FolderOpen, TreeImage::FolderOpen))
        mdlTree::AddFolderNodesPlain(saved, QStringLiteral("\\Data\\Saved"), TreeImage::LogFolder);
    // The recycle folder is listed alone, without its subfolders.
    trlTreeView1->Add(root, TrellisTreeView::kChild, QStringLiteral("\\Data\\Recycle"), gsTextTable(128),
                      TreeImage::Recycle, TreeImage::Recycle);
    root->setExpanded(true);
}

void frmSearchTo::cmdOK_Click() {
    const TrellisTreeNode* node = trlTreeView1->SelectedNode();
    if (node && scopeBox_) {
        if (node->Key() == kRootKey) {
            scopeBox_->setCurrentIndex(0);
        } else {
            // Each OK appends a fresh entry, even when the same key is already listed, and selects
            // it. setCurrentIndex does not emit activated, so the picker does not reopen itself.
            scopeBox_->addItem(node->Key());
            scopeBox_->setCurrentIndex(scopeBox_->count() - 1);
        }
    }
    accept();
}

void frmSearchTo::cmdCancel_Click() {
    reject();
}

} // namespace zolt::desktop
