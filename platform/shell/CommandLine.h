#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace zolt::shell {

// Splits a configured command line into its words, the way such command lines
// have always been read:
// - blanks (space, tab, line breaks) outside quotes separate words;
// - a double quote opens or closes a quoted stretch, in which blanks belong to
//   the word; quoted and plain stretches that touch form one word, and "" on
//   its own is an empty word; inside quotes, "" stands for one literal quote;
// - backslashes are literal ("C:\Tools\x.exe", "/a\b" stay as written) except
//   right before a double quote: 2n backslashes and a quote give n backslashes
//   and the quote's usual meaning, 2n+1 give n backslashes and a literal quote;
// - a quote left open runs to the end of the line.
// Single quotes, "$", "`", ";" and the like have no meaning: no shell ever
// reads the result.
QStringList splitCommandLine(const QString& commandLine);

// Fills placeholders inside each word on its own, after splitting, so that a
// filled-in text holding blanks or quotes (a caller's name) stays within its
// word and can never add or change arguments.
QStringList fillArguments(const QStringList& words, const std::function<QString(const QString&)>& fill);

} // namespace zolt::shell
