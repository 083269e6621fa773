// Appends COUNT call records named TAG0..TAGn to the folder KEY of the
// installation in ZOLT_HOME, listing each among the recent calls, for the
// concurrent-writer test.
#include "calldata/mdlCalls.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: record_appender KEY TAG COUNT LIMIT\n");
        return 2;
    }
    const QString key = QString::fromLocal8Bit(argv[1]);
    const QString tag = QString::fromLocal8Bit(argv[2]);
    const int count = QByteArray(argv[3]).toInt();
    const long limit = QByteArray(argv[4]).toLong();
    int failed = 0;
    for (int i = 0; i < count; ++i) {
        zolt::CallRecord rec;
        rec.Emergency = QStringLiteral("0");
        rec.CallType = QStringLiteral("0");
        rec.CallerName = tag + QString::number(i);
        rec.CallerNumber = QStringLiteral("555");
        rec.CallDate = QStringLiteral("12/13/2026");
        rec.CallTime = QStringLiteral("10:15:30 PM");
        rec.ReadMark = QStringLiteral("0");
        if (zolt::mdlCalls::AddCallRecord(rec, key, false, limit) == 0)
            ++failed;
    }
    return failed == 0 ? 0 : 1;
}
