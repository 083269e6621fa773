#pragma once

#include <QString>

class QComboBox;

namespace zolt::desktop::storedChoice {

// The marks of a stored name that the list does not hold at the moment.
QString notConnected();
QString missing();

// A drop-down list shows what is stored: the entry of that text is chosen;
// "" chooses nothing; a text the list lacks shows as a marked entry
// ("NAME (not connected)") that stands for the stored text, so that OK
// stores it again. An earlier marked entry goes first.
void show(QComboBox* list, const QString& stored, const QString& mark);

// What the chosen entry stands for: a marked entry's stored text, else the
// entry's text; "" when nothing is chosen.
QString value(const QComboBox* list);

// The entry at index is a marked one.
bool isMarked(const QComboBox* list, int index);
// The entries that are not marked.
int listedCount(const QComboBox* list);

} // namespace zolt::desktop::storedChoice
