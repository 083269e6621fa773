#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class QSocketNotifier;

namespace zolt::telephony::sim {

// The voice modem of a simulated line: a pseudo-terminal linked as the
// line's serial port. Whoever opens that port talks to the modem: AT
// commands are answered with OK (anything else with ERROR), and the far
// end's caller-ID reports are written to it while the port is open.
class SimModem : public QObject {
    Q_OBJECT
public:
    // Creates the terminal and points linkPath at it.
    explicit SimModem(const QString& linkPath, QObject* parent = nullptr);
    ~SimModem() override;

    bool ok() const { return master_ >= 0; }
    QString error() const { return error_; }
    QString terminalPath() const { return terminal_; }

    // True while some program has the port open.
    bool portOpen() const;
    // Writes the modem's text when the port is open; false otherwise.
    bool write(const QByteArray& text);

signals:
    // The port's holder sent a command line (without its CR).
    void command(const QByteArray& line);

private:
    void readMaster();
    void watchForOpen();
    // Event-driven wait for the port's opening; false where it cannot be had.
    bool watchOpenings(const char* terminal);
    void openingsArrived();
    void handleLine(QByteArray line);

    QString link_;
    QString terminal_;
    QString error_;
    int master_ = -1;
    std::unique_ptr<QSocketNotifier> reader_;
    // Opens of the terminal, reported by the kernel; the timer polls instead
    // where they are not available.
    int openings_ = -1;
    std::unique_ptr<QSocketNotifier> openingsReader_;
    QTimer openWatch_;
    QByteArray pending_;
};

} // namespace zolt::telephony::sim
