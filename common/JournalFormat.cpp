#include "common/JournalFormat.h"

#include "common/Cp1252.h"
#include "common/DateFormats.h"
#include "common/FolderKeys.h"

namespace zolt::journal {

namespace {

// Texts reach the journal from the network (caller names, web requests): a
// line break or other control character inside one would forge lines, so
// each becomes a blank.
QString oneLine(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    }
    return out;
}

QByteArray finish(const QString& line) {
    return toCp1252(line) + QByteArrayLiteral("\r\n");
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
    return {};
}

QString filePattern(Kind kind) {
    return QLatin1Char('*') + fileSuffix(kind);
}

QString fileName(Kind kind, const QDate& day) {
    return DateTimeToFileName(shortDate(day), QString(), true) + fileSuffix(kind);
}

std::optional<QString> filePath(const QString& appFolder, Kind kind, const QDate& day) {
    if (!day.isValid())
        return std::nullopt;
    return nativePath(appFolder, kFolderKey + fileName(kind, day));
}

std::optional<FileId> parseFileName(const QString& name) {
    for (const Kind kind : {Kind::Sys, Kind::Calls, Kind::WWW}) {
        const QString suffix = fileSuffix(kind);
        if (!name.endsWith(suffix))
            continue;
        QString date = name.left(name.size() - suffix.size());
        date.replace(QLatin1Char('-'), QLatin1Char('/'));
        if (const auto day = parseShortDate(date); day && !date.contains(QLatin1Char(' ')))
            return FileId{*day, kind};
        return std::nullopt;
    }
    return std::nullopt;
}

QByteArray sysLine(const QTime& time, const QString& text, long code, const QString& source) {
    return finish(systemTime(time) + QStringLiteral(" : ") + oneLine(source) + QStringLiteral("->") +
                  oneLine(text) + QLatin1Char('(') + QString::number(code) + QLatin1Char(')'));
}

QByteArray textLine(const QTime& time, const QString& text) {
    return finish(systemTime(time) + QStringLiteral(" : ") + oneLine(text));
}

} // namespace zolt::journal
