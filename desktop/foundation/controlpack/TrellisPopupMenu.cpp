/*
 * Keeps a flat list of items numbered from 1. Each item holds the QAction that shows it, the menu
 * it sits in and, once another item names it as parent, the sub-menu it opens. AddItem puts the
 * new action in the top menu, or in the parent's sub-menu; submenuFor builds that sub-menu on
 * first use and swaps the parent's plain action for the sub-menu's own entry in the same place.
 * The getters and setters look items up by number and give 0, empty or null for a number outside
 * 1..Count. A chosen action emits Click with its number; ShowPopupMenu and fillMenuBar show the
 * groups.
 */
#include "desktop/foundation/controlpack/TrellisPopupMenu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace zolt::desktop {

// The menus belong to this object, not to the owner window, so they go
// exactly once whichever of the two goes first.
TrellisPopupMenu::TrellisPopupMenu(QWidget* owner)
    : QObject(owner), owner_(owner), top_(std::make_unique<QMenu>()) {
    // With no owner the top menu keeps the default font.
    if (owner)
        top_->setFont(owner->font());
}

TrellisPopupMenu::~TrellisPopupMenu() = default;

void TrellisPopupMenu::setFont(const QFont& font) {
    // Sub-menus made later take top_'s font when submenuFor builds them, so this reaches those
    // too.
    top_->setFont(font);
    for (const Item& item : items_) {
        if (item.submenu)
            item.submenu->setFont(font);
    }
}

QMenu* TrellisPopupMenu::submenuFor(int parentIndex) {
    // parentIndex counts from 1 and AddItem has already checked it; the reference holds because
    // nothing appends to items_ before this returns.
    Item& parent = items_[parentIndex - 1];
    if (parent.submenu)
        return parent.submenu;
    // The parent turns into the entry that opens a group: its action is
    // replaced in place by the group's own entry.
    auto* submenu = new QMenu(parent.action->text(), parent.group);
    submenu->setFont(top_->font());
    // The opener takes over the old entry's text, icon, status tip and state, so the swap is not
    // seen.
    QAction* opener = submenu->menuAction();
    opener->setIcon(parent.action->icon());
    opener->setStatusTip(parent.action->statusTip());
    opener->setEnabled(parent.action->isEnabled());
    opener->setVisible(parent.action->isVisible());
    // Inserting before the old action and then removing it keeps the entry's place among its
    // siblings.
    parent.group->insertAction(parent.action, opener);
    parent.group->removeAction(parent.action);
    // The old action, and with it its Click connection, goes once control is back in the event
    // loop; the opener emits no Click.
    parent.action->deleteLater();
    // From here action(parentIndex) returns the opener, so setCaption, setEnabled and the like
    // change the group's entry.
    parent.action = opener;
    parent.submenu = submenu;
    return submenu;
}

int TrellisPopupMenu::AddItem(const QString& caption, const QString& helpText, qint64 itemData,
                              int parentIndex, int image, bool checked, bool enabled, const QString& key) {
    // Valid parents run 0..Count: with 3 items, parentIndex 4 adds nothing and returns 0.
    if (parentIndex < 0 || parentIndex > items_.size())
        return 0;
    QMenu* group = parentIndex == 0 ? top_.get() : submenuFor(parentIndex);
    // The number is taken before the append: the first item gets 1, the next one 2.
    const int index = static_cast<int>(items_.size()) + 1;
    Item item;
    item.group = group;
    item.parent = parentIndex;
    item.key = key;
    item.data = itemData;
    // A separator gets no status tip, icon or Click connection.
    if (caption == QStringLiteral("-")) {
        item.action = group->addSeparator();
    } else {
        item.action = group->addAction(caption);
        item.action->setStatusTip(helpText);
        // An image outside the list leaves the entry without an icon.
        if (image >= 0 && image < images_.size())
            item.action->setIcon(images_.at(image));
        // An item added unchecked stays non-checkable until setChecked(…, true) makes it so.
        if (checked) {
            item.action->setCheckable(true);
            item.action->setChecked(true);
        }
        item.action->setEnabled(enabled);
        // The lambda holds the number, not the item, and items are never taken out, so the number
        // stays right.
        connect(item.action, &QAction::triggered, this, [this, index] { emit Click(index); });
    }
    items_.append(item);
    return index;
}

QAction* TrellisPopupMenu::action(int index) const {
    return index >= 1 && index <= items_.size() ? items_.at(index - 1).action : nullptr;
}

QMenu* TrellisPopupMenu::groupOf(int index) const {
    return index >= 1 && index <= items_.size() ? items_.at(index - 1).group : nullptr;
}

// The first item whose key matches wins, so of two items with the same key only the earlier is
// found.
int TrellisPopupMenu::IndexForKey(const QString& key) const {
    for (int i = 0; i < items_.size(); ++i) {
        if (items_.at(i).key == key)
            return i + 1;
    }
    return 0;
}

QString TrellisPopupMenu::KeyForIndex(int index) const {
    return index >= 1 && index <= items_.size() ? items_.at(index - 1).key : QString();
}

QString TrellisPopupMenu::Caption(int index) const {
    const QAction* a = action(index);
    // Only the text before a tab is the caption: "Delete\tDel" gives "Delete".
    return a ? a->text().section(QLatin1Char('\t'), 0, 0) : QString();
}

void TrellisPopupMenu::setCaption(int index, const QString& caption) {
    if (index >= 1 && index <= items_.size())
        showCaption(items_[index - 1], caption);
}

QString TrellisPopupMenu::KeyText(int index) const {
    return index >= 1 && index <= items_.size() ? items_.at(index - 1).keyText : QString();
}

void TrellisPopupMenu::setKeyText(int index, const QString& keys) {
    if (index < 1 || index > items_.size())
        return;
    Item& item = items_[index - 1];
    // The caption is read before keyText changes, because Caption strips the old key text from the
    // action's text.
    const QString caption = Caption(index);
    item.keyText = keys;
    showCaption(item, caption);
}

// A menu shows what follows a tab in an item's text in its column of keys.
void TrellisPopupMenu::showCaption(Item& item, const QString& caption) {
    if (item.action)
        item.action->setText(item.keyText.isEmpty() ? caption : caption + QLatin1Char('\t') + item.keyText);
}

qint64 TrellisPopupMenu::ItemData(int index) const {
    return index >= 1 && index <= items_.size() ? items_.at(index - 1).data : 0;
}

bool TrellisPopupMenu::Checked(int index) const {
    const QAction* a = action(index);
    return a && a->isChecked();
}

void TrellisPopupMenu::setChecked(int index, bool checked) {
    if (QAction* a = action(index)) {
        // Once checkable an item stays so; setChecked(false) on a plain item leaves it plain.
        a->setCheckable(a->isCheckable() || checked);
        a->setChecked(checked);
    }
}

bool TrellisPopupMenu::Enabled(int index) const {
    const QAction* a = action(index);
    return a && a->isEnabled();
}

void TrellisPopupMenu::setEnabled(int index, bool enabled) {
    if (QAction* a = action(index))
        a->setEnabled(enabled);
}

bool TrellisPopupMenu::Visible(int index) const {
    const QAction* a = action(index);
    return a && a->isVisible();
}

void TrellisPopupMenu::setVisible(int index, bool visible) {
    if (QAction* a = action(index))
        a->setVisible(visible);
}

void TrellisPopupMenu::ShowPopupMenu(int index, const QPoint& globalPos) {
    QMenu* group = groupOf(index);
    if (!group)
        return;
    // The chosen item shows as the group's default; popup returns before anything is picked.
    group->setDefaultAction(action(index));
    group->popup(globalPos);
}

void TrellisPopupMenu::fillMenuBar(QMenuBar* bar) const {
    if (!bar)
        return;
    for (const Item& item : items_) {
        // A top item that opens a group is its sub-menu's entry, so the bar shows that group as a
        // drop-down.
        if (item.parent == 0)
            bar->addAction(item.action);
    }
}

} // namespace zolt::desktop
