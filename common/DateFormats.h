#pragma once

#include <QDate>
#include <QString>
#include <QTime>

#include <optional>

namespace zolt {

// The date and time texts every program writes into records, lists and
// journals. They are fixed, whatever the machine's locale: the short date is
// M/d/yyyy ("12/13/2026") and the time h:mm:ss AP ("10:15:30 PM").

// "" for an invalid date or time.
QString shortDate(const QDate& date);
QString systemTime(const QTime& time);
// "Sunday, December 13, 2026".
QString longDate(const QDate& date);
// Hours and minutes on the 12-hour clock, two-digit hours: "03:45 PM".
QString mediumTime(const QTime& time);

// Reads what shortDate writes: month and day of one or two digits, a year of
// four; blanks around the text are ignored.
std::optional<QDate> parseShortDate(const QString& text);
// Reads what systemTime writes, and also "h:mm" without seconds and the 24-hour
// form without AM/PM; AM/PM in any case, blanks around and before it ignored.
// 12:xx AM is 0:xx, 12:xx PM is 12:xx.
std::optional<QTime> parseSystemTime(const QString& text);

// The file-name form of a date and a time: with dashes every "/" of the date
// and every ":" of the time become "-" and "_" joins them; without, those
// characters are dropped and nothing joins them. An empty time gives the date
// part alone. ("12/13/2026", "10:15:30 PM", true) -> "12-13-2026_10-15-30 PM".
QString DateTimeToFileName(const QString& dateText, const QString& timeText, bool dashes);

} // namespace zolt
