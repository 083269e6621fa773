#pragma once

#include "tests/system/line/LineSystem.h"

#include "common/CallRecord.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <vector>

namespace zolt::test {

// The service's clock in these tests: every call lands in the same day folder.
inline const QString kFakeNow = QStringLiteral("2026-12-13T10:15:30");
inline const QString kDayKey = QStringLiteral("\\Data\\Log\\2026\\12\\13\\");
inline const QString kDayFolder = QStringLiteral("Data/Log/2026/12/13/");

// Power of one frequency in a stretch of 8 kHz audio (Goertzel), per sample.
double tonePower(const QVector<qint16>& audio, double hz);

// A call from Bob at 9:01 of type, as a service that ended mid-call leaves
// it pending in the day folder.
CallRecord writePendingCall(const TempInstall& home, const QString& type);

// Whole calls through greeting, recording and the end of the call.
class GreetingSystemTest : public LineSystemTest {
protected:
    // Answers at the first ring with a short greeting; no silence or length
    // limit unless a test sets one.
    void quickAnswering();
    // Starts the service on the fixed clock and waits until it is ready; env
    // adds to its environment.
    void startCalls(QProcessEnvironment env = {});

    // Writes a wave file below the installation folder.
    void writeSound(const QString& relative, const QVector<qint16>& samples);
    // A tone talked into the line by linesim.
    QString toneFile(double seconds, double hz = 440);

    // The records of the day folder and the recent-calls list.
    std::vector<CallRecord> records() const;
    QStringList lastList() const;
    QString messagePath(const CallRecord& record) const;

    // A caller who talks for eight seconds from the answer on, and the wait
    // until the message being recorded of it holds more than two seconds.
    std::unique_ptr<LinesimRun> longMessage(const QString& number);
    bool waitMessageOverTwoSeconds();

    // Waits for the end of the n-th call of the test ("Tapi_Idle" on 210 and 207).
    bool waitIdle(int calls = 1, std::chrono::milliseconds limit = std::chrono::seconds(20));

    // The greeting the tests play: a recognisable sweep of 0.3 seconds.
    QVector<qint16> greeting;
};

} // namespace zolt::test
