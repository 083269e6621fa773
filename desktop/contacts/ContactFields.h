#pragma once

#include "common/RecordFile.h"

#include <QString>

class QCheckBox;
class QComboBox;
class QVariant;

namespace zolt::desktop::contactfields {

// A stored field as the card shows it: blanks and zero bytes trimmed away,
// so an unset field reads as "".
template <int Width> QString shown(const FixedText<Width>& field) {
    QString text = field.text();
    text.remove(QChar(u'\0'));
    return text.trimmed();
}

// Characters as the record counts them: one per character, line breaks
// stored as CR LF.
int storedLength(const QString& text);

// Values put into controls. A value the control cannot take leaves it as it
// was. From a record field: "0" or "1" for a check box, a position for a list.
void checkFromField(QCheckBox* box, const QString& value);
void positionFromField(QComboBox* list, const QString& value);
// The entry whose text equals text exactly; none leaves the selection.
void selectEntry(QComboBox* list, const QString& text);

// From a settings value: a missing value unticks the box or selects the
// first entry; a stored text that is not a number changes nothing.
void checkFromSetting(QCheckBox* box, const QVariant& value);
void positionFromSetting(QComboBox* list, const QVariant& value);

} // namespace zolt::desktop::contactfields
