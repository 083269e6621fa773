/*
 * Tests the fixed US-style date and time texts and the clock. shortDate, systemTime and longDate
 * format without regard to the default locale. The parse functions return std::optional and refuse
 * any text outside their accepted forms, and DateTimeToFileName joins a date and a time text for
 * file names. The clock is replaced with setClockForTesting and restored by passing an empty
 * function. One test runs the test binary again with ZOLT_FAKE_TIME set, to check that the process
 * clock starts at that time and keeps running.
 */
#include "common/DateFormats.h"
#include "common/Clock.h"

#include <QCoreApplication>
#include <QLocale>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

using namespace zolt;

namespace {

TEST(DateFormats, ShortDateAndTimeAreFixedWhateverTheLocale) {
    // A German default locale gives day-first dates and 24-hour times, so any formatter that
    // followed it would fail here. The default is set back to the C locale at the end, and because
    // the checks are EXPECTs a failure does not skip that reset.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    struct Case {
        const char* name;
        QDate date;
        QTime time;
        const char* dateText;
        const char* timeText;
    } cases[] = {
        {"Evening", QDate(2026, 12, 13), QTime(22, 15, 30), "12/13/2026", "10:15:30 PM"},
        {"Midnight is 12 AM", QDate(2005, 6, 4), QTime(0, 0, 0), "6/4/2005", "12:00:00 AM"},
        {"Noon is 12 PM", QDate(2026, 1, 1), QTime(12, 5, 9), "1/1/2026", "12:05:09 PM"},
        {"Morning without leading zero", QDate(2026, 10, 31), QTime(9, 7, 3), "10/31/2026", "9:07:03 AM"},
        {"Last second", QDate(1999, 12, 31), QTime(23, 59, 59), "12/31/1999", "11:59:59 PM"},
        {"Small year keeps four digits", QDate(812, 3, 9), QTime(1, 0, 0), "3/9/0812", "1:00:00 AM"},
    };
    // Each case is formatted and then parsed back, so the formatters and the parsers must agree.
    for (const auto& c : cases) {
        // Months and days have no leading zero, while the year always has four digits, as 812
        // giving 0812 shows.
        EXPECT_EQ(shortDate(c.date), QString::fromLatin1(c.dateText)) << c.name;
        // Hours are 12-hour with no leading zero, so hour 0 is 12 AM and hour 12 is 12 PM. Minutes
        // and seconds keep two digits.
        EXPECT_EQ(systemTime(c.time), QString::fromLatin1(c.timeText)) << c.name;
        EXPECT_EQ(parseShortDate(QString::fromLatin1(c.dateText)), c.date) << c.name;
        EXPECT_EQ(parseSystemTime(QString::fromLatin1(c.timeText)), c.time) << c.name;
    }
    EXPECT_EQ(longDate(QDate(2026, 12, 13)), QStringLiteral("Sunday, December 13, 2026"));
    QLocale::setDefault(QLocale::c());
}

// An invalid QDate or QTime gives empty text rather than any placeholder.
TEST(DateFormats, InvalidValuesGiveEmptyTexts) {
    EXPECT_EQ(shortDate(QDate()), QString());
    EXPECT_EQ(systemTime(QTime()), QString());
    EXPECT_EQ(longDate(QDate()), QString());
}

TEST(DateFormats, ParseShortDate) {
    struct Case {
        const char* name;
        const char* text;
        std::optional<QDate> date;
    } cases[] = {
        {"Blanks around", "  12/13/2026   ", QDate(2026, 12, 13)},
        {"Leading zeros", "06/04/2005", QDate(2005, 6, 4)},
        {"Leap day", "2/29/2024", QDate(2024, 2, 29)},
        {"No leap day", "2/29/2023", std::nullopt},
        {"Month 13", "13/1/2026", std::nullopt},
        {"Day 0", "1/0/2026", std::nullopt},
        {"Two-digit year", "12/13/26", std::nullopt},
        {"Dashes", "12-13-2026", std::nullopt},
        {"Empty", "", std::nullopt},
        {"Trailing text", "12/13/2026x", std::nullopt},
        {"Day first", "13/12/2026", std::nullopt},
    };
    // A date must be month first, with slashes, a four-digit year and blanks only at the ends.
    // "13/12/2026" fails as month 13, and 2/29 passes only in a leap year.
    for (const auto& c : cases)
        EXPECT_EQ(parseShortDate(QString::fromLatin1(c.text)), c.date) << c.name;
    // The zero bytes of a field its writer never set.
    EXPECT_EQ(parseShortDate(QString(4, QChar(0))), std::nullopt);
    // Digits of other scripts are not read as digits.
    EXPECT_EQ(parseShortDate(QString::fromUtf8("١/٢/٢٠٢٦")), std::nullopt);
}

TEST(DateFormats, ParseSystemTime) {
    struct Case {
        const char* name;
        const char* text;
        std::optional<QTime> time;
    } cases[] = {
        {"Blanks around", " 10:15:30 PM ", QTime(22, 15, 30)},
        {"12 AM is hour 0", "12:30:00 AM", QTime(0, 30, 0)},
        {"12 PM is noon", "12:30:00 PM", QTime(12, 30, 0)},
        {"Lower case", "1:02:03 pm", QTime(13, 2, 3)},
        {"No blank before PM", "1:02:03PM", QTime(13, 2, 3)},
        {"Without seconds", "3:45 PM", QTime(15, 45, 0)},
        {"24-hour form", "22:15:30", QTime(22, 15, 30)},
        {"Hour 0 with AM", "0:15:00 AM", std::nullopt},
        {"Hour 13 with PM", "13:00:00 PM", std::nullopt},
        {"Minute 60", "1:60:00 AM", std::nullopt},
        {"Hour 24", "24:00:00", std::nullopt},
        {"Empty", "", std::nullopt},
        {"Words", "noon", std::nullopt},
    };
    // AM and PM may be in any case, with or without a blank before them, and seconds may be left
    // out. A text without AM or PM is read as 24-hour time, where hour 24 is refused. With AM or
    // PM the hour must be 1 to 12.
    for (const auto& c : cases)
        EXPECT_EQ(parseSystemTime(QString::fromLatin1(c.text)), c.time) << c.name;
}

TEST(DateFormats, DateTimeToFileName) {
    struct Case {
        const char* name;
        const char* date;
        const char* time;
        bool dashes;
        const char* result;
    } cases[] = {
        {"Dashes", "12/13/2026", "10:15:30 PM", true, "12-13-2026_10-15-30 PM"},
        {"No dashes", "12/13/2026", "10:15:30 PM", false, "12132026101530 PM"},
        {"Empty time", "12/13/2026", "", true, "12-13-2026"},
        {"Empty time without dashes", "6/4/2005", "", false, "642005"},
        {"Empty date", "", "10:15:30 PM", true, "_10-15-30 PM"},
        {"Empty date without dashes", "", "1:02:03 AM", false, "10203 AM"},
        {"Other separators stay", "13.12.2026", "22.15", true, "13.12.2026_22.15"},
        {"Both empty", "", "", true, ""},
    };
    // With dashes, slashes and colons become dashes and an underscore joins date and time. Without
    // dashes, all three are dropped. An empty time adds no underscore, but an empty date still
    // leaves it before the time, as "_10-15-30 PM" shows. Other separators stay as they are.
    for (const auto& c : cases)
        EXPECT_EQ(DateTimeToFileName(QString::fromLatin1(c.date), QString::fromLatin1(c.time), c.dashes),
                  QString::fromLatin1(c.result))
            << c.name;
}

TEST(Clock, FakeTimeText) {
    // Only the T-separated ISO form is read. A blank separator, month 13 or empty text gives
    // nullopt.
    EXPECT_EQ(parseFakeTime(QStringLiteral("2026-12-13T23:59:58")),
              QDateTime(QDate(2026, 12, 13), QTime(23, 59, 58)));
    EXPECT_EQ(parseFakeTime(QStringLiteral("2026-12-13 23:59:58")), std::nullopt);
    EXPECT_EQ(parseFakeTime(QStringLiteral("2026-13-01T00:00:00")), std::nullopt);
    EXPECT_EQ(parseFakeTime(QString()), std::nullopt);
}

TEST(Clock, OverrideForTestsAndRestore) {
    const QDateTime fixed(QDate(2030, 1, 2), QTime(3, 4, 5));
    setClockForTesting([fixed] { return fixed; });
    EXPECT_EQ(now(), fixed);
    // An empty function puts the real clock back, checked to within five seconds of the system
    // time.
    setClockForTesting({});
    EXPECT_LT(qAbs(now().secsTo(QDateTime::currentDateTime())), 5);
}

TEST(Clock, ToTheSecondFollowsTheClockOfNow) {
    // Two clocks within one real second: the second is never taken from a cache.
    setClockForTesting([] { return QDateTime(QDate(2026, 12, 13), QTime(23, 59, 59, 900)); });
    // 900 ms past the last second of a day is cut, not rounded, so the date stays the 13th.
    LocalSecond t = nowToTheSecond();
    EXPECT_EQ(t.date, QDate(2026, 12, 13));
    EXPECT_EQ(t.time, QTime(23, 59, 59));
    setClockForTesting([] { return QDateTime(QDate(2026, 12, 14), QTime(0, 0, 0, 100)); });
    // The next call reads the new clock at once and crosses to the 14th.
    t = nowToTheSecond();
    EXPECT_EQ(t.date, QDate(2026, 12, 14));
    EXPECT_EQ(t.time, QTime(0, 0, 0));

    setClockForTesting({});
    // With the real clock, each stamp has zero milliseconds. It lies between the start of the
    // second before the call and the time just after it. The 400 ms sleeps put the three samples
    // at different fractions of a second.
    for (int i = 0; i < 3; ++i) {
        const QDateTime before = QDateTime::currentDateTime();
        t = nowToTheSecond();
        const QDateTime after = QDateTime::currentDateTime();
        const QDateTime stamped(t.date, t.time);
        EXPECT_EQ(t.time.msec(), 0);
        EXPECT_GE(stamped, before.addMSecs(-before.time().msec()));
        EXPECT_LE(stamped, after);
        QThread::msleep(400);
    }
}

// Runs itself again with ZOLT_FAKE_TIME set: the clock must start at the
// given time with the process and run on in real time.
TEST(Clock, FakeTimeFromTheEnvironmentRunsOn) {
    const QByteArray fake = qgetenv("ZOLT_FAKE_TIME");
    // In the child run, now() must start at or after the fake time and within 60 seconds of it,
    // and nowToTheSecond must agree.
    if (!fake.isEmpty()) {
        const QDateTime start = *parseFakeTime(QString::fromLatin1(fake));
        const QDateTime first = now();
        EXPECT_GE(first, start);
        EXPECT_LT(start.secsTo(first), 60);
        const LocalSecond stamp = nowToTheSecond();
        EXPECT_GE(QDateTime(stamp.date, stamp.time), start);
        EXPECT_LT(start.secsTo(QDateTime(stamp.date, stamp.time)), 60);
        // Starting one second before a new year, a 1100 ms sleep must move now() on by at least
        // 1000 ms, which carries it into the next year.
        QThread::msleep(1100);
        EXPECT_GE(first.msecsTo(now()), 1000);
        return;
    }
    // In the parent run, the same binary starts with only this test selected and the fake time
    // added to the inherited environment.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZOLT_FAKE_TIME"), QStringLiteral("2026-12-31T23:59:59"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=Clock.FakeTimeFromTheEnvironmentRunsOn")});
    // The parent waits up to 60 seconds. The child's output is attached to both checks below, so a
    // failure in the child shows here.
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAllStandardOutput();
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    // A filter matching no test also exits with 0, so the passed line is checked as well.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
}

} // namespace
