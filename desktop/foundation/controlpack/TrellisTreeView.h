#pragma once

#include <QHash>
#include <QIcon>
#include <QList>
#include <QPersistentModelIndex>
#include <QStringList>
#include <QTreeWidget>

class QMimeData;

namespace zolt::desktop {

class TrellisTreeView;

// A node of a TrellisTreeView. Nodes are made by the tree (Add, AddChild) and
// belong to it: a pointer stays good until the node or one of its parents is
// removed. The image index is kept as given even where the image list has no
// picture for it, since owners keep a node's kind there.
class TrellisTreeNode : public QTreeWidgetItem {
public:
    static constexpr int kType = QTreeWidgetItem::UserType + 1;
    // Bold is drawn in the tree's own font, so it follows font changes.
    static constexpr int kBoldRole = Qt::UserRole + 1;
    ~TrellisTreeNode() override;

    TrellisTreeView* Tree() const { return tree_; }

    QString Key() const { return key_; }
    // False, and the key stays, when another node of the tree has the new key.
    bool setKey(const QString& key);
    QString Caption() const { return text(0); }
    void setCaption(const QString& caption) { setText(0, caption); }
    int Image() const { return image_; }
    void setImage(int image);
    // -1: the node shows its image when selected too.
    int SelectedImage() const { return selectedImage_; }
    void setSelectedImage(int image);
    bool Bold() const { return data(0, kBoldRole).toBool(); }
    void setBold(bool bold) { setData(0, kBoldRole, bold); }
    // Written with QTreeWidgetItem::setExpanded.
    bool Expanded() const { return isExpanded(); }
    // Writing true makes the node the tree's one selected node.
    bool Selected() const { return isSelected(); }
    void setSelected(bool selected);

    TrellisTreeNode* ParentNode() const;
    QList<TrellisTreeNode*> Children() const;
    // Adds a child at the end of the children; nullptr when the key is taken.
    TrellisTreeNode* AddChild(const QString& key, const QString& caption, int image = -1,
                              int selectedImage = -1);
    void StartLabelEdit();
    // Removes the node with everything below it; this pointer is gone afterwards.
    void Remove();

private:
    friend class TrellisTreeView;
    TrellisTreeNode(TrellisTreeView* tree, const QString& key, int image, int selectedImage);

    TrellisTreeView* tree_;
    QString key_;
    int image_;
    int selectedImage_;
};

// A folder tree whose nodes carry unique keys, as the folder windows use it.
// Points are in pixels of the tree widget itself; owners that work in twips
// divide by kTwipsPerPixel (desktop/foundation/Twips.h) first.
class TrellisTreeView : public QTreeWidget {
    Q_OBJECT
public:
    // Relationships of Add: a node at the top level, or a child of the relative.
    static constexpr int kTopLevel = 0;
    static constexpr int kChild = 4;

    explicit TrellisTreeView(QWidget* parent = nullptr);
    ~TrellisTreeView() override;
    using QTreeWidget::edit;

    void setImageList(const QList<QIcon>& images);
    const QList<QIcon>& imageList() const { return images_; }

    // Adds a node at the end of the top level (kTopLevel, relative ignored) or
    // of the relative's children (kChild). nullptr, and nothing added, when the
    // key is already in the tree, the relationship is another one, or a child
    // has no relative of this tree. An empty key is allowed and never found.
    TrellisTreeNode* Add(TrellisTreeNode* relative, int relationship, const QString& key,
                         const QString& caption, int image = -1, int selectedImage = -1);
    // The node with the key anywhere in the tree; nullptr when none.
    TrellisTreeNode* Item(const QString& key) const;
    // Removes the node and all below it. When the selected node goes with them,
    // the next sibling, else the previous one, else the parent is selected.
    void Remove(TrellisTreeNode* node);

    // nullptr when no node is selected; writing nullptr clears the selection.
    // Neither raises NodeClick.
    TrellisTreeNode* SelectedNode() const;
    void setSelectedNode(TrellisTreeNode* node);

    // The node in the row at a point's height, whatever its x; nullptr when none.
    TrellisTreeNode* HitTest(const QPoint& pos) const;

    // The owner may edit a caption in place (click on the selected node, F2)
    // only while this is on; StartLabelEdit works either way.
    bool LabelEdit() const { return labelEdit_; }
    void setLabelEdit(bool on);
    void StartLabelEdit(TrellisTreeNode* node);

    // Drags whose data carries one of these formats may be dropped here;
    // empty (the default) takes no drops.
    void setDropFormats(const QStringList& formats);
    const QStringList& dropFormats() const { return dropFormats_; }

signals:
    // A left click on a node, or the owner moving the selection with the keys.
    void NodeClick(TrellisTreeNode* node);
    void NodeRightClick(TrellisTreeNode* node);
    // Setting cancel keeps the editor closed.
    void BeforeLabelEdit(TrellisTreeNode* node, bool& cancel);
    // The editor opens on the node's caption; a handler may put another text
    // in its place (a caption's decoration the owner does not edit).
    void LabelEditText(TrellisTreeNode* node, QString& text);
    // The owner ended editing with a new text (Escape raises nothing). Setting
    // cancel keeps the old caption; otherwise the caption becomes newText.
    // A handler may call StartLabelEdit to open the editor again.
    void AfterLabelEdit(TrellisTreeNode* node, QString& newText, bool& cancel);
    void TreeMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, const QPoint& pos);
    // node is the one under the pointer (nullptr over empty space); accept
    // starts false, true allows the drop there.
    void DragOver(TrellisTreeNode* node, const QPoint& pos, const QMimeData* data, bool& accept);
    void DragDrop(TrellisTreeNode* node, const QPoint& pos, const QMimeData* data);

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class TrellisTreeNode;
    friend class LabelDelegate;
    static TrellisTreeNode* nodeOf(QTreeWidgetItem* item);
    TrellisTreeNode* nodeAtViewport(const QPoint& viewportPos) const;
    QPoint toTree(const QPointF& viewportPos) const;
    bool acceptsDrag(const QMimeData* data) const;
    bool rekey(TrellisTreeNode* node, const QString& key);
    void forget(TrellisTreeNode* node);
    void refreshIcon(TrellisTreeNode* node);
    void selectionMoved();
    QString editorText(const QModelIndex& index, QString text);
    void commitLabel(const QModelIndex& index, QString text);

    QList<QIcon> images_;
    QHash<QString, TrellisTreeNode*> keys_;
    bool labelEdit_ = false;
    bool committing_ = false;
    QPersistentModelIndex editing_;
    QPersistentModelIndex pressed_;
    QPersistentModelIndex iconSelected_;
    QStringList dropFormats_;
};

} // namespace zolt::desktop
