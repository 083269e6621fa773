#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

namespace zolt::desktop::test {

// A pseudo-terminal on which the test plays the modem: the port's holder
// opens the terminal's other end through a link, the test reads what it
// sends and writes the modem's answers.
class PtyModem {
public:
    PtyModem();
    ~PtyModem();
    PtyModem(const PtyModem&) = delete;
    PtyModem& operator=(const PtyModem&) = delete;

    bool ok() const { return master_ >= 0; }
    // Makes linkPath (e.g. <installation>/Ports/COM3) lead to the terminal.
    bool linkAs(const QString& linkPath) const;
    void write(const QByteArray& bytes) const;
    // Everything the holder sent so far.
    QByteArray received();
    bool waitReceived(const QByteArray& part, std::chrono::milliseconds limit = std::chrono::seconds(10));

private:
    int master_ = -1;
    QString terminal_;
    QByteArray received_;
};

} // namespace zolt::desktop::test
