/*
 * Formats and parses the fixed month/day/year and 12-hour texts the programs store, whatever the
 * locale, and reshapes those texts into file-name parts. Formatting returns "" for invalid input
 * and for years below 1. Parsing returns nullopt for text that does not match the form or that
 * names no real date or time.
 */
#include "common/DateFormats.h"

#include <QRegularExpression>

#include <array>

namespace zolt {

namespace {

const std::array<const char*, 7> kDayNames = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                              "Friday", "Saturday", "Sunday"};
const std::array<const char*, 12> kMonthNames = {"January",   "February", "March",    "April",
                                                 "May",       "June",     "July",     "August",
                                                 "September", "October",  "November", "December"};

QString year4(int year) {
    // The year is zero-padded to four digits, so year 7 gives "0007", which parseShortDate's
    // four-digit year can still read back.
    return QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
}

} // namespace

QString shortDate(const QDate& date) {
    if (!date.isValid() || date.year() < 1)
        return {};
    return QStringLiteral("%1/%2/%3").arg(date.month()).arg(date.day()).arg(year4(date.year()));
}

QString systemTime(const QTime& time) {
    if (!time.isValid())
        return {};
    // Hour 0 shows as 12 AM, hour 12 as 12 PM, and hour 13 as 1 PM.
    const int h12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return QStringLiteral("%1:%2:%3 %4")
        .arg(h12)
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.second(), 2, 10, QLatin1Char('0'))
        .arg(time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QString longDate(const QDate& date) {
    if (!date.isValid() || date.year() < 1)
        return {};
    return QStringLiteral("%1, %2 %3, %4")
        .arg(QLatin1String(kDayNames[date.dayOfWeek() - 1]), QLatin1String(kMonthNames[date.month() - 1]))
        .arg(date.day())
        .arg(year4(date.year()));
}

QString mediumTime(const QTime& time) {
    if (!time.isValid())
        return {};
    const int h12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(h12, 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

std::optional<QDate> parseShortDate(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^ *([0-9]{1,2})/([0-9]{1,2})/([0-9]{4}) *$"));
    const auto m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // QDate rejects a day the month lacks, so "2/30/2026" matches the pattern but yields nullopt.
    const QDate date(m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
    if (!date.isValid() || date.year() < 1)
        return std::nullopt;
    return date;
}

std::optional<QTime> parseSystemTime(const QString& text) {
    static const QRegularExpression form(
        QStringLiteral("^ *([0-9]{1,2}):([0-9]{1,2})(?::([0-9]{1,2}))? *([AaPp][Mm])? *$"));
    const auto m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    int hour = m.captured(1).toInt();
    const int minute = m.captured(2).toInt();
    const int second = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    const QString ap = m.captured(4).toUpper();
    if (!ap.isEmpty()) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        // hour % 12 turns 12 into 0 before PM adds 12: "12:05 AM" is 0:05, "12:05 PM" is 12:05,
        // and "3:00 PM" is 15:00.
        hour = hour % 12 + (ap == QStringLiteral("PM") ? 12 : 0);
    }
    // Without AM/PM the hour is read as 24-hour, and this check rejects hours of 24 or more and
    // minutes or seconds of 60 or more.
    if (!QTime::isValid(hour, minute, second))
        return std::nullopt;
    return QTime(hour, minute, second);
}

QString DateTimeToFileName(const QString& dateText, const QString& timeText, bool dashes) {
    QString out;
    // The + 1 leaves room for the "_" that joins the two parts.
    out.reserve(dateText.size() + timeText.size() + 1);
    for (const QChar c : dateText) {
        if (c != QLatin1Char('/'))
            out.append(c);
        else if (dashes)
            out.append(QLatin1Char('-'));
    }
    if (timeText.isEmpty())
        return out;
    if (dashes)
        out.append(QLatin1Char('_'));
    for (const QChar c : timeText) {
        // Without dashes, ("12/13/2026", "10:15:30 PM", false) gives "12132026101530 PM"; only ":"
        // is touched, so the blank before PM stays.
        if (c != QLatin1Char(':'))
            out.append(c);
        else if (dashes)
            out.append(QLatin1Char('-'));
    }
    return out;
}

} // namespace zolt
