/*
 * Keeps the redial list as a Windows-1252 text file with one number a line. Read creates the file
 * when it is missing and splits it into lines. MoveToFront rewrites the file through
 * records::updateTextFile with the given number first. AsDialled and HasDigit prepare a typed
 * number before it is stored.
 */
#include "desktop/startup/RedialList.h"

#include "common/Cp1252.h"
#include "common/RecordFile.h"
#include "desktop/foundation/DesktopGlobals.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace zolt::desktop::RedialList {

namespace {

// Lines end in CR LF; a list edited by hand may end them in CR or LF alone.
QStringList linesOf(const QByteArray& bytes) {
    // Static, so the pattern is compiled once. CR LF is tried first, so a CR LF pair counts as one
    // break, not two.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = fromCp1252(bytes).split(lineEnd);
    // The last line's end leaves an empty piece behind.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QByteArray textOf(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += toCp1252(line) + "\r\n";
    return bytes;
}

} // namespace

QString FilePath() {
    return globals().gsAppFolder + QStringLiteral("/Data/DialCalls");
}

QString AsDialled(const QString& number) {
    QString out;
    out.reserve(number.size());
    for (const char32_t c : number.toUcs4()) {
        // digitValue is negative for a digit-class character without a value; such characters are
        // kept as typed. Example: Arabic-Indic three becomes "3".
        if (QChar::category(c) == QChar::Number_DecimalDigit && QChar::digitValue(c) >= 0)
            out += QChar(u'0' + QChar::digitValue(c));
        else if (QChar::category(c) == QChar::Punctuation_Dash || c == U'\u2212' || c == U'\uFE63')
            out += QLatin1Char('-');
        else if (QChar::category(c) == QChar::Separator_Space)
            out += QLatin1Char(' ');
        else if (c >= U'\uFF01' && c <= U'\uFF5E')
            out += QChar(char16_t(c - 0xFEE0));
        else
            out += QString::fromUcs4(&c, 1);
    }
    return out;
}

bool HasDigit(const QString& number) {
    return std::any_of(number.begin(), number.end(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

std::optional<QStringList> Read() {
    const QString path = FilePath();
    if (!QFile::exists(path)) {
        QFile created(path);
        // NewOnly fails when another process created the file meanwhile; that file existing is
        // then enough to go on.
        if (!created.open(QIODevice::WriteOnly | QIODevice::NewOnly) && !QFile::exists(path))
            return std::nullopt;
    }
    const std::optional<QByteArray> bytes = records::readTextFile(path);
    if (!bytes)
        return std::nullopt;
    return linesOf(*bytes);
}

bool MoveToFront(const QString& number) {
    return records::updateTextFile(FilePath(), [&number](const QByteArray& old) {
        QStringList lines{number};
        for (const QString& line : linesOf(old)) {
            if (line != number)
                lines << line;
        }
        // With 30 old lines and a new number, the oldest line is dropped. A number already listed
        // only moves up, so nothing is dropped.
        return textOf(lines.mid(0, kMaxNumbers));
    });
}

} // namespace zolt::desktop::RedialList
