#pragma once

#include "common/CallRecord.h"
#include "tests/system/line/LineSystem.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <vector>

namespace zolt::test {

// A pseudo-terminal on which the test plays the modem: it reads what the
// port's holder sends and writes the modem's lines itself.
class FakeModem {
public:
    FakeModem();
    ~FakeModem();
    FakeModem(const FakeModem&) = delete;
    FakeModem& operator=(const FakeModem&) = delete;

    bool ok() const { return master_ >= 0; }
    // Points linkPath at this terminal in one step.
    bool linkAs(const QString& linkPath) const;
    // True while some program has the terminal open.
    bool portOpen() const;
    void write(const QByteArray& text) const;
    // What the holder sent since the last forget().
    QByteArray received();
    void forget();
    bool waitReceived(const QByteArray& part, std::chrono::milliseconds limit = std::chrono::seconds(10));

private:
    int master_ = -1;
    QString terminal_;
    QByteArray received_;
};

// The line engine in modem caller-ID mode: the service listens on the
// simulated line's modem, or on a FakeModem the test put in its place.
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
    void takeOver(FakeModem& fake, bool keepStation);
    // Holds the simulated line's lock, so the service cannot open the line.
    void takeLine();

    // The system journal's entries without their times ("CommConnect->...(0)").
    QStringList journalEntries() const;
    qsizetype journalCount(const QString& entry) const { return journalEntries().count(entry); }
    bool waitForEntryCount(const QString& entry, qsizetype count,
                           std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Every call record below \Data\Log\, in file order.
    std::vector<CallRecord> loggedRecords() const;

    static inline const QString kScenario = QStringLiteral("AT_Commands_Scenario.txt");

private:
    int stationKeeper_ = -1;
    int lineLock_ = -1;
};

QString ring(int count);

} // namespace zolt::test
