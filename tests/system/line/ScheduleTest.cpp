/*
 * Tests the line's automatic open and close schedule at two levels. The first test feeds a table
 * of times straight to mdlAutoMode::InAutoPeriod. The parameterised tests start the whole service
 * with its clock set through ZOLT_FAKE_TIME and compare the LineStatus messages it sends on the
 * call-progress channel. The command tests send AUTO, CallOut and DropCall, and check that a call
 * in progress holds off the scheduled close. Each system test writes its settings before it starts
 * the service.
 */
#include "LineSystem.h"

#include "common/ChannelMessage.h"
#include "service/line/frmLineSchedule.h"
#include "tests/support/Programs.h"

using namespace std::chrono_literals;

namespace zolt::test {
namespace {

// Settings group that every test here writes to: cmbLineStat, txtTimeOn and txtTimeOff all go
// under it.
const QString kLineStat = QStringLiteral("Properties\\TabLineStat");

// One row of the InAutoPeriod table: on and off are the raw setting texts, and inside is the
// expected result at time at.
struct PeriodCase {
    const char* name;
    const char* on;
    const char* off;
    QTime at;
    bool inside;
};

// The rows fix these rules. The window is open at both ends, so exactly the on-time or the
// off-time is outside. Milliseconds are ignored, so 8:00:00.900 counts as 8:00:00 and is outside.
// An off-time earlier than the on-time wraps past midnight. Equal times are never inside. Empty or
// unreadable times are always inside.
TEST(InAutoPeriod, StrictWindowsWithinADayAndAcrossMidnight) {
    const PeriodCase cases[] = {
        {"day, before", "08:00", "18:00", QTime(7, 59, 59), false},
        {"day, at the on-time", "08:00", "18:00", QTime(8, 0, 0), false},
        {"day, just after the on-time", "08:00", "18:00", QTime(8, 0, 1), true},
        {"day, milliseconds count as the second", "08:00", "18:00", QTime(8, 0, 0, 900), false},
        {"day, before the off-time", "08:00", "18:00", QTime(17, 59, 59), true},
        {"day, at the off-time", "08:00", "18:00", QTime(18, 0, 0), false},
        {"day, late", "08:00", "18:00", QTime(23, 0, 0), false},
        {"night, after the on-time", "22:00", "06:00", QTime(22, 0, 1), true},
        {"night, at the on-time", "22:00", "06:00", QTime(22, 0, 0), false},
        {"night, midnight", "22:00", "06:00", QTime(0, 0, 0), true},
        {"night, before the off-time", "22:00", "06:00", QTime(5, 59, 59), true},
        {"night, at the off-time", "22:00", "06:00", QTime(6, 0, 0), false},
        {"night, noon", "22:00", "06:00", QTime(12, 0, 0), false},
        {"settings form with AM/PM", "4:00:00 PM", "8:00:00 AM", QTime(16, 30, 0), true},
        {"settings form, morning", "4:00:00 PM", "8:00:00 AM", QTime(9, 0, 0), false},
        {"equal times", "12:00", "12:00", QTime(12, 0, 1), false},
        {"equal times, other hour", "12:00", "12:00", QTime(3, 0, 0), false},
        {"empty times", "", "", QTime(3, 0, 0), true},
        {"unreadable off-time", "08:00", "later", QTime(3, 0, 0), true},
    };
    for (const PeriodCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows hold char literals, so they are widened here; SCOPED_TRACE puts the row's name
        // on any failure.
        EXPECT_EQ(mdlAutoMode::InAutoPeriod(QString::fromLatin1(c.on), QString::fromLatin1(c.off), c.at),
                  c.inside);
    }
}

// One service run: fakeStart goes into ZOLT_FAKE_TIME, and states is compared in order against the
// third field of each LineStatus.
struct ScheduleCase {
    const char* name;
    const char* on;
    const char* off;
    const char* fakeStart;
    // The line states the service reports from its start on.
    QStringList states;
};

// GoogleTest uses this overload when it prints the parameter, so a failing case shows only its
// name.
void PrintTo(const ScheduleCase& c, std::ostream* os) {
    *os << c.name;
}

class Schedule : public LineSystemTest, public testing::WithParamInterface<ScheduleCase> {};

// Keeps the third CRLF-separated field of each message; value(2) gives an empty string for a
// shorter message, which then shows up as a mismatch.
QStringList reportedStates(const QStringList& statuses) {
    QStringList states;
    for (const QString& s : statuses)
        states << s.split(QStringLiteral("\r\n")).value(2);
    return states;
}

TEST_P(Schedule, OpensAndClosesTheLineByTheTimeOfDay) {
    const ScheduleCase& c = GetParam();
    setSetting(kLineStat, QStringLiteral("txtTimeOn"), QString::fromLatin1(c.on));
    setSetting(kLineStat, QStringLiteral("txtTimeOff"), QString::fromLatin1(c.off));
    setSetting(kLineStat, QStringLiteral("cmbLineStat"), QStringLiteral("2"));
    QProcessEnvironment env;
    env.insert(QStringLiteral("ZOLT_FAKE_TIME"), QString::fromLatin1(c.fakeStart));
    startService(env);

    const auto statuses = [&] { return withKeyword(kChannelCallProgress, QStringLiteral("LineStatus")); };
    // Waits up to 15 s for at least as many LineStatus messages as the case expects, and dumps the
    // service journal if they never come.
    ASSERT_TRUE(waitUntil([&] { return statuses().size() >= c.states.size(); }, 15s))
        << sysJournal().constData();
    // Nothing more follows while the clock stays on the same side.
    spin(2s);
    // The comparison is exact, so any extra message that arrived during the 2 s spin fails the
    // case.
    EXPECT_EQ(reportedStates(statuses()), c.states);
    for (const QString& s : statuses())
        EXPECT_TRUE(s.startsWith(QStringLiteral("LineStatus\r\n0\r\n")) &&
                    s.endsWith(QStringLiteral("\r\nTrue")))
            << s.toStdString();
}

// Each service starts a few seconds before a boundary: the start opens the
// line, the first tick decides by the time, the boundary may change it.
INSTANTIATE_TEST_SUITE_P(
    Cases, Schedule,
    testing::Values(
        ScheduleCase{"day_opens_after_on_time", "08:00", "18:00", "2026-12-14T07:59:55", {"0", "1", "0"}},
        ScheduleCase{"day_closes_at_off_time", "08:00", "18:00", "2026-12-14T17:59:56", {"0", "1"}},
        ScheduleCase{"night_opens_after_on_time", "22:00", "06:00", "2026-12-14T21:59:55", {"0", "1", "0"}},
        ScheduleCase{"night_closes_at_off_time", "22:00", "06:00", "2026-12-15T05:59:56", {"0", "1"}},
        ScheduleCase{"equal_times_stay_closed", "12:00", "12:00", "2026-12-14T11:59:57", {"0", "1"}},
        ScheduleCase{"empty_times_stay_open", "", "", "2026-12-14T03:00:00", {"0"}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

using ScheduleCommands = LineSystemTest;

// AUTO 8:00 18:00 sent at a fake noon must produce exactly two statuses, "1" then "0". Traced
// against the schedule cases, "0" is the state after an on-time.
TEST_F(ScheduleCommands, AutoAtNoonRepliesAndTheNextTickOpensTheClosedLine) {
    setSetting(kLineStat, QStringLiteral("cmbLineStat"), QStringLiteral("1"));
    QProcessEnvironment env;
    env.insert(QStringLiteral("ZOLT_FAKE_TIME"), QStringLiteral("2026-12-14T12:00:00"));
    startReady(env);
    command({QStringLiteral("AUTO"), QStringLiteral("8:00"), QStringLiteral("18:00")});
    ASSERT_TRUE(waitUntil(
        [&] { return withKeyword(kChannelCallProgress, QStringLiteral("LineStatus")).size() >= 2; }));
    EXPECT_EQ(withKeyword(kChannelCallProgress, QStringLiteral("LineStatus")),
              (QStringList{msg({"LineStatus", "0", "1", "True"}), msg({"LineStatus", "0", "0", "True"})}));
    // A single 300 ms ring must then run to completion; linesim's exit code 0 is the only thing
    // checked.
    auto caller = linesim({"call", "--rings", "1", "--ring-ms", "300"});
    EXPECT_EQ(caller->waitExit(), 0);
}

// Window 08:00–12:00, with the clock started 5 s before the off-time so that the call below
// straddles it.
TEST_F(ScheduleCommands, AnOutgoingCallKeepsTheLineOpenPastTheOffTime) {
    setSetting(kLineStat, QStringLiteral("txtTimeOn"), QStringLiteral("08:00"));
    setSetting(kLineStat, QStringLiteral("txtTimeOff"), QStringLiteral("12:00"));
    setSetting(kLineStat, QStringLiteral("cmbLineStat"), QStringLiteral("2"));
    QProcessEnvironment env;
    env.insert(QStringLiteral("ZOLT_FAKE_TIME"), QStringLiteral("2026-12-14T11:59:55"));
    startReady(env);

    // The callee answers after one ring and stays on for up to 20 s, well past the 7 s spin.
    auto callee = linesim({"answer", "--after-rings", "1", "--ring-ms", "300", "--wait-ms", "20000"});
    ASSERT_TRUE(callee->waitFor(QStringLiteral("WAITING")));
    command({QStringLiteral("CallOut"), QStringLiteral("5551234")});
    ASSERT_TRUE(callee->waitFor(QStringLiteral("ANSWERED"))) << callee->errors().toStdString();
    // Well past 12:00 by the service's clock.
    spin(7s);
    // While the call is up, no status is sent even though the off-time has passed, and the callee
    // is not dropped.
    EXPECT_TRUE(withKeyword(kChannelCallProgress, QStringLiteral("LineStatus")).isEmpty());
    EXPECT_FALSE(callee->has(QStringLiteral("DROPPED")));

    command({QStringLiteral("DropCall")});
    ASSERT_TRUE(callee->waitFor(QStringLiteral("DROPPED")));
    // Only after DropCall does the line report "1", the state the schedule cases show after an
    // off-time.
    EXPECT_TRUE(waitFor(kChannelCallProgress, msg({"LineStatus", "0", "1", "True"})));
}

} // namespace
} // namespace zolt::test
