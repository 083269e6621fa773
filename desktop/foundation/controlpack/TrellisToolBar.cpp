/*
 * Builds a toolbar whose buttons are numbered from 0 in the order added, separators included. Each
 * Button keeps its QAction, the image index it was given and, for a drop-down button, its menu.
 * Triggering an action emits ButtonClick with its number, and opening a drop-down emits
 * DropDownClick first. When the toolbar is too narrow, ChevronMenu rebuilds a menu of the buttons
 * it had to hide, each entry triggering the real button's action.
 */
#include "desktop/foundation/controlpack/TrellisToolBar.h"

#include <QMenu>
#include <QToolButton>

namespace zolt::desktop {

TrellisToolBar::TrellisToolBar(QWidget* parent, const QSize& buttonSize, const QList<QIcon>& imageList)
    : QToolBar(parent), images_(imageList) {
    // An invalid size keeps the style's icon size.
    if (buttonSize.isValid())
        setIconSize(buttonSize);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
}

int TrellisToolBar::AddButton(const QString& toolTip, int image, const QString& caption, int style) {
    // Separators take a number too: a button added after one separator and one button gets 2.
    const int index = static_cast<int>(buttons_.size());
    Button button;
    if (style == kSeparator) {
        button.action = addSeparator();
        buttons_.append(button);
        return index;
    }
    button.action = new QAction(caption, this);
    button.action->setToolTip(toolTip);
    if (image >= 0 && image < images_.size())
        button.action->setIcon(images_.at(image));
    // A negative image is stored as -1; an index past the list is stored as given though no icon
    // shows: 7 with five icons stays 7.
    button.image = image >= 0 ? image : -1;
    button.action->setCheckable(style == kCheck);
    connect(button.action, &QAction::triggered, this, [this, index] { emit ButtonClick(index); });
    if (style == kDropDown) {
        button.menu = new QMenu(this);
        // aboutToShow comes before the menu appears, so the owner can fill it in DropDownClick.
        connect(button.menu, &QMenu::aboutToShow, this, [this, index] { emit DropDownClick(index); });
        button.action->setMenu(button.menu);
        addAction(button.action);
        // The tool button exists only after addAction; MenuButtonPopup splits it so the main part
        // still raises ButtonClick and the arrow opens the menu.
        if (auto* tool = qobject_cast<QToolButton*>(widgetForAction(button.action)))
            tool->setPopupMode(QToolButton::MenuButtonPopup);
    } else {
        addAction(button.action);
    }
    buttons_.append(button);
    return index;
}

QAction* TrellisToolBar::buttonAction(int index) const {
    return index >= 0 && index < buttons_.size() ? buttons_.at(index).action : nullptr;
}

QString TrellisToolBar::ButtonCaption(int index) const {
    const QAction* action = buttonAction(index);
    return action ? action->text() : QString();
}

void TrellisToolBar::setButtonCaption(int index, const QString& caption) {
    if (QAction* action = buttonAction(index))
        action->setText(caption);
}

int TrellisToolBar::ButtonImage(int index) const {
    return index >= 0 && index < buttons_.size() ? buttons_.at(index).image : -1;
}

void TrellisToolBar::setButtonImage(int index, int image) {
    QAction* action = buttonAction(index);
    if (!action || action->isSeparator())
        return;
    action->setIcon(image >= 0 && image < images_.size() ? images_.at(image) : QIcon());
    // A non-null action means index is in range, so the list write is within bounds.
    buttons_[index].image = image >= 0 ? image : -1;
}

bool TrellisToolBar::ButtonEnabled(int index) const {
    const QAction* action = buttonAction(index);
    return action && action->isEnabled();
}

void TrellisToolBar::setButtonEnabled(int index, bool enabled) {
    if (QAction* action = buttonAction(index))
        action->setEnabled(enabled);
}

bool TrellisToolBar::ButtonPressed(int index) const {
    const QAction* action = buttonAction(index);
    return action && action->isChecked();
}

void TrellisToolBar::setButtonPressed(int index, bool pressed) {
    QAction* action = buttonAction(index);
    // Only check buttons take a pressed state; on other buttons this does nothing.
    if (action && action->isCheckable())
        action->setChecked(pressed);
}

QMenu* TrellisToolBar::DropDownMenu(int index) const {
    return index >= 0 && index < buttons_.size() ? buttons_.at(index).menu : nullptr;
}

QPoint TrellisToolBar::DropDownPoint(int index) const {
    QAction* action = buttonAction(index);
    QWidget* widget = action ? widgetForAction(action) : nullptr;
    // The point below the button's bottom-left corner, on the screen; a null point when the button
    // has no widget.
    return widget ? widget->mapToGlobal(QPoint(0, widget->height())) : QPoint();
}

// The toolbar's layout hides the widgets of the buttons that do not fit.
bool TrellisToolBar::hiddenByWidth(QAction* action) const {
    // Actions hidden by the program do not count as pushed out by width.
    if (!action->isVisible())
        return false;
    const QWidget* widget = widgetForAction(action);
    return widget && widget->isHidden();
}

QList<int> TrellisToolBar::HiddenButtons() const {
    QList<int> hidden;
    for (int i = 0; i < buttons_.size(); ++i) {
        QAction* action = buttons_.at(i).action;
        if (!action->isSeparator() && hiddenByWidth(action))
            hidden.append(i);
    }
    return hidden;
}

QMenu* TrellisToolBar::ChevronMenu() {
    if (!chevron_)
        chevron_ = new QMenu(this);
    // The menu is rebuilt on each call, so it follows the current width and the buttons' current
    // state.
    chevron_->clear();
    for (int i = 0; i < buttons_.size(); ++i) {
        QAction* button = buttons_.at(i).action;
        if (!hiddenByWidth(button))
            continue;
        // Hidden separators keep the groups apart; the menu drops those left
        // at an end or next to another.
        if (button->isSeparator()) {
            chevron_->addSeparator();
            continue;
        }
        // Buttons without a caption go by their tooltip.
        const QString caption = button->text().trimmed();
        QAction* item = chevron_->addAction(button->icon(), caption.isEmpty() ? button->toolTip() : caption);
        item->setEnabled(button->isEnabled());
        item->setCheckable(button->isCheckable());
        item->setChecked(button->isChecked());
        // The button's own action toggles a check button and raises ButtonClick.
        connect(item, &QAction::triggered, button, [button] { button->trigger(); });
    }
    return chevron_;
}

void TrellisToolBar::ShowChevron(const QPoint& globalPos) {
    if (HasHiddenButtons())
        ChevronMenu()->popup(globalPos);
}

} // namespace zolt::desktop
