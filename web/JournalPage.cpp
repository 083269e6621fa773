/*
 * Builds the journal page: a drop-down of the journal files, newest day first, and a window of one
 * file's text with links to the rest of it. journalFilePath vets the requested name, GetLogFile
 * reads a window around a JournalPlace and trims it to whole lines, and Journal frames both in the
 * page's HTML. Bytes are converted with fromCp1252 and every line is ended with CR LF.
 */
#include "web/JournalPage.h"

#include "common/Cp1252.h"
#include "common/FolderKeys.h"
#include "common/JournalFormat.h"
#include "web/PageFrame.h"

#include <QDir>
#include <QFile>
#include <QUrl>

namespace zolt::web {

namespace {

const QString kEnd = QStringLiteral("\r\n");
// How far past a part's end its last line may run before it is cut.
constexpr qint64 kLineSlack = 16 * 1024;

// Only "All", "System" and "Calls" have patterns of their own; any other value lists every file.
QString patternFor(const QString& whatToShow) {
    if (whatToShow == QStringLiteral("All"))
        return QStringLiteral("*.txt");
    if (whatToShow == QStringLiteral("System"))
        return journal::filePattern(journal::Kind::Sys);
    if (whatToShow == QStringLiteral("Calls"))
        return journal::filePattern(journal::Kind::Calls);
    return QStringLiteral("*");
}

// An invalid date sorts before every real day.
bool earlier(const QDate& a, const QDate& b) {
    // Two invalid dates count as equal: neither is earlier.
    if (!a.isValid())
        return b.isValid();
    return b.isValid() && a < b;
}

QString partLink(const QString& name, const QString& query, const QString& text) {
    // The file name is percent-encoded for the query, then the whole href goes through escapeHtml.
    return QStringLiteral("<a href=\"") +
           escapeHtml(QStringLiteral("Journal?dt=") + QString::fromLatin1(QUrl::toPercentEncoding(name)) +
                      query) +
           QStringLiteral("\">") + text + QStringLiteral("</a>");
}

// Where the part shown lies in its file, and the ways to the rest of it.
QString partLinks(const QString& name, const LogPart& part) {
    QStringList links;
    // Earlier leads to the bytes before the window's start, Later to those from its end with
    // Newest beside it; the whole file is always offered.
    if (part.from > 0)
        links << partLink(name, QStringLiteral("&before=") + QString::number(part.from),
                          QStringLiteral("Earlier"));
    if (part.to < part.size) {
        links << partLink(name, QStringLiteral("&at=") + QString::number(part.to), QStringLiteral("Later"));
        links << partLink(name, QString(), QStringLiteral("Newest"));
    }
    links << partLink(name, QStringLiteral("&whole=1"), QStringLiteral("Whole file"));
    return QStringLiteral("<p align=\"center\"><font face=\"Arial\" size=\"2\">Bytes %1 to %2 of %3: ")
               .arg(part.from)
               .arg(part.to)
               .arg(part.size) +
           links.join(QStringLiteral(" - ")) + QStringLiteral("</font></p>");
}

} // namespace

// Every pass compares the whole range and swaps when dates[j] is earlier than dates[i], which
// leaves the list newest first in quadratic time, names moving with their dates. Example: days 1,
// 2 become 2, 1, since at i = 1 day 1 at j = 0 is earlier.
void SortArr(QList<QDate>& dates, QStringList& sArr, qsizetype nums) {
    // Cut to the shorter list so no index runs past an end.
    nums = std::min({nums, dates.size(), sArr.size()});
    for (qsizetype i = 0; i < nums; ++i) {
        for (qsizetype j = 0; j < nums; ++j) {
            if (earlier(dates[j], dates[i])) {
                std::swap(dates[i], dates[j]);
                sArr.swapItemsAt(i, j);
            }
        }
    }
}

QString MakeLogList(const QString& appFolder, const QString& WhatToShow, const QString& sCurLogFile) {
    QStringList names;
    QList<QDate> dates;
    const QString folder = journalFolder(appFolder);
    if (!folder.isEmpty()) {
        // Name order stands in for the listing order of the original file system.
        const QStringList files = QDir(folder).entryList({patternFor(WhatToShow)}, QDir::Files, QDir::Name);
        for (const QString& name : files) {
            names.append(name);
            const auto id = journal::parseFileName(name);
            // A name parseFileName cannot read gets an invalid date, which sorts it after every
            // dated file.
            dates.append(id ? id->day : QDate());
        }
    }
    SortArr(dates, names, names.size());

    QString out = QStringLiteral("<select name=\"dt\">") + kEnd;
    for (const QString& name : names) {
        // The current file is selected without regard to case.
        const bool selected = name.compare(sCurLogFile, Qt::CaseInsensitive) == 0;
        out += (selected ? QStringLiteral("<option selected>") : QStringLiteral("<option>")) +
               escapeHtml(name) + QStringLiteral("</option>") + kEnd;
    }
    out += QStringLiteral("</select>") + kEnd;
    return out;
}

QString journalFolder(const QString& appFolder) {
    return nativePath(appFolder, journal::kFolderKey).value_or(QString());
}

std::optional<QString> journalFilePath(const QString& appFolder, const QString& sFileName) {
    static const QString refused = QStringLiteral("\\/:*?");
    // Empty, dot and double-dot names are refused, as is any name holding a backslash, slash,
    // colon, asterisk, question mark or null character, so only a plain file name gets through.
    if (sFileName.isEmpty() || sFileName == QStringLiteral(".") || sFileName == QStringLiteral(".."))
        return std::nullopt;
    for (const QChar c : sFileName) {
        if (refused.contains(c) || c.isNull())
            return std::nullopt;
    }
    const QString folder = journalFolder(appFolder);
    if (folder.isEmpty())
        return std::nullopt;
    const auto path = findFileNoCase(folder, sFileName);
    // The file must be found in the journal folder and pass staysInside for that folder.
    if (!path || !staysInside(folder, *path))
        return std::nullopt;
    return path;
}

LogPart GetLogFile(const QString& appFolder, const QString& sFileName, const JournalPlace& place) {
    LogPart part;
    const auto path = journalFilePath(appFolder, sFileName);
    if (!path)
        return part;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly) || file.isSequential())
        return part;
    const qint64 size = file.size();
    qint64 start = 0;
    qint64 end = 0;
    // The window is kJournalPartBytes long: ending at the file's end for Newest, starting at the
    // offset for From, ending at it for Before.
    switch (place.kind) {
    case JournalPlace::Kind::Newest:
        end = size;
        start = end - kJournalPartBytes;
        break;
    case JournalPlace::Kind::From:
        start = place.offset;
        end = start + kJournalPartBytes;
        break;
    case JournalPlace::Kind::Before:
        end = place.offset;
        start = end - kJournalPartBytes;
        break;
    }
    // Clamping keeps the window inside the file. Example: Newest on a 3000-byte file shorter than
    // a part gives start 0 and end 3000, the whole file with no links.
    start = std::clamp<qint64>(start, 0, size);
    end = std::clamp<qint64>(end, start, size);
    // One byte before the start tells whether it is a line's first.
    const qint64 base = std::max<qint64>(0, start - 1);
    // Up to kLineSlack bytes past the window's end are read so its last line can be finished.
    const qint64 limit = std::min(size, end + kLineSlack);
    if (!file.seek(base))
        return part;
    const QByteArray bytes = file.read(limit - base);
    // A short read returns the empty part.
    if (bytes.size() != limit - base)
        return part;

    // The lines that begin in [start, end).
    qsizetype first = 0;
    // Reading from start − 1 means a newline at that byte makes first 1, keeping a line that
    // begins exactly at start; otherwise the partial line is skipped.
    if (start > 0) {
        const qsizetype newline = bytes.indexOf('\n');
        first = newline < 0 ? bytes.size() : newline + 1;
    }
    // With no newline inside the window, first lands at its end and the part shows nothing.
    first = std::min<qsizetype>(first, end - base);
    qsizetype last = bytes.size();
    if (end < size) {
        // The last line that begins in the window runs on to its end.
        last = first;
        if (first < end - base) {
            // The search starts at the window's last byte, so the line holding it runs to its
            // newline; with none within the slack, the text stops where the read stopped.
            const qsizetype newline = bytes.indexOf('\n', end - 1 - base);
            last = newline >= 0 ? newline + 1 : bytes.size();
        }
    }
    part.size = size;
    part.from = base + first;
    // from and to are file offsets of the text shown, which the Earlier and Later links carry.
    part.to = base + std::max(first, last);

    QString& out = part.text;
    out.reserve(last - first + (last - first) / 16);
    qsizetype lineStart = first;
    while (lineStart < last) {
        qsizetype lineEnd = bytes.indexOf('\n', lineStart);
        // A line running past last is cut there.
        if (lineEnd < 0 || lineEnd > last)
            lineEnd = last;
        qsizetype textEnd = lineEnd;
        // Trailing CR and LF are stripped so each line gets exactly one CR LF.
        while (textEnd > lineStart && (bytes[textEnd - 1] == '\r' || bytes[textEnd - 1] == '\n'))
            --textEnd;
        out += fromCp1252(bytes.mid(lineStart, textEnd - lineStart));
        out += kEnd;
        lineStart = lineEnd + 1;
    }
    return part;
}

QString Journal(const QString& appFolder, const QString& sDayViewFile, const JournalPlace& place,
                const QString& nowHtml) {
    QString out = Links() + kEnd + QStringLiteral("<center>") + kEnd;
    out +=
        QStringLiteral("<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" style=\"border-collapse: "
                       "collapse\" bordercolor=\"#111111\" width=\"600\" height=\"60\" bgcolor=\"#3366FF\" "
                       "id=\"AutoNumber3\"><tr><td width=\"100%\"><font face=\"Arial\" size=\"2\"><b>"
                       "<font color=\"#FFFFFF\" size=\"4\">&nbsp;Journal -</font> <font color=\"#FFFFFF\" "
                       "size=\"2\">") +
        nowHtml + QStringLiteral("</font></b></font></td></tr></table>") + kEnd;
    out += QStringLiteral("<center><table border=\"0\" cellspacing=\"0\" style=\"border-collapse: collapse\" "
                          "width=\"600\"><tr><td valign=\"top\" align=\"center\" width=\"100%\">"
                          "<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" style=\"border-collapse: "
                          "collapse\" bordercolor=\"#111111\" width=\"100%\" id=\"AutoNumber2\">") +
           kEnd;
    out += QStringLiteral(
               "<tr style=\"font-size:10pt\"><form method=\"get\"><td valign=\"top\" width=\"31%\">") +
           kEnd + MakeLogList(appFolder, QStringLiteral("All"), sDayViewFile) +
           QStringLiteral("<input type=\"submit\" value=\"View\"></td></form></tr>") + kEnd;
    // With no file chosen the text box stays empty.
    const LogPart part = sDayViewFile.isEmpty() ? LogPart() : GetLogFile(appFolder, sDayViewFile, place);
    out +=
        QStringLiteral("<tr style=\"font-size:10pt\"><td valign=\"top\" width=\"69%\"><textarea rows=\"27\" "
                       "cols=\"72\">") +
        escapeHtml(part.text) + QStringLiteral("</textarea></td></tr></table>") + kEnd;
    // The links appear only when some of the file lies outside the window.
    const bool partial = part.from > 0 || part.to < part.size;
    out +=
        (partial ? partLinks(sDayViewFile, part) : QStringLiteral("<p align=\"center\">&nbsp;</p>")) + kEnd;
    for (int i = 0; i < 2; ++i)
        out += QStringLiteral("<p align=\"center\">&nbsp;</p>") + kEnd;
    out += QStringLiteral("<p align=\"center\">&nbsp;</td>") + kEnd;
    out += QStringLiteral("</tr>") + kEnd + QStringLiteral("</table>") + kEnd + QStringLiteral("</center>") +
           kEnd + QStringLiteral("</center>") + kEnd;
    return out;
}

} // namespace zolt::web
