#pragma once

#include "common/CallRecord.h"
#include "common/UniqueFd.h"
#include "tests/support/PtyModem.h"
#include "tests/system/line/LineSystem.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <vector>

namespace zolt::test {

// The line engine in modem caller-ID mode: the service listens on the
// simulated line's modem, or on a PtyModem the test put in its place.
class ModemSystemTest : public LineSystemTest {
protected:
    void SetUp() override;
    void TearDown() override;

    void setScenario(const QByteArray& bytes) { home.write(kScenario, bytes); }
    QString portLink() const { return home.file(QStringLiteral("Ports/COM1")); }

    // "OFF", then "ON": the modem port is closed and opened again.
    void reopenLine();
    // Puts fake in place of the simulated modem: the service's next open of
    // its port reaches the fake. With keepStation the simulated line's own
    // terminal is held open, so the line stays in the service for hand-overs;
    // without it the line goes away and takeLine() can take it.
    void takeOver(PtyModem& fake, bool keepStation);
    // Holds the simulated line's lock, so the service cannot open the line.
    void takeLine();

    // The system journal's entries without their times ("CommConnect->...(0)").
    QStringList journalEntries() const;
    qsizetype journalCount(const QString& entry) const { return journalEntries().count(entry); }
    bool waitForEntryCount(const QString& entry, qsizetype count,
                           std::chrono::milliseconds limit = std::chrono::seconds(20));

    static inline const QString kScenario = QStringLiteral("AT_Commands_Scenario.txt");

private:
    UniqueFd stationKeeper_;
    UniqueFd lineLock_;
};

QString ring(int count);

} // namespace zolt::test
