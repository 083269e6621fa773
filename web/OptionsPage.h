#pragma once

#include "platform/settings/RegistryRoutines.h"

#include <QByteArray>
#include <QString>

namespace zolt::web {

// The answering options page: whether the machine answers, after how many
// rings, and whether callers may leave a message (Answer\TabAnsweringMachine).

// The three stored values as the page shows them: a value that is missing or
// does not read is off, or no ring count (0).
struct AnsweringOptions {
    bool run = false;
    long rings = 0;
    bool messages = false;
    bool operator==(const AnsweringOptions&) const = default;
};
AnsweringOptions readAnsweringOptions(RegistryRoutines& reg);

// The page body with the values selected and nowHtml as the time in its
// title bar; a notice (plain text) stands between the title bar and the form.
QString OptionsPage(const AnsweringOptions& values, const QString& nowHtml,
                    const QString& notice = QString());

// Said on the page when a posted change could not be stored at once:
// another program holds the settings locked, or the disk is full.
extern const QString kOptionsKeptNotice;
extern const QString kOptionsKeptFullNotice;
// Kept on a full disk by the running service alone: no reserve holds it.
extern const QString kOptionsHeldFullNotice;

// Writes the values of a posted form body (name=value pairs joined by "&", in
// body order; a later field of the same name wins). RunAnsweringMachine and
// GetMessages store "1" for "on" / "yes" in any letter case, else "0". A ring
// count other than a whole number from 1 to 20 is not stored. Returns the
// problems met, for the journals; empty when everything was written.
QStringList SetOptions(RegistryRoutines& reg, const QByteArray& body);

} // namespace zolt::web
