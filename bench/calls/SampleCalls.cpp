/*
 * Builds a call record from i and date alone, each field chosen by a remainder of i, so the same i
 * always gives the same record.
 */
#include "bench/calls/SampleCalls.h"

namespace zolt::bench {

CallRecord sampleCall(int i, const QString& date) {
    CallRecord r;
    r.Emergency = QStringLiteral("0");
    r.CallType = QString::number(i % 5);
    r.CallerName = QStringLiteral("Caller %1").arg(i % 977);
    r.CallerNumber = QStringLiteral("555%1").arg(i % 10000, 4, 10, QLatin1Char('0'));
    r.CallDate = date;
    // For example, i = 7 gives hour 1 + 7 % 12 = 8, minutes 07, seconds 7 / 60 % 60 = 00 and PM
    // for odd i: "8:07:00 PM".
    r.CallTime = QStringLiteral("%1:%2:%3 %4")
                     .arg(1 + i % 12)
                     .arg(i % 60, 2, 10, QLatin1Char('0'))
                     .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                     .arg(i % 2 ? QStringLiteral("PM") : QStringLiteral("AM"));
    r.MsgLength = QStringLiteral("0:00:15");
    r.LineIndex = QStringLiteral("0");
    r.ReadMark = i % 3 == 0 ? QStringLiteral("0") : QStringLiteral("1");
    r.Response = QStringLiteral("Answering machine");
    if (i % 10 == 0)
        r.Notes = QStringLiteral("Call back about the invoice\r\nbefore Friday");
    if (i % 7 == 0)
        r.Flag = QStringLiteral("1");
    return r;
}

} // namespace zolt::bench
