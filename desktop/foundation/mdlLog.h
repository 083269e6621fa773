#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QListWidget;

namespace zolt::desktop {

// The journal files of "\Journal\" as the desktop reads them (the journal
// viewer's routines), and the desktop's own journal entry points.
namespace mdlLog {

// Journal kinds, in the order of the viewer's kind list.
inline constexpr int kAllJournals = 0;
inline constexpr int kSysJournals = 1;
inline constexpr int kCallsJournals = 2;
inline constexpr int kWebJournals = 3;

// The file pattern of a kind: "*.txt", "*_Sys.txt", "*_Calls.txt",
// "*_WWW.txt"; matched without regard to case.
QString KindPattern(int kind);

// The native path of a file of "\Journal\"; nullopt for a name that is not
// one plain file name there.
std::optional<QString> LogFilePath(const QString& fileName);

// The file names of a kind, newest day first (the day the name stands for);
// names that stand for no day come after every dated one. Files of one day,
// and the undated ones, keep name order.
QStringList LogFiles(int kind);
// Fills list with LogFiles(kind) and selects the first entry when there is one.
void FillLogList(QListWidget* list, int kind);
// Sorts both lists together, newest date first, stably; an invalid date
// (a name that stands for no day) sorts last.
void SortLogFiles(QList<QDate>& dates, QStringList& names);
// Fills list with the lines of that journal file, as it is now; a file that
// cannot be read leaves the list empty.
void ShowLogFile(QListWidget* list, const QString& fileName);
// Deletes that file of "\Journal\"; false when it is still there.
bool DeleteLogFile(const QString& fileName);
// Deletes every ordinary file of "\Journal\" but "LogDir" last written at or
// before today, at 00:00 by the clock, moved back -monthsBack calendar months
// (a day past the end of the shorter month becomes its last day). Only
// negative monthsBack delete; folders are never touched.
void DeleteOldLogs(int monthsBack);

// The desktop's journal entry points: one line to today's system or calls
// journal, in the service's form and through its writer, while the journal
// settings chkLogSys and chkLogCalls (read at each call) are on.
void WriteSysLog(const QString& text, long code = 0, const QString& source = QString());
void WriteCallsLog(const QString& text);

} // namespace mdlLog

} // namespace zolt::desktop
