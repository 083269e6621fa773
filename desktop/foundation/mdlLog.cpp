/*
 * Lists, shows and deletes the files of the installation's "\Journal\" folder and writes the
 * desktop's own journal lines. Every file name goes through LogFilePath, and the folder through
 * journalFolder; both resolve the folder key under gsAppFolder and refuse a path that staysInside
 * rejects. LogFiles matches a kind's files by KindPattern, parses each name to a day and orders
 * them with SortLogFiles, and FillLogList shows that order. The write entry points check their
 * setting before each line is handed to the journal appender.
 */
#include "desktop/foundation/mdlLog.h"

#include "common/Clock.h"
#include "common/Cp1252.h"
#include "common/FolderKeys.h"
#include "common/JournalAppender.h"
#include "common/JournalFormat.h"
#include "common/RecordFile.h"
#include "common/SettingNames.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "platform/settings/RegistryRoutines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>

#include <algorithm>
#include <numeric>
#include <vector>

namespace zolt::desktop::mdlLog {

namespace {

// A file the purge never deletes.
const QString kKeptName = QStringLiteral("LogDir");

// Gives nullopt when the folder key yields no path or when staysInside rejects the result under
// gsAppFolder.
std::optional<QString> journalFolder() {
    const QString& app = globals().gsAppFolder;
    const auto folder = nativePath(app, journal::kFolderKey);
    if (!folder || !staysInside(app, *folder))
        return std::nullopt;
    return folder;
}

// Lines ended by CR LF (a lone CR or LF ends one too); the end of the last
// line may be missing.
QStringList splitLines(const QByteArray& bytes) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c != '\r' && c != '\n')
            continue;
        lines.append(fromCp1252(bytes.mid(start, i - start)));
        // A CR followed directly by LF is one line end, so "a\r\nb" gives "a" and "b" with no
        // empty line between them.
        if (c == '\r' && i + 1 < bytes.size() && bytes.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    // Bytes after the last line end form one more line; a text that ends with its line end adds no
    // empty line.
    if (start < bytes.size())
        lines.append(fromCp1252(bytes.mid(start)));
    return lines;
}

} // namespace

QString KindPattern(int kind) {
    switch (kind) {
    case kSysJournals:
        return journal::filePattern(journal::Kind::Sys);
    case kCallsJournals:
        return journal::filePattern(journal::Kind::Calls);
    case kWebJournals:
        return journal::filePattern(journal::Kind::WWW);
    // Any other kind, kAllJournals included, matches every ".txt" file.
    default:
        return QStringLiteral("*.txt");
    }
}

std::optional<QString> LogFilePath(const QString& fileName) {
    // Separators, "." and ".." are refused before the folder key is built, so the name cannot
    // point into another folder.
    if (fileName.isEmpty() || fileName == QStringLiteral(".") || fileName == QStringLiteral("..") ||
        fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\')))
        return std::nullopt;
    const QString& app = globals().gsAppFolder;
    const auto path = nativePath(app, journal::kFolderKey + fileName);
    if (!path || !staysInside(app, *path))
        return std::nullopt;
    return path;
}

QStringList LogFiles(int kind) {
    const auto folder = journalFolder();
    if (!folder)
        return {};
    QDir dir(*folder);
    // The list comes back in name order, and the stable sort keeps that order among files of the
    // same day.
    QStringList names = dir.entryList({KindPattern(kind)}, QDir::Files, QDir::Name);
    QList<QDate> dates;
    for (const QString& name : names) {
        const auto id = journal::parseFileName(name);
        // A name that parses to no day gets an invalid QDate, which SortLogFiles places last.
        dates.append(id ? id->day : QDate());
    }
    SortLogFiles(dates, names);
    return names;
}

void FillLogList(QListWidget* list, int kind) {
    if (!list)
        return;
    list->clear();
    list->addItems(LogFiles(kind));
    if (list->count() > 0)
        list->setCurrentRow(0);
}

void SortLogFiles(QList<QDate>& dates, QStringList& names) {
    // When the two lists differ in length, only the first n pairs survive and the extra entries of
    // the longer list are dropped.
    const qsizetype n = std::min(dates.size(), names.size());
    std::vector<qsizetype> order(size_t(n), 0);
    std::iota(order.begin(), order.end(), 0);
    // Valid dates come before invalid ones, and later dates before earlier ones. Two invalid dates
    // compare equal and keep their order. For example, 3 Jan, invalid, 5 Jan becomes 5 Jan, 3 Jan,
    // invalid.
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const QDate& da = dates.at(a);
        const QDate& db = dates.at(b);
        if (da.isValid() != db.isValid())
            return da.isValid();
        return da.isValid() && da > db;
    });
    QList<QDate> sortedDates;
    QStringList sortedNames;
    for (const qsizetype i : order) {
        sortedDates.append(dates.at(i));
        sortedNames.append(names.at(i));
    }
    dates = sortedDates;
    names = sortedNames;
}

void ShowLogFile(QListWidget* list, const QString& fileName) {
    if (!list)
        return;
    list->clear();
    const auto path = LogFilePath(fileName);
    // A refused name or a missing file leaves the list cleared and empty.
    if (!path || !QFileInfo(*path).isFile())
        return;
    // Under the writers' lock, so a line being appended is read whole or not at all.
    const auto bytes = records::readTextFile(*path);
    if (bytes)
        list->addItems(splitLines(*bytes));
}

bool DeleteLogFile(const QString& fileName) {
    const auto path = LogFilePath(fileName);
    if (!path || !QFileInfo(*path).isFile())
        return false;
    return QFile::remove(*path);
}

void DeleteOldLogs(int monthsBack) {
    // Zero or a positive count returns at once, so nothing is deleted.
    if (monthsBack >= 0)
        return;
    const auto folder = journalFolder();
    if (!folder)
        return;
    // Example: with -1 on 15 March the cutoff is 15 February 00:00. A file last written on 14
    // February is deleted, while one written at 09:00 on 15 February stays.
    const QDateTime cutoff(now().date().addMonths(monthsBack), QTime(0, 0));
    const QFileInfoList files = QDir(*folder).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& file : files) {
        // "LogDir" is skipped by an exact, case-sensitive name match.
        if (file.fileName() == kKeptName || !file.isFile())
            continue;
        if (file.lastModified() <= cutoff)
            QFile::remove(file.filePath());
    }
}

void WriteSysLog(const QString& text, long code, const QString& source) {
    // The setting is read on every call, so switching the option affects the next line.
    if (!appSettings(settings::TabLog::key).flag(settings::TabLog::chkLogSys))
        return;
    // A new appender is built on the installation folder for each line.
    journal::Appender(globals().gsAppFolder).writeSys(text, code, source);
}

void WriteCallsLog(const QString& text) {
    if (!appSettings(settings::TabLog::key).flag(settings::TabLog::chkLogCalls))
        return;
    journal::Appender(globals().gsAppFolder).writeText(journal::Kind::Calls, text);
}

} // namespace zolt::desktop::mdlLog
