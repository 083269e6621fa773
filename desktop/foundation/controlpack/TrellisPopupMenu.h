#pragma once

#include <QFont>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace zolt::desktop {

// A popup-menu tree whose items are numbered from 1 in the order they were
// added and may carry a key. An item with parent 0 sits at the top; an item
// with parent n sits in the group that opens from item n. A caption "-"
// makes a separator.
class TrellisPopupMenu : public QObject {
    Q_OBJECT
public:
    explicit TrellisPopupMenu(QWidget* owner);
    ~TrellisPopupMenu() override;

    void setImageList(const QList<QIcon>& images) { images_ = images; }
    void setFont(const QFont& font);

    // Returns the new item's number; 0 when parentIndex names no item.
    int AddItem(const QString& caption, const QString& helpText = QString(), qint64 itemData = 0,
                int parentIndex = 0, int image = -1, bool checked = false, bool enabled = true,
                const QString& key = QString());
    int Count() const { return static_cast<int>(items_.size()); }

    // 0 when no item has the key.
    int IndexForKey(const QString& key) const;
    QString KeyForIndex(int index) const;
    QString Caption(int index) const;
    void setCaption(int index, const QString& caption);
    // The key that runs the item's command, shown beside its caption ("Del",
    // "Ctrl+F"); empty shows none. The menu only shows it: whoever gives the
    // key its command binds it.
    QString KeyText(int index) const;
    void setKeyText(int index, const QString& keys);
    qint64 ItemData(int index) const;
    bool Checked(int index) const;
    void setChecked(int index, bool checked);
    bool Enabled(int index) const;
    void setEnabled(int index, bool enabled);
    bool Visible(int index) const;
    void setVisible(int index, bool visible);

    QAction* action(int index) const;
    // The group that holds the item: the top menu or a sub-menu.
    QMenu* groupOf(int index) const;
    // Shows the group that holds item index at a point of the screen, with
    // that item as the default; returns at once, Click follows the choice.
    void ShowPopupMenu(int index, const QPoint& globalPos);
    // Puts the top items, with their groups, into a menu bar.
    void fillMenuBar(QMenuBar* bar) const;

signals:
    void Click(int index);

private:
    struct Item {
        QAction* action = nullptr;
        QMenu* group = nullptr;
        QMenu* submenu = nullptr;
        int parent = 0;
        QString key;
        QString keyText;
        qint64 data = 0;
    };
    void showCaption(Item& item, const QString& caption);
    QMenu* submenuFor(int parentIndex);

    QPointer<QWidget> owner_;
    std::unique_ptr<QMenu> top_;
    QList<QIcon> images_;
    QList<Item> items_;
};

} // namespace zolt::desktop
