#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace zolt::web {

// The journal page: the journal files of "\Journal\" newest first, a "View"
// button and the chosen file's text.

// The page body; sDayViewFile is the file to show, empty for none.
QString Journal(const QString& appFolder, const QString& sDayViewFile);

// A select element named "dt" with one option per listed file, newest first;
// the option equal to sCurLogFile without regard to case is selected.
// WhatToShow: "All", "System", "Calls", anything else lists every file.
QString MakeLogList(const QString& appFolder, const QString& WhatToShow, const QString& sCurLogFile);

// The lines of a plain-named file of the journal folder, each followed by
// CR LF; empty for any other name or a file that cannot be read.
QString GetLogFile(const QString& appFolder, const QString& sFileName);

// The exchange sort of the list: newest day first, names moved along. A
// name that does not begin with a day has an invalid date, older than any day.
void SortArr(QList<QDate>& dates, QStringList& sArr, qsizetype nums);

} // namespace zolt::web
