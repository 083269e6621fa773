#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace zolt::shell {

// The Exec value of a desktop entry file, as it is written into the file:
// each word quoted where the desktop entry rules ask for it ("..." with \ " `
// and $ escaped), "%" doubled, then the string escapes of the file (\\ \n \t
// \r) applied on top. Words must not hold control characters other than tab
// and line breaks.
QString execValue(const QStringList& words);

// The words hold no control character, so they fit an Exec value.
bool fitsExecValue(const QStringList& words);

// Reads an Exec value back into its words; nullopt when a quote is left open.
std::optional<QStringList> parseExecValue(const QString& value);

// The value of key in the "[Desktop Entry]" group of a desktop entry file's
// text, with the file's string escapes undone for everything but Exec, whose
// escapes parseExecValue reads. nullopt when the key is missing.
std::optional<QString> desktopEntryValue(const QString& text, const QString& key);

} // namespace zolt::shell
