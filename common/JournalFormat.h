#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>

#include <optional>

namespace zolt::journal {

// The service's three journals: one file per kind and day in "\Journal\",
// lines of Windows-1252 text ended by CR LF, appended and never rewritten.
enum class Kind { Sys, Calls, WWW };

inline const QString kFolderKey = QStringLiteral("\\Journal\\");

// "_Sys.txt", "_Calls.txt", "_WWW.txt".
QString fileSuffix(Kind kind);
// The pattern a reader lists one kind with, "*_Sys.txt" and so on.
QString filePattern(Kind kind);
// The day's short date with "/" turned into "-", then the kind's ending:
// "6-4-2005_Sys.txt".
QString fileName(Kind kind, const QDate& day);
// The file's native path below appFolder.
std::optional<QString> filePath(const QString& appFolder, Kind kind, const QDate& day);
// The day and kind a journal file name stands for; nullopt for other names.
struct FileId {
    QDate day;
    Kind kind;
};
std::optional<FileId> parseFileName(const QString& name);

// One system-journal line: time, " : ", source, "->", text, "(", code, ")",
// CR LF. The source may be empty.
QByteArray sysLine(const QTime& time, const QString& text, long code, const QString& source);
// One calls- or web-journal line: time, " : ", text, CR LF.
QByteArray textLine(const QTime& time, const QString& text);

// The time as a line begins with it, "10:15:30 PM", and the lines above from
// a time already in that form.
QByteArray lineTime(const QTime& time);
QByteArray sysLine(const QByteArray& time, const QString& text, long code, const QString& source);
QByteArray textLine(const QByteArray& time, const QString& text);

} // namespace zolt::journal
