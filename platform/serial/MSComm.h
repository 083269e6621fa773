#pragma once

#include "common/UniqueFd.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QSerialPort;

namespace zolt::serial {

// Error codes of the serial control.
namespace CommError {
constexpr long Success = 0;
constexpr long InvalidPropertyValue = 380;
constexpr long OperationNotValidWhileOpen = 8000;
constexpr long InvalidPortNumber = 8002;
constexpr long PortAlreadyOpen = 8005;
constexpr long DeviceNotOpen = 8012;
constexpr long CannotSetCommState = 8015;
constexpr long PortNotOpen = 8018;
} // namespace CommError

// Values of CommEvent.
namespace CommEvent {
constexpr short None = 0;
constexpr short Send = 1;
constexpr short Receive = 2;
// More arrived than the receive buffer holds; the excess was dropped.
constexpr short ReceiveOverflow = 1008;
// The device went away; the port is closed now.
constexpr short DeviceLost = 1100;
} // namespace CommEvent

// The device behind port number port: <appFolder>/Ports/COM<port> when that
// entry exists (the simulated line's modem, tests), else /dev/ttyS<port-1>.
// Empty for a port number below 1.
QString portDevicePath(const QString& appFolder, int port);

// The serial-port control: a numbered port opened exclusively (no other
// control in any process gets it meanwhile), line settings as text
// ("9600,n,8,1"), received characters buffered and announced by OnComm.
// Setters that can fail return an error code (CommError); ErrorText gives
// its text.
class MSComm : public QObject {
    Q_OBJECT
public:
    explicit MSComm(QObject* parent = nullptr);
    ~MSComm() override;

    short CommPort() const { return port_; }
    // OperationNotValidWhileOpen while the port is open, InvalidPortNumber below 1.
    long setCommPort(short port);

    QString Settings() const { return settings_; }
    // "baud,parity,data bits,stop bits"; InvalidPropertyValue when it does not read.
    long setSettings(const QString& settings);

    bool PortOpen() const;
    // Opening: PortAlreadyOpen when this or another control holds the port,
    // InvalidPortNumber when there is no such port, DeviceNotOpen when the
    // device is there but cannot be opened now. Closing always succeeds.
    long setPortOpen(bool open);

    // Characters that make a receive event; 0: no receive events.
    int RThreshold() const { return rThreshold_; }
    long setRThreshold(int count);
    // Characters Input returns at most; 0: all.
    int InputLen() const { return inputLen_; }
    long setInputLen(int count);

    // Sends text as single-byte characters; PortNotOpen when closed.
    long Output(const QString& text);
    // Takes up to InputLen characters from the receive buffer.
    QString Input();
    int InBufferCount() const { return int(inBuffer_.size()); }
    short CommEvent() const { return commEvent_; }

    static QString ErrorText(long code);
    // The system's reason for the last failed open, for journals.
    QString lastErrorDetail() const { return detail_; }
    // The device path the last open used.
    QString devicePath() const { return path_; }

signals:
    void OnComm();

private:
    void readAvailable();
    void deviceError();
    void closePort();
    long applySettings();

    std::unique_ptr<QSerialPort> serial_;
    UniqueFd lockFd_;
    short port_ = 1;
    QString settings_ = QStringLiteral("9600,n,8,1");
    int rThreshold_ = 0;
    int inputLen_ = 0;
    short commEvent_ = CommEvent::None;
    QByteArray inBuffer_;
    QString path_;
    QString detail_;
};

} // namespace zolt::serial
