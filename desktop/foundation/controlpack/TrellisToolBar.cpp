#include "desktop/foundation/controlpack/TrellisToolBar.h"

#include <QMenu>
#include <QToolButton>

namespace zolt::desktop {

TrellisToolBar::TrellisToolBar(QWidget* parent, const QSize& buttonSize, const QList<QIcon>& imageList)
    : QToolBar(parent), images_(imageList) {
    if (buttonSize.isValid())
        setIconSize(buttonSize);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
}

int TrellisToolBar::AddButton(const QString& toolTip, int image, const QString& caption, int style) {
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
    connect(button.action, &QAction::triggered, this, [this, index] { emit ButtonClick(index); });
    if (style == kDropDown) {
        button.menu = new QMenu(this);
        connect(button.menu, &QMenu::aboutToShow, this, [this, index] { emit DropDownClick(index); });
        button.action->setMenu(button.menu);
        addAction(button.action);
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

bool TrellisToolBar::ButtonEnabled(int index) const {
    const QAction* action = buttonAction(index);
    return action && action->isEnabled();
}

void TrellisToolBar::setButtonEnabled(int index, bool enabled) {
    if (QAction* action = buttonAction(index))
        action->setEnabled(enabled);
}

QMenu* TrellisToolBar::DropDownMenu(int index) const {
    return index >= 0 && index < buttons_.size() ? buttons_.at(index).menu : nullptr;
}

QPoint TrellisToolBar::DropDownPoint(int index) const {
    QAction* action = buttonAction(index);
    QWidget* widget = action ? widgetForAction(action) : nullptr;
    return widget ? widget->mapToGlobal(QPoint(0, widget->height())) : QPoint();
}

} // namespace zolt::desktop
