#pragma once

#include <QComboBox>
#include <QObject>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <string>

namespace zolt::desktop::test {

// A window's control by its object name, as the dialogs' forms name them; a
// name the window lacks ends the test with that name.
template <typename W> W* control(const QObject& window, const char* name) {
    W* found = window.findChild<W*>(QLatin1String(name));
    if (!found)
        throw std::runtime_error(std::string("no control named ") + name);
    return found;
}

// The texts of a list's entries, in order.
inline QStringList entryTexts(const QComboBox* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->itemText(i);
    return texts;
}

} // namespace zolt::desktop::test
