/*
 * Builds the journal's file names, reads them back, and formats its lines. A file name is the
 * day's file-name date from DateTimeToFileName followed by the kind's suffix, and parseFileName
 * reverses that. A line is a time, " : ", the fields with control characters blanked, then CR LF,
 * encoded by toCp1252. The QTime overloads format the time once through lineTime and hand it to
 * the QByteArray overloads.
 */
#include "common/JournalFormat.h"

#include "common/Cp1252.h"
#include "common/DateFormats.h"
#include "common/FolderKeys.h"

#include <algorithm>

namespace zolt::journal {

namespace {

// Texts reach the journal from the network (caller names, web requests): a
// line break or other control character inside one would forge lines, so
// each becomes a blank.
QString oneLine(const QString& text) {
    // Control means below 0x20, which covers CR, LF and tab, or DEL (0x7F).
    const auto control = [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; };
    // The common case, with nothing to blank, returns the text as given and makes no copy.
    if (std::none_of(text.cbegin(), text.cend(), control))
        return text;
    QString out = text;
    for (QChar& c : out) {
        if (control(c))
            c = QLatin1Char(' ');
    }
    return out;
}

} // namespace

QString fileSuffix(Kind kind) {
    switch (kind) {
    case Kind::Sys:
        return QStringLiteral("_Sys.txt");
    case Kind::Calls:
        return QStringLiteral("_Calls.txt");
    case Kind::WWW:
        return QStringLiteral("_WWW.txt");
    }
    // Reached only for a value outside the three enumerators; the result is then an empty string.
    return {};
}

QString filePattern(Kind kind) {
    return QLatin1Char('*') + fileSuffix(kind);
}

QString fileName(Kind kind, const QDate& day) {
    return DateTimeToFileName(shortDate(day), QString(), true) + fileSuffix(kind);
}

std::optional<QString> filePath(const QString& appFolder, Kind kind, const QDate& day) {
    // An invalid day gives no path at all, never a name built from an empty date.
    if (!day.isValid())
        return std::nullopt;
    return nativePath(appFolder, kFolderKey + fileName(kind, day));
}

std::optional<FileId> parseFileName(const QString& name) {
    for (const Kind kind : {Kind::Sys, Kind::Calls, Kind::WWW}) {
        const QString suffix = fileSuffix(kind);
        // The first suffix that matches decides, so a good suffix with a bad date returns nullopt
        // without trying the other kinds.
        if (!name.endsWith(suffix))
            continue;
        QString date = name.left(name.size() - suffix.size());
        // Turns the name's dashes back into slashes for parseShortDate, for example "6-4-2005"
        // into "6/4/2005".
        date.replace(QLatin1Char('-'), QLatin1Char('/'));
        // A date part containing a blank is refused even when parseShortDate accepts it.
        if (const auto day = parseShortDate(date); day && !date.contains(QLatin1Char(' ')))
            return FileId{*day, kind};
        return std::nullopt;
    }
    return std::nullopt;
}

QByteArray sysLine(const QTime& time, const QString& text, long code, const QString& source) {
    return sysLine(lineTime(time), text, code, source);
}

QByteArray textLine(const QTime& time, const QString& text) {
    return textLine(lineTime(time), text);
}

QByteArray lineTime(const QTime& time) {
    return systemTime(time).toLatin1();
}

QByteArray sysLine(const QByteArray& time, const QString& text, long code, const QString& source) {
    QByteArray line;
    // Only a size hint: 32 bytes covers the separators, the parentheses, a long's digits and CR
    // LF.
    line.reserve(time.size() + source.size() + text.size() + 32);
    line.append(time).append(" : ").append(toCp1252(oneLine(source))).append("->");
    line.append(toCp1252(oneLine(text))).append('(').append(QByteArray::number(qlonglong(code)));
    return line.append(")\r\n");
}

QByteArray textLine(const QByteArray& time, const QString& text) {
    QByteArray line;
    line.reserve(time.size() + text.size() + 8);
    line.append(time).append(" : ").append(toCp1252(oneLine(text)));
    return line.append("\r\n");
}

} // namespace zolt::journal
