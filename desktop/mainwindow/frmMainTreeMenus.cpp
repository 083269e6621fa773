// The folder tree's events reach the window here; the context menu by node
// kind and the in-place rename of the owner's folders (drops: frmMainDrops.cpp).
#include "desktop/mainwindow/frmMain.h"

#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisPopupMenu.h"
#include "desktop/foundation/controlpack/TrellisTreeView.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/foundation/neighbours/CallViews.h"
#include "desktop/foundation/pictures/FolderImages.h"
#include "desktop/mainwindow/CallsDrag.h"

#include "ui_frmMain.h"

#include <QCursor>
#include <QEvent>
#include <QMimeData>

#include <functional>

namespace zolt::desktop {

namespace {

// The folder group's items, in menu order.
const char* const kFolderItems[] = {"SEARCH",   "RC_PASS1", "NEW",      "EDIT",      "DELETE",
                                    "RC_PASS2", "EMPTYREC", "RC_PASS3", "PROPERTIES"};

// The items a node kind offers; EMPTYREC only while the recycle folder holds calls.
QStringList folderItemsFor(int kind, bool recycleHoldsCalls) {
    // Each kind gets a fixed set. Saved can take a new folder but offers no edit or delete, a log
    // folder can be deleted but takes no new folder, an owner's folder offers NEW, EDIT and
    // DELETE, and only Recycle can get EMPTYREC. Order in these lists does not matter, because the
    // caller only asks whether a key is contained; the menu's order comes from kFolderItems.
    switch (kind) {
    case TreeImage::Saved:
        return {QStringLiteral("SEARCH"), QStringLiteral("RC_PASS1"), QStringLiteral("NEW"),
                QStringLiteral("RC_PASS2"), QStringLiteral("PROPERTIES")};
    case TreeImage::LogFolder:
        return {QStringLiteral("SEARCH"), QStringLiteral("RC_PASS1"), QStringLiteral("DELETE"),
                QStringLiteral("RC_PASS2"), QStringLiteral("PROPERTIES")};
    case TreeImage::UserFolder:
        return {QStringLiteral("SEARCH"),    QStringLiteral("RC_PASS1"), QStringLiteral("NEW"),
                QStringLiteral("EDIT"),      QStringLiteral("DELETE"),   QStringLiteral("RC_PASS2"),
                QStringLiteral("PROPERTIES")};
    // EMPTYREC joins only when the caller found calls in the recycle folder, so an empty recycle
    // folder offers the same items as the default.
    case TreeImage::Recycle: {
        QStringList items{QStringLiteral("SEARCH"), QStringLiteral("RC_PASS1"), QStringLiteral("PROPERTIES")};
        if (recycleHoldsCalls)
            items.prepend(QStringLiteral("EMPTYREC"));
        return items;
    }
    // Root, Today, Log and any other image land here.
    default:
        return {QStringLiteral("SEARCH"), QStringLiteral("RC_PASS1"), QStringLiteral("PROPERTIES")};
    }
}

// Tells when a drag leaves the tree: dropped elsewhere, cancelled, or on its way
// to another place.
class DragLeaveWatcher : public QObject {
public:
    // The callback is kept by value; parented to the tree in wireTree, the watcher is deleted with
    // it.
    DragLeaveWatcher(QObject* parent, std::function<void()> left) : QObject(parent), left_(std::move(left)) {}

protected:
    // Only watches: the base filter returns false, so the viewport still handles the DragLeave
    // itself after the callback has run.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::DragLeave)
            left_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> left_;
};

} // namespace

// Both a drop and a DragLeave end in trlTreeView1_DragEnded, so it runs whichever way a drag stops
// being over the tree; the lambdas drop the position and mime data that the handlers do not take.
void frmMain::wireTree() {
    TrellisTreeView* tree = ui_->trlTreeView1;
    connect(tree, &TrellisTreeView::NodeRightClick, this, &frmMain::trlTreeView1_NodeRightClick);
    connect(tree, &TrellisTreeView::LabelEditText, this, &frmMain::trlTreeView1_LabelEditText);
    connect(tree, &TrellisTreeView::AfterLabelEdit, this, &frmMain::trlTreeView1_AfterLabelEdit);
    connect(tree, &TrellisTreeView::DragOver, this,
            [this](TrellisTreeNode* node, const QPoint&, const QMimeData*, bool& accept) {
                trlTreeView1_DragOver(node, accept);
            });
    connect(tree, &TrellisTreeView::DragDrop, this,
            [this](TrellisTreeNode* node, const QPoint&, const QMimeData*) {
                trlTreeView1_DragDrop(node);
                trlTreeView1_DragEnded();
            });
    tree->setDropFormats({callsDragFormat()});
    // Drag events of a scrolling view arrive at its viewport, so the watcher is installed there
    // rather than on the tree itself.
    tree->viewport()->installEventFilter(new DragLeaveWatcher(tree, [this] { trlTreeView1_DragEnded(); }));
}

// Selecting the node and running the left-click handler first makes the menu act on this node's
// folder; the Last node gets no menu at all.
void frmMain::trlTreeView1_NodeRightClick(TrellisTreeNode* node) {
    if (!node)
        return;
    TrellisTreeView* tree = ui_->trlTreeView1;
    tree->setSelectedNode(node);
    trlTreeView1_NodeClick(node);
    if (node->Key() == QStringLiteral("Last") || !m_cMenu_)
        return;
    const QPoint at = QCursor::pos();
    const bool recycleHoldsCalls =
        globals_.goRecycleNode && neighbour<CallViews>().FolderDataSize(globals_.goRecycleNode->Key()) > 0;
    // Every item of the folder group is set, so an item shown for the previous node's kind is
    // hidden again.
    const QStringList shown = folderItemsFor(node->Image(), recycleHoldsCalls);
    for (const char* key : kFolderItems) {
        const QString item = QLatin1String(key);
        m_cMenu_->setVisible(m_cMenu_->IndexForKey(item), shown.contains(item));
    }
    // trlTreeView1_NodeClick turned label editing off for most nodes; the right-click turns it
    // back on.
    tree->setLabelEdit(true);
    m_cMenu_->ShowPopupMenu(m_cMenu_->IndexForKey(QStringLiteral("SEARCH")), at);
}

// The owner edits the folder's name; the unread count beside it is the
// tree's to show.
void frmMain::trlTreeView1_LabelEditText(TrellisTreeNode* node, QString& text) {
    // Other kinds keep the text as the tree offers it.
    if (node && node->Image() == TreeImage::UserFolder)
        text = neighbour<CallViews>().PlainNodeText(text);
}

void frmMain::trlTreeView1_AfterLabelEdit(TrellisTreeNode* node, QString& newText, bool& cancel) {
    // The caption stays the tree's: a renamed folder shows its new name with
    // its count, any other outcome the old caption.
    cancel = true;
    // Only an owner's folder is renamed; any other node just keeps its caption.
    if (!node || node->Image() != TreeImage::UserFolder)
        return;
    TrellisTreeView* tree = ui_->trlTreeView1;
    CallViews& views = neighbour<CallViews>();
    // Empty text and a name that is no valid file name reopen the edit on the same node without a
    // message; retyping the current plain name tries no rename.
    if (newText.isEmpty()) {
        tree->StartLabelEdit(node);
        return;
    }
    if (newText == views.PlainNodeText(node->Caption()))
        return;
    if (!mdlFunctions::IsValidFileName(newText)) {
        tree->StartLabelEdit(node);
        return;
    }
    // A taken name shows text 30 and reopens the edit; an invalid name reopens it silently; the
    // other results end the edit.
    switch (views.RenameFolder(node, newText)) {
    case FolderRename::NameTaken:
        mdlFunctions::ShowMessage(gsTextTable(30), false);
        tree->StartLabelEdit(node);
        break;
    case FolderRename::InvalidName:
        tree->StartLabelEdit(node);
        break;
    case FolderRename::Renamed:
    case FolderRename::Unchanged:
    case FolderRename::Failed:
        break;
    }
}

} // namespace zolt::desktop
