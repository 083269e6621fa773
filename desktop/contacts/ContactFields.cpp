/*
 * Puts stored numbers into check boxes and lists, taking only whole numbers the control can hold.
 * Texts pass through wholeNumber and then setCheck or setPosition. Settings values take the same
 * path, except that a missing value resets the control.
 */
#include "desktop/contacts/ContactFields.h"

#include "desktop/foundation/mdlFunctions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QVariant>

#include <optional>

namespace zolt::desktop::contactfields {

namespace {

// Blanks around the text are ignored: " 7 " gives 7, while "", "1.5" or "x" give no value.
std::optional<long> wholeNumber(const QString& text) {
    bool ok = false;
    const long n = text.trimmed().toLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

// Any other number, such as 2 or -1, leaves the box as it was.
void setCheck(QCheckBox* box, long n) {
    if (n == 0)
        box->setChecked(false);
    else if (n == 1)
        box->setChecked(true);
}

// Out of range, such as 3 in a three-entry list, leaves the selection as it was.
void setPosition(QComboBox* list, long n) {
    if (n >= 0 && n < list->count())
        list->setCurrentIndex(int(n));
}

} // namespace

int storedLength(const QString& text) {
    // Counted in UCS-4, so a character outside the basic plane counts once rather than as two
    // UTF-16 units.
    return int(mdlFunctions::StoredLines(text).toUcs4().size());
}

void checkFromField(QCheckBox* box, const QString& value) {
    if (const auto n = wholeNumber(value))
        setCheck(box, *n);
}

void positionFromField(QComboBox* list, const QString& value) {
    if (const auto n = wholeNumber(value))
        setPosition(list, *n);
}

void selectEntry(QComboBox* list, const QString& text) {
    // Letter case counts: "ring.wav" does not select "Ring.wav".
    const int index = list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        list->setCurrentIndex(index);
}

void checkFromSetting(QCheckBox* box, const QVariant& value) {
    if (!value.isValid()) {
        box->setChecked(false);
        return;
    }
    checkFromField(box, value.toString());
}

void positionFromSetting(QComboBox* list, const QVariant& value) {
    if (!value.isValid()) {
        setPosition(list, 0);
        return;
    }
    positionFromField(list, value.toString());
}

} // namespace zolt::desktop::contactfields
