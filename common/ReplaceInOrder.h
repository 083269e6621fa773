#pragma once

#include <QString>

#include <initializer_list>
#include <utility>

namespace zolt {

// One placeholder and the text that takes its place.
using Replacement = std::pair<QString, QString>;

// Each placeholder in turn over the whole text as it stands, exact and
// case-sensitive; QString::replace goes on after each inserted value, so a
// value is never searched again for its own placeholder, while later
// placeholders do find what earlier values inserted.
inline QString replaceInOrder(QString text, std::initializer_list<Replacement> replacements) {
    for (const auto& [placeholder, value] : replacements)
        text.replace(placeholder, value, Qt::CaseSensitive);
    return text;
}

} // namespace zolt
