#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace zolt::desktop::RedialList {

// The longest the redial list grows.
inline constexpr int kMaxNumbers = 30;

// The redial list "/Data/DialCalls" of the installation folder: one number a
// line (CR LF), newest first, Windows-1252.
QString FilePath();

// Every line of the list, in file order; a missing list is created empty
// first. nullopt when the list cannot be read (or a missing one made).
std::optional<QStringList> Read();

// The number as it is dialled and kept, in characters the list's
// single-byte text holds: the decimal digits of every script (Arabic-Indic,
// Devanagari, fullwidth, ...) as the digits 0 to 9, every dash and minus
// sign as "-", every blank as " " and the fullwidth forms of the other
// keyboard signs (＋ ＊ ＃ （ ）) as those signs; everything else as typed.
QString AsDialled(const QString& number);
// The number holds a digit 0 to 9 to dial.
bool HasDigit(const QString& number);

// Puts number first, drops its other copies and keeps the first 30 lines,
// rewriting the file in one step. False, and the file as it was, when it
// cannot be read or written.
bool MoveToFront(const QString& number);

} // namespace zolt::desktop::RedialList
