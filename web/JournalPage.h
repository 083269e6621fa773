#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zolt::web {

// The journal page: the journal files of "\Journal\" newest first, a "View"
// button and the chosen file's text.

// A journal file is shown a part at a time: the lines that begin within a
// window of kJournalPartBytes, by default the newest. The page links to the
// parts before and after it and to the whole file.
inline constexpr qint64 kJournalPartBytes = 256 * 1024;

// Which window: the newest, the one from an offset on, or the one that ends
// at an offset.
struct JournalPlace {
    enum class Kind { Newest, From, Before };
    Kind kind = Kind::Newest;
    qint64 offset = 0;
    bool operator==(const JournalPlace&) const = default;
};

// The page body; sDayViewFile is the file to show, empty for none; place is
// the part of it to show; nowHtml is the time in the title bar.
QString Journal(const QString& appFolder, const QString& sDayViewFile, const JournalPlace& place,
                const QString& nowHtml);

// The journal folder's native path, empty when it cannot be named.
QString journalFolder(const QString& appFolder);

// The file of the journal folder a name shows: a plain name (no "\" or "/",
// ":", "*" or "?", not "." or ".."), matched without regard to case.
std::optional<QString> journalFilePath(const QString& appFolder, const QString& sFileName);

// A select element named "dt" with one option per listed file, newest first;
// the option equal to sCurLogFile without regard to case is selected.
// WhatToShow: "All", "System", "Calls", anything else lists every file.
QString MakeLogList(const QString& appFolder, const QString& WhatToShow, const QString& sCurLogFile);

// One part of a journal file: its lines, each followed by CR LF, and where
// they lie in the file.
struct LogPart {
    QString text;
    qint64 from = 0; // offset of the first line shown
    qint64 to = 0;   // offset just after the last line shown
    qint64 size = 0; // of the whole file
};

// The part of a plain-named file of the journal folder at place; empty for
// any other name or a file that cannot be read. The last line may run past
// the window by a little; a line longer than that is cut.
LogPart GetLogFile(const QString& appFolder, const QString& sFileName, const JournalPlace& place);

// The exchange sort of the list: newest day first, names moved along. A
// name that does not begin with a day has an invalid date, older than any day.
void SortArr(QList<QDate>& dates, QStringList& sArr, qsizetype nums);

} // namespace zolt::web
