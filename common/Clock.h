#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace zolt {

// "Now" for every program, as local time. When ZOLT_FAKE_TIME holds a local
// date-time "yyyy-MM-ddTHH:mm:ss", the clock starts there when the process
// starts and runs on in real time (system tests pin schedules and file names
// with it); otherwise it is the real local time.
QDateTime now();

// Now, as the journals stamp their lines: the local date and the time to the
// whole second, on the same clock as now(). The real clock's local time is
// worked out once a second, however often it is asked.
struct LocalSecond {
    QDate date;
    QTime time;
};
LocalSecond nowToTheSecond();

// The fake start time that ZOLT_FAKE_TIME text gives, nullopt when the text
// does not have that form.
std::optional<QDateTime> parseFakeTime(const QString& text);

// Tests only: replaces the clock of this process; an empty function restores
// the clock described above.
void setClockForTesting(std::function<QDateTime()> clock);

} // namespace zolt
