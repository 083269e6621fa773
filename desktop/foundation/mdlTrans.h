#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace zolt::desktop {

namespace mdlTrans {

// Error numbers LoadTranslation reports.
inline constexpr long kErrFileNotFound = 53;
inline constexpr long kErrInputPastEndOfFile = 62;
inline constexpr long kErrPathFileAccess = 75;

// Reads lines 1 to 1000 of a translation file (Windows-1252, lines ended by
// CR LF; a lone CR or LF ends a line too) into entries 1 to 1000 of the text
// table and sets gbRTL when a complete load finds exactly "RTL" in entry 10.
// Returns 0, or the error number: entries read before the failure stay
// filled, the others keep what they held, and gbRTL is left alone.
long LoadTranslation(const QString& path);

// The translation every installation ships; the program falls back to it.
inline const QString kBuiltInTranslation = QStringLiteral("English");

// The start's load of the translation called name (Language\Select). When
// that file is not there or cannot be opened (deleted or renamed since),
// the installation's English translation is loaded instead, and where that
// too is missing the copy built into the program, so that captions never
// come up blank. Returns what loading name returned.
long LoadSelectedTranslation(const QString& name);

// True when the two paths name one file (the same file reached under a name
// that differs only in letter case on a folder that ignores case, or through
// a link); false when either does not exist.
bool SameFile(const QString& a, const QString& b);

// The native path of the translation called name in "\Trans\"; nullopt for a
// name that is not one plain file name (empty, ".", "..", a separator).
std::optional<QString> TranslationPath(const QString& name);

// The translations of "\Trans\": its plain files that are not hidden, in
// name order, letter case aside.
QStringList TranslationNames();

// Lines 1 to 1000 of the translation called name, at indexes 1 to 1000 (0
// is empty); lines past the end of the file read as empty. nullopt when the
// file cannot be opened or read.
std::optional<QStringList> ReadTransLines(const QString& name);

// Writes entries 1 to 1000 of lines to the translation called name, each
// ended by CR LF, replacing the file whole. A file that cannot be written
// (read-only, missing folder) is left as it was and false returned. A line
// break inside an entry is written as a blank, so that every later text
// keeps its number.
bool WriteTransLines(const QString& name, const QStringList& lines);

// Writes entries 1 to 1000 of gsTransLines, one per line ended by CR LF, to
// the translation called name (the translation editor's target). A file that
// cannot be written (read-only, missing folder) is left as it was; nothing is
// reported. A line break inside an entry is written as a blank, so that every
// later text keeps its number.
void SaveTransFile(const QString& name);

} // namespace mdlTrans

// Lays a window out right to left when the text table reads right to left;
// its controls follow (labels then align to the right). Every window calls it
// first in its load, before setting its texts.
void ApplyRTL(QWidget* window);

// The application's default direction from gbRTL, for windows and message
// boxes made later; the start routine calls it after loading the table.
void ApplyApplicationDirection();

} // namespace zolt::desktop
