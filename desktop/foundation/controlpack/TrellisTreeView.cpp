/*
 * Implements a one-column keyed tree on top of QTreeWidget. Each TrellisTreeNode passes changes to
 * its key, image and selection to its tree. The tree keeps a hash from key to node, picks each
 * node's icon from the image list by selection state, and turns Qt's mouse, key, edit and drag
 * events into owner signals. Caption editing runs through edit (BeforeLabelEdit), the
 * LabelDelegate (LabelEditText when the editor fills, then commitLabel with AfterLabelEdit when it
 * commits) and closeEditor, which clears the record of the open editor. Persistent indexes detect
 * nodes that a signal handler deleted.
 */
#include "desktop/foundation/controlpack/TrellisTreeView.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidgetItemIterator>

namespace zolt::desktop {

// Draws bold nodes in the tree's font and hands a finished caption edit to the
// tree, which asks the owner before the caption changes.
class LabelDelegate : public QStyledItemDelegate {
public:
    // Parented to the tree, so Qt deletes the delegate with the view.
    explicit LabelDelegate(TrellisTreeView* tree) : QStyledItemDelegate(tree), tree_(tree) {}

    // Fills the editor from the model as usual, then lets the owner replace that text through
    // editorText and LabelEditText.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        QStyledItemDelegate::setEditorData(editor, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setText(tree_->editorText(index, line->text()));
    }

    // Writes nothing to the model itself: the caption changes only if commitLabel lets it, after
    // AfterLabelEdit.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        if (const auto* line = qobject_cast<QLineEdit*>(editor))
            tree_->commitLabel(index, line->text());
    }

protected:
    // The option's font starts from the view's font, so kBoldRole only switches bold on it and no
    // font is stored per node.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.data(TrellisTreeNode::kBoldRole).toBool())
            option->font.setBold(true);
    }

private:
    TrellisTreeView* tree_;
};

// kType is what lets nodeOf tell nodes from other items. ItemIsEditable only allows editing; the
// view's edit triggers decide when an editor opens.
TrellisTreeNode::TrellisTreeNode(TrellisTreeView* tree, const QString& key, int image, int selectedImage)
    : QTreeWidgetItem(kType), tree_(tree), key_(key), image_(image), selectedImage_(selectedImage) {
    setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
}

// Children go after this body, each taking its own key out of the index.
TrellisTreeNode::~TrellisTreeNode() {
    // forget drops the key entry only if it still maps to this node.
    tree_->forget(this);
}

bool TrellisTreeNode::setKey(const QString& key) {
    // The tree checks uniqueness and changes nothing on a clash.
    return tree_->rekey(this, key);
}

void TrellisTreeNode::setImage(int image) {
    image_ = image;
    // The icon is recomputed at once, because a selected node with a selected image must keep
    // showing that image.
    tree_->refreshIcon(this);
}

void TrellisTreeNode::setSelectedImage(int image) {
    selectedImage_ = image;
    tree_->refreshIcon(this);
}

// Clearing the selection of a node that is not selected does nothing. Clearing it on the selected
// node empties the whole selection.
void TrellisTreeNode::setSelected(bool selected) {
    if (selected)
        tree_->setSelectedNode(this);
    else if (isSelected())
        tree_->setSelectedNode(nullptr);
}

TrellisTreeNode* TrellisTreeNode::ParentNode() const {
    // A top-level node has no parent item, so nodeOf(nullptr) yields nullptr here.
    return TrellisTreeView::nodeOf(parent());
}

QList<TrellisTreeNode*> TrellisTreeNode::Children() const {
    QList<TrellisTreeNode*> nodes;
    // Children of other item types are skipped, so the list can be shorter than childCount.
    for (int i = 0; i < childCount(); ++i) {
        if (TrellisTreeNode* node = TrellisTreeView::nodeOf(child(i)))
            nodes.append(node);
    }
    return nodes;
}

TrellisTreeNode* TrellisTreeNode::AddChild(const QString& key, const QString& caption, int image,
                                           int selectedImage) {
    // The same rules apply as for Add with kChild: a taken key yields nullptr and adds nothing.
    return tree_->Add(this, TrellisTreeView::kChild, key, caption, image, selectedImage);
}

void TrellisTreeNode::StartLabelEdit() {
    tree_->StartLabelEdit(this);
}

void TrellisTreeNode::Remove() {
    // The tree deletes the node and chooses the next selection, so callers must not touch this
    // pointer afterwards.
    tree_->Remove(this);
}

TrellisTreeView::TrellisTreeView(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(1);
    setHeaderHidden(true);
    setSelectionMode(SingleSelection);
    // Caption editing stays off until setLabelEdit. Mouse tracking on the viewport lets
    // TreeMouseMove fire with no button held. Selection changes drive the icon swap in
    // selectionMoved.
    setEditTriggers(NoEditTriggers);
    setDragDropMode(NoDragDrop);
    setItemDelegate(new LabelDelegate(this));
    viewport()->setMouseTracking(true);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &TrellisTreeView::selectionMoved);
}

// The nodes go while the key index still exists; no owner hears of it.
TrellisTreeView::~TrellisTreeView() {
    // Blocking signals also keeps selectionMoved and owner handlers from running while clear
    // deletes the items.
    blockSignals(true);
    clear();
}

TrellisTreeNode* TrellisTreeView::nodeOf(QTreeWidgetItem* item) {
    // TrellisTreeNode's constructor passes kType, so an item of that type is taken as a node and
    // cast without a runtime check.
    return item && item->type() == TrellisTreeNode::kType ? static_cast<TrellisTreeNode*>(item) : nullptr;
}

void TrellisTreeView::setImageList(const QList<QIcon>& images) {
    images_ = images;
    // The iterator visits collapsed nodes too, so every node gets its icon from the new list. An
    // index the list lacks shows no icon.
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        if (TrellisTreeNode* node = nodeOf(*it))
            refreshIcon(node);
    }
}

TrellisTreeNode* TrellisTreeView::Add(TrellisTreeNode* relative, int relationship, const QString& key,
                                      const QString& caption, int image, int selectedImage) {
    // The key is checked first, so a duplicate is refused before any node exists. Empty keys are
    // never indexed, so any number of nodes may have one.
    if (!key.isEmpty() && keys_.contains(key))
        return nullptr;
    if (relationship == kChild) {
        // The relative must belong to this tree and still sit in the widget; a node already taken
        // out fails the treeWidget check.
        if (!relative || relative->tree_ != this || relative->treeWidget() != this)
            return nullptr;
    } else if (relationship != kTopLevel) {
        return nullptr;
    }
    auto* node = new TrellisTreeNode(this, key, image, selectedImage);
    node->setText(0, caption);
    if (relationship == kChild)
        relative->addChild(node);
    else
        addTopLevelItem(node);
    if (!key.isEmpty())
        keys_.insert(key, node);
    // A new node is not selected, so it shows its plain image.
    refreshIcon(node);
    return node;
}

TrellisTreeNode* TrellisTreeView::Item(const QString& key) const {
    // The empty key is never inserted, so looking it up always yields nullptr.
    return keys_.value(key, nullptr);
}

void TrellisTreeView::Remove(TrellisTreeNode* node) {
    // A node of another tree, or one already detached, is ignored.
    if (!node || node->treeWidget() != this)
        return;
    bool selectedGoes = false;
    // Walks up from the selected node: the selection goes if the removed node is that node or any
    // ancestor of it. Example: C is selected under B under A; removing A visits C, then B, then A,
    // which matches.
    for (QTreeWidgetItem* up = SelectedNode(); up && !selectedGoes; up = up->parent())
        selectedGoes = up == node;
    QTreeWidgetItem* next = nullptr;
    if (selectedGoes) {
        QTreeWidgetItem* parent = node->parent();
        const int row = parent ? parent->indexOfChild(node) : indexOfTopLevelItem(node);
        const int count = parent ? parent->childCount() : topLevelItemCount();
        const auto sibling = [this, parent](int r) { return parent ? parent->child(r) : topLevelItem(r); };
        // The neighbour is chosen before the delete, while rows still count the node. Example:
        // removing row 2 of three children gives row 3, which is not below 3, so row 1 is chosen.
        // An only top-level node leaves next null, which clears the selection.
        next = row + 1 < count ? sibling(row + 1) : row > 0 ? sibling(row - 1) : parent;
    }
    // Deleting the item also deletes its children, and each child's destructor removes that
    // child's key from keys_.
    delete node;
    if (selectedGoes)
        setSelectedNode(nodeOf(next));
}

TrellisTreeNode* TrellisTreeView::SelectedNode() const {
    const QList<QTreeWidgetItem*> items = selectedItems();
    // SingleSelection means at most one item is selected, so the first one is the only one.
    return items.isEmpty() ? nullptr : nodeOf(items.first());
}

void TrellisTreeView::setSelectedNode(TrellisTreeNode* node) {
    if (!node || node->treeWidget() != this) {
        clearSelection();
        return;
    }
    // Making it current selects it alone; scrolling to it opens its parents.
    setCurrentItem(node);
    scrollToItem(node);
}

TrellisTreeNode* TrellisTreeView::HitTest(const QPoint& pos) const {
    // pos is in the tree widget's pixels; the viewport excludes the frame, so the point is mapped
    // before the lookup.
    return nodeAtViewport(viewport()->mapFrom(this, pos));
}

// By row alone: the one column spans the tree, the frame and the indentation
// included.
TrellisTreeNode* TrellisTreeView::nodeAtViewport(const QPoint& viewportPos) const {
    // Clamping x keeps a point on the frame or left of the indentation on its row. Example: in a
    // 200-pixel-wide viewport, x = -3 becomes 0 and x = 500 becomes 199.
    const int x = qBound(0, viewportPos.x(), qMax(0, viewport()->width() - 1));
    return nodeOf(itemAt(QPoint(x, viewportPos.y())));
}

QPoint TrellisTreeView::toTree(const QPointF& viewportPos) const {
    return viewport()->mapTo(this, viewportPos.toPoint());
}

void TrellisTreeView::setLabelEdit(bool on) {
    labelEdit_ = on;
    // SelectedClicked covers a click on the selected node and EditKeyPressed covers the platform's
    // edit key. Either way, edit asks BeforeLabelEdit before opening.
    setEditTriggers(on ? EditTriggers(SelectedClicked | EditKeyPressed) : EditTriggers(NoEditTriggers));
}

void TrellisTreeView::StartLabelEdit(TrellisTreeNode* node) {
    if (!node || node->treeWidget() != this)
        return;
    // A persistent index turns invalid if the node is deleted before a deferred start runs, and
    // start then does nothing.
    const QPersistentModelIndex index(indexFromItem(node));
    const auto start = [this, index] {
        if (!index.isValid())
            return;
        scrollTo(index);
        // AllEditTriggers makes edit treat the request as forced, so it opens even while LabelEdit
        // is off.
        edit(index, AllEditTriggers, nullptr);
    };
    // From inside AfterLabelEdit the old editor is still open: start once it
    // has closed.
    if (committing_)
        QTimer::singleShot(0, this, start);
    else
        start();
}

bool TrellisTreeView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // A click on the selected node comes back here as AllEditTriggers once the
    // double-click time has passed, so the question is asked then.
    const bool opens =
        index.isValid() && editing_ != index &&
        (trigger == AllEditTriggers || (trigger != SelectedClicked && (editTriggers() & trigger)));
    if (!opens)
        return QTreeWidget::edit(index, trigger, event);
    if (TrellisTreeNode* node = nodeOf(itemFromIndex(index))) {
        // The guard catches a BeforeLabelEdit handler that removed the node.
        const QPersistentModelIndex guard(index);
        bool cancel = false;
        emit BeforeLabelEdit(node, cancel);
        if (cancel || !guard.isValid())
            return false;
    }
    if (!QTreeWidget::edit(index, trigger, event))
        return false;
    // Recorded only once the base has really opened an editor.
    editing_ = index;
    return true;
}

void TrellisTreeView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // Cleared on every close, whether committed or cancelled, so the same node can be edited
    // again.
    editing_ = QPersistentModelIndex();
    QTreeWidget::closeEditor(editor, hint);
}

QString TrellisTreeView::editorText(const QModelIndex& index, QString text) {
    if (TrellisTreeNode* node = nodeOf(itemFromIndex(index)))
        emit LabelEditText(node, text);
    return text;
}

void TrellisTreeView::commitLabel(const QModelIndex& index, QString text) {
    TrellisTreeNode* node = nodeOf(itemFromIndex(index));
    if (!node)
        return;
    const QPersistentModelIndex guard(index);
    bool cancel = false;
    {
        // The rollback restores the previous value when the block ends. StartLabelEdit reads
        // committing_ to defer its start.
        const QScopedValueRollback<bool> committing(committing_, true);
        emit AfterLabelEdit(node, text, cancel);
    }
    // The caption is written only when the owner did not cancel and the node still exists, and it
    // is the text the handler may have rewritten.
    if (!cancel && guard.isValid())
        node->setCaption(text);
}

void TrellisTreeView::mousePressEvent(QMouseEvent* event) {
    // Only a press on the node itself counts, not on its branch sign.
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    // visualRect covers the node's icon and text but not the branch sign, so a press on the sign
    // leaves pressed_ invalid.
    pressed_ = index.isValid() && visualRect(index).contains(at) ? QPersistentModelIndex(index)
                                                                 : QPersistentModelIndex();
    QTreeWidget::mousePressEvent(event);
}

void TrellisTreeView::mouseReleaseEvent(QMouseEvent* event) {
    const QPersistentModelIndex pressed = pressed_;
    pressed_ = QPersistentModelIndex();
    // The base may start a caption edit under the switch as it stands now,
    // before a click handler turns the switch off.
    QTreeWidget::mouseReleaseEvent(event);
    const QPoint at = event->position().toPoint();
    // A click needs the press and the release on the same node's rect; dragging off before release
    // raises nothing.
    if (!pressed.isValid() || pressed != indexAt(at) || !visualRect(pressed).contains(at))
        return;
    TrellisTreeNode* node = nodeOf(itemFromIndex(pressed));
    if (!node)
        return;
    // Other buttons, such as the middle one, raise no signal.
    if (event->button() == Qt::LeftButton)
        emit NodeClick(node);
    else if (event->button() == Qt::RightButton)
        emit NodeRightClick(node);
}

void TrellisTreeView::mouseMoveEvent(QMouseEvent* event) {
    // Emitted before the base handler, with the position converted to tree-widget pixels.
    emit TreeMouseMove(event->buttons(), event->modifiers(), toTree(event->position()));
    QTreeWidget::mouseMoveEvent(event);
}

void TrellisTreeView::keyPressEvent(QKeyEvent* event) {
    // NodeClick fires only when the key moved the current item onto a selected node, as with the
    // Down arrow. A key that leaves the current item, or moves it without selecting, raises
    // nothing.
    const QTreeWidgetItem* before = currentItem();
    QTreeWidget::keyPressEvent(event);
    QTreeWidgetItem* after = currentItem();
    if (after != before && after && after->isSelected()) {
        if (TrellisTreeNode* node = nodeOf(after))
            emit NodeClick(node);
    }
}

void TrellisTreeView::setDropFormats(const QStringList& formats) {
    dropFormats_ = formats;
    // Drag events reach these handlers only if both the widget and its viewport accept drops.
    setAcceptDrops(!formats.isEmpty());
    viewport()->setAcceptDrops(!formats.isEmpty());
}

bool TrellisTreeView::acceptsDrag(const QMimeData* mime) const {
    // Null data is refused; any one listed format is enough.
    if (!mime)
        return false;
    for (const QString& format : dropFormats_) {
        if (mime->hasFormat(format))
            return true;
    }
    return false;
}

void TrellisTreeView::dragEnterEvent(QDragEnterEvent* event) {
    if (acceptsDrag(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TrellisTreeView::dragMoveEvent(QDragMoveEvent* event) {
    if (!acceptsDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    const QPoint at = event->position().toPoint();
    // Near an edge the tree scrolls, so that folders out of sight can be reached.
    const QRect inner = viewport()->rect().adjusted(autoScrollMargin(), autoScrollMargin(),
                                                    -autoScrollMargin(), -autoScrollMargin());
    if (hasAutoScroll() && !inner.contains(at))
        startAutoScroll();
    bool accept = false;
    // The node comes from the viewport point; the position the owner gets is in tree-widget
    // pixels.
    emit DragOver(nodeAtViewport(at), toTree(event->position()), event->mimeData(), accept);
    if (accept)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TrellisTreeView::dragLeaveEvent(QDragLeaveEvent* event) {
    stopAutoScroll();
    event->accept();
}

void TrellisTreeView::dropEvent(QDropEvent* event) {
    stopAutoScroll();
    if (!acceptsDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    // A drop whose format matches is always accepted; DragDrop lets the owner act on it.
    event->acceptProposedAction();
    emit DragDrop(nodeAtViewport(event->position().toPoint()), toTree(event->position()), event->mimeData());
}

bool TrellisTreeView::rekey(TrellisTreeNode* node, const QString& key) {
    // An unchanged key, including empty to empty, succeeds without touching the index.
    if (key == node->key_)
        return true;
    if (!key.isEmpty() && keys_.contains(key))
        return false;
    // The old entry goes before the new one is added. A new empty key leaves the node out of the
    // index.
    forget(node);
    node->key_ = key;
    if (!key.isEmpty())
        keys_.insert(key, node);
    return true;
}

void TrellisTreeView::forget(TrellisTreeNode* node) {
    const auto it = keys_.constFind(node->key_);
    // The value check keeps an entry that maps to another node with the same key. An empty key
    // finds nothing.
    if (it != keys_.cend() && it.value() == node)
        keys_.erase(it);
}

void TrellisTreeView::refreshIcon(TrellisTreeNode* node) {
    int image = node->image_;
    // The selected image is used only while the node is selected and that image is 0 or more;
    // otherwise the plain image is used.
    if (node->isSelected() && node->selectedImage_ >= 0)
        image = node->selectedImage_;
    // An index outside the list shows no icon, but image_ keeps the index as given.
    node->setIcon(0, image >= 0 && image < images_.size() ? images_.at(image) : QIcon());
}

void TrellisTreeView::selectionMoved() {
    // iconSelected_ remembers the previously selected node so its plain icon can come back; if
    // that node was deleted, the index is invalid and nothing is done.
    if (TrellisTreeNode* before = nodeOf(itemFromIndex(iconSelected_)))
        refreshIcon(before);
    TrellisTreeNode* now = SelectedNode();
    iconSelected_ = now ? QPersistentModelIndex(indexFromItem(now)) : QPersistentModelIndex();
    if (now)
        refreshIcon(now);
}

} // namespace zolt::desktop
