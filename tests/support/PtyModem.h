#pragma once

#include "common/UniqueFd.h"

#include <QByteArray>
#include <QString>

#include <chrono>

namespace zolt::test {

// A pseudo-terminal on which the test plays the modem: the port's holder
// opens the terminal's other end through a link, the test reads what it
// sends and writes the modem's answers.
class PtyModem {
public:
    PtyModem();

    bool ok() const { return master_.valid(); }
    // Points linkPath (e.g. <installation>/Ports/COM3) at the terminal in one
    // step, so a holder reopening its port never finds the link missing.
    bool linkAs(const QString& linkPath) const;
    // True while some program has the terminal open.
    bool portOpen() const;
    void write(const QByteArray& bytes) const;
    // What the holder sent since the last forget().
    QByteArray received();
    void forget();
    bool waitReceived(const QByteArray& part, std::chrono::milliseconds limit = std::chrono::seconds(10));

private:
    UniqueFd master_;
    QString terminal_;
    QByteArray received_;
};

} // namespace zolt::test
