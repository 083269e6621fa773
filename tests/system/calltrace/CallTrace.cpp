/*
 * Renders the service's call output as stable text lines and compares two such traces.
 * showMessage, showField and showRecord turn messages and fixed-width record fields into one-line
 * text. normalise and markLengths hide what changes from run to run: the home path, clock times
 * and recording lengths. sameLine treats marked lengths within a second as equal. difference uses
 * sameLine to build an LCS-based diff and prints it in hunks grouped by "== " section, with three
 * lines of context.
 */
#include "CallTrace.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace zolt::test::calltrace {

QString showMessage(const QString& text) {
    return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral(" | "));
}

// Trailing zero bytes are counted first, then the blanks just before them. For example, "AB  \0\0"
// becomes "AB{sp*2}{0*2}". A backslash and '{' are escaped like non-printable bytes, so a literal
// "\x" or "{sp*" in the data cannot be mistaken for a marker.
QString showField(const QByteArray& bytes) {
    qsizetype end = bytes.size();
    while (end > 0 && bytes[end - 1] == '\0')
        --end;
    qsizetype text = end;
    while (text > 0 && bytes[text - 1] == ' ')
        --text;
    QString out;
    for (qsizetype i = 0; i < text; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c < 0x7f && c != '\\' && c != '{')
            out += QLatin1Char(char(c));
        else
            out += QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
    }
    if (text < end)
        out += QStringLiteral("{sp*%1}").arg(end - text);
    if (end < bytes.size())
        out += QStringLiteral("{0*%1}").arg(bytes.size() - end);
    return out;
}

QString showRecord(const CallRecord& r) {
    const QStringList fields{
        QStringLiteral("emergency=") + showField(r.Emergency.bytes()),
        QStringLiteral("flag=") + showField(r.Flag.bytes()),
        QStringLiteral("type=") + showField(r.CallType.bytes()),
        QStringLiteral("name=") + showField(r.CallerName.bytes()),
        QStringLiteral("number=") + showField(r.CallerNumber.bytes()),
        QStringLiteral("date=") + showField(r.CallDate.bytes()),
        QStringLiteral("time=") + (r.CallTime.text().isEmpty() ? showField(r.CallTime.bytes()) : "<time>"),
        QStringLiteral("length=") + markLengths(showField(r.MsgLength.bytes())),
        QStringLiteral("line=") + showField(r.LineIndex.bytes()),
        QStringLiteral("read=") + showField(r.ReadMark.bytes()),
        QStringLiteral("response=") + showField(r.Response.bytes()),
        QStringLiteral("notes=") + showField(r.Notes.bytes()),
    };
    return fields.join(QStringLiteral(", "));
}

QString normalise(const QString& line, const QString& home) {
    // The backreference makes both separators the same, so "10:15:31 AM" and "10-15-31 AM" match
    // but "10:15-31 AM" does not. The lookbehind keeps a longer digit run from matching in part.
    static const QRegularExpression clock(QStringLiteral("(?<!\\d)\\d{1,2}([:-])\\d\\d\\1\\d\\d [AP]M\\b"));
    QString out = line;
    // The home path is replaced before clock times.
    out.replace(home, QStringLiteral("<home>"));
    out.replace(clock, QStringLiteral("<time>"));
    return out;
}

namespace {

// "h:mm:ss" not already marked, not part of a longer number.
const QRegularExpression& lengthPattern() {
    // The lookbehind for '~' keeps text that is already marked from being marked twice, so
    // markLengths can run again over its own output.
    static const QRegularExpression pattern(
        QStringLiteral("(?<![~\\d:])(\\d{1,2}):(\\d\\d):(\\d\\d)(?![\\d:])"));
    return pattern;
}

const QRegularExpression& markedPattern() {
    static const QRegularExpression pattern(QStringLiteral("~(\\d{1,2}):(\\d\\d):(\\d\\d)"));
    return pattern;
}

int seconds(const QRegularExpressionMatch& m) {
    // For example, "~1:02:03" gives 3600 + 120 + 3 = 3723.
    return m.captured(1).toInt() * 3600 + m.captured(2).toInt() * 60 + m.captured(3).toInt();
}

} // namespace

QString markLengths(const QString& text) {
    QString out = text;
    out.replace(lengthPattern(), QStringLiteral("~\\1:\\2:\\3"));
    return out;
}

bool sameLine(const QString& expected, const QString& actual) {
    if (expected == actual)
        return true;
    // With every marked length replaced by the same token, the rest of the two lines must match
    // exactly before their lengths are compared pair by pair.
    const auto blank = [](QString s) { return s.replace(markedPattern(), QStringLiteral("~length")); };
    if (blank(expected) != blank(actual))
        return false;
    auto e = markedPattern().globalMatch(expected);
    auto a = markedPattern().globalMatch(actual);
    while (e.hasNext() && a.hasNext()) {
        // "~0:00:04" against "~0:00:05" passes, but against "~0:00:06" it fails.
        if (std::abs(seconds(e.next()) - seconds(a.next())) > 1)
            return false;
    }
    return !e.hasNext() && !a.hasNext();
}

QString difference(const QStringList& expected, const QStringList& actual) {
    const qsizetype n = expected.size();
    const qsizetype m = actual.size();
    // Longest common subsequence, from the ends.
    std::vector<std::vector<int>> common(size_t(n + 1), std::vector<int>(size_t(m + 1), 0));
    for (qsizetype i = n - 1; i >= 0; --i) {
        for (qsizetype j = m - 1; j >= 0; --j) {
            // common[i][j] holds the longest common subsequence of expected[i..] and actual[j..],
            // using sameLine as equality. It is filled from the ends so that each cell's
            // neighbours are already known.
            common[i][j] = sameLine(expected[i], actual[j]) ? common[i + 1][j + 1] + 1
                                                            : std::max(common[i + 1][j], common[i][j + 1]);
        }
    }
    struct Step {
        char kind; // ' ', '-', '+'
        QString text;
        QString section;
    };
    std::vector<Step> steps;
    QString section;
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && sameLine(expected[i], actual[j])) {
            // The section is taken only from matched "== " lines. A changed title line leaves the
            // previous section in force.
            if (expected[i].startsWith(QStringLiteral("== ")))
                section = expected[i];
            steps.push_back({' ', actual[j], section});
            ++i;
            ++j;
        } else if (j < m && (i == n || common[i][j + 1] > common[i + 1][j])) {
            steps.push_back({'+', actual[j++], section});
        } else {
            steps.push_back({'-', expected[i++], section});
        }
    }
    constexpr qsizetype kAround = 3;
    QString out;
    QString shownSection;
    qsizetype shownUpTo = -1;
    for (qsizetype k = 0; k < qsizetype(steps.size()); ++k) {
        if (steps[size_t(k)].kind == ' ')
            continue;
        const qsizetype from = std::max(shownUpTo + 1, k - kAround);
        // A new "@@" header is printed when the section changes or when unshown lines separate
        // this change from the last hunk. When the traces agree, no step is a change, so the
        // result is empty.
        if (steps[size_t(k)].section != shownSection || from > shownUpTo + 1) {
            shownSection = steps[size_t(k)].section;
            out += QStringLiteral("@@ in %1\n")
                       .arg(shownSection.isEmpty() ? QStringLiteral("(start)") : shownSection);
        }
        qsizetype to = k;
        // Extend over the changes that follow closely.
        for (qsizetype q = k; q < qsizetype(steps.size()) && q <= to + kAround; ++q) {
            if (steps[size_t(q)].kind != ' ')
                to = q;
        }
        to = std::min(qsizetype(steps.size()) - 1, to + kAround);
        for (qsizetype q = from; q <= to; ++q) {
            const Step& step = steps[size_t(q)];
            out += QString(QLatin1Char(step.kind)) + QLatin1Char(' ') + step.text + QLatin1Char('\n');
            // One line changed into another: where they part.
            if (step.kind == '+' && q > 0 && steps[size_t(q - 1)].kind == '-' &&
                (q < 2 || steps[size_t(q - 2)].kind != '-')) {
                const QString& was = steps[size_t(q - 1)].text;
                qsizetype at = 0;
                while (at < was.size() && at < step.text.size() && was[at] == step.text[at])
                    ++at;
                out += QStringLiteral("? ") + QString(at, QLatin1Char(' ')) + QStringLiteral("^\n");
            }
        }
        shownUpTo = to;
        // The loop's ++k then resumes just past this hunk's trailing context.
        k = to;
    }
    return out;
}

} // namespace zolt::test::calltrace
