/*
 * Walks a window's widget tree and replaces captions with entries from the text table, chosen by
 * each widget's textNumber property. ApplyTextTable sets the window's own title first, then
 * applyToChildren recurses depth first through the child widgets. Any child that is itself a
 * window is skipped together with everything under it.
 */
#include "desktop/foundation/Captions.h"

#include "desktop/foundation/DesktopGlobals.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVariant>
#include <QWidget>

namespace zolt::desktop {

namespace {

// A widget without the property keeps its caption. One whose property is not a number converts to
// 0 and gets entry 0. Widget types not listed below get nothing.
void applyCaption(QWidget* widget, bool isWindow) {
    const QVariant number = widget->property(kTextNumber);
    if (!number.isValid())
        return;
    const QString text = gsTextTable(number.toInt());
    if (isWindow)
        widget->setWindowTitle(text);
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
        group->setTitle(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->setText(text);
}

// Only direct QWidget children are visited here; deeper ones are reached through the recursion on
// each child.
void applyToChildren(QWidget* parent) {
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget->isWindow())
            continue;
        applyCaption(widget, false);
        applyToChildren(widget);
    }
}

} // namespace

// A null window is ignored.
void ApplyTextTable(QWidget* window) {
    if (!window)
        return;
    applyCaption(window, true);
    applyToChildren(window);
}

} // namespace zolt::desktop
