#include "web/JournalPage.h"

#include "common/Cp1252.h"
#include "common/FolderKeys.h"
#include "common/JournalFormat.h"
#include "web/PageFrame.h"

#include <QDir>
#include <QFile>

namespace zolt::web {

namespace {

const QString kEnd = QStringLiteral("\r\n");

QString journalFolder(const QString& appFolder) {
    return nativePath(appFolder, journal::kFolderKey).value_or(QString());
}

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
    if (!a.isValid())
        return b.isValid();
    return b.isValid() && a < b;
}

} // namespace

void SortArr(QList<QDate>& dates, QStringList& sArr, qsizetype nums) {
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
            dates.append(id ? id->day : QDate());
        }
    }
    SortArr(dates, names, names.size());

    QString out = QStringLiteral("<select name=\"dt\">") + kEnd;
    for (const QString& name : names) {
        const bool selected = name.compare(sCurLogFile, Qt::CaseInsensitive) == 0;
        out += (selected ? QStringLiteral("<option selected>") : QStringLiteral("<option>")) +
               escapeHtml(name) + QStringLiteral("</option>") + kEnd;
    }
    out += QStringLiteral("</select>") + kEnd;
    return out;
}

QString GetLogFile(const QString& appFolder, const QString& sFileName) {
    static const QString refused = QStringLiteral("\\/:*?");
    if (sFileName.isEmpty() || sFileName == QStringLiteral(".") || sFileName == QStringLiteral(".."))
        return {};
    for (const QChar c : sFileName) {
        if (refused.contains(c) || c.isNull())
            return {};
    }
    const QString folder = journalFolder(appFolder);
    if (folder.isEmpty())
        return {};
    const auto path = findFileNoCase(folder, sFileName);
    if (!path || !staysInside(folder, *path))
        return {};
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString out;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        out += fromCp1252(line) + kEnd;
    }
    return out;
}

QString Journal(const QString& appFolder, const QString& sDayViewFile) {
    QString out = Links() + kEnd + QStringLiteral("<center>") + kEnd;
    out +=
        QStringLiteral("<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" style=\"border-collapse: "
                       "collapse\" bordercolor=\"#111111\" width=\"600\" height=\"60\" bgcolor=\"#3366FF\" "
                       "id=\"AutoNumber3\"><tr><td width=\"100%\"><font face=\"Arial\" size=\"2\"><b>"
                       "<font color=\"#FFFFFF\" size=\"4\">&nbsp;Journal -</font> <font color=\"#FFFFFF\" "
                       "size=\"2\">") +
        escapeHtml(nowText()) + QStringLiteral("</font></b></font></td></tr></table>") + kEnd;
    out += QStringLiteral("<center><table border=\"0\" cellspacing=\"0\" style=\"border-collapse: collapse\" "
                          "width=\"600\"><tr><td valign=\"top\" align=\"center\" width=\"100%\">"
                          "<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" style=\"border-collapse: "
                          "collapse\" bordercolor=\"#111111\" width=\"100%\" id=\"AutoNumber2\">") +
           kEnd;
    out += QStringLiteral(
               "<tr style=\"font-size:10pt\"><form method=\"get\"><td valign=\"top\" width=\"31%\">") +
           kEnd + MakeLogList(appFolder, QStringLiteral("All"), sDayViewFile) +
           QStringLiteral("<input type=\"submit\" value=\"View\"></td></form></tr>") + kEnd;
    const QString text = sDayViewFile.isEmpty() ? QString() : GetLogFile(appFolder, sDayViewFile);
    out +=
        QStringLiteral("<tr style=\"font-size:10pt\"><td valign=\"top\" width=\"69%\"><textarea rows=\"27\" "
                       "cols=\"72\">") +
        escapeHtml(text) + QStringLiteral("</textarea></td></tr></table>") + kEnd;
    for (int i = 0; i < 3; ++i)
        out += QStringLiteral("<p align=\"center\">&nbsp;</p>") + kEnd;
    out += QStringLiteral("<p align=\"center\">&nbsp;</td>") + kEnd;
    out += QStringLiteral("</tr>") + kEnd + QStringLiteral("</table>") + kEnd + QStringLiteral("</center>") +
           kEnd + QStringLiteral("</center>") + kEnd;
    return out;
}

} // namespace zolt::web
