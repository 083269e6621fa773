/*
 * Implements a serial-port control on top of QSerialPort, with numbered ports, line settings given
 * as text and numeric error codes. setCommPort and setSettings store values that setPortOpen uses:
 * it resolves the number to a device with portDevicePath, takes an flock on the device's real path
 * so a second open of that device through this code fails, opens it with QSerialPort and applies
 * the parsed settings. While the port is open, readyRead feeds readAvailable, which fills a
 * bounded receive buffer that Input drains. OnComm is emitted with CommEvent saying why.
 * deviceError and setPortOpen(false) both end in closePort, which drops the port, the lock and any
 * buffered bytes.
 */
#include "platform/serial/MSComm.h"

#include "common/AppFolder.h"
#include "common/Cp1252.h"

#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zolt::serial {

namespace {

// What the receive buffer holds at most; more is dropped and reported.
constexpr qsizetype kInBufferSize = 64 * 1024;

struct LineSettings {
    qint32 baud = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
};

// Needs exactly four comma-separated fields, each trimmed, with parity matched without regard to
// case. For example, "9600,N,8,1" gives 9600 baud, no parity, eight data bits and one stop bit.
// "9600,x,8,1", "0,n,8,1" or "9600,n,8" give nullopt.
std::optional<LineSettings> parseSettings(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return std::nullopt;
    LineSettings s;
    bool ok = false;
    s.baud = parts[0].trimmed().toInt(&ok);
    if (!ok || s.baud <= 0)
        return std::nullopt;
    const QString parity = parts[1].trimmed().toLower();
    if (parity == QLatin1String("n"))
        s.parity = QSerialPort::NoParity;
    else if (parity == QLatin1String("e"))
        s.parity = QSerialPort::EvenParity;
    else if (parity == QLatin1String("o"))
        s.parity = QSerialPort::OddParity;
    else if (parity == QLatin1String("m"))
        s.parity = QSerialPort::MarkParity;
    else if (parity == QLatin1String("s"))
        s.parity = QSerialPort::SpaceParity;
    else
        return std::nullopt;
    const int bits = parts[2].trimmed().toInt(&ok);
    if (!ok || bits < 5 || bits > 8)
        return std::nullopt;
    // Bit counts 5 to 8 equal the values of QSerialPort's Data5 to Data8, so the checked number
    // casts straight to the enum.
    s.dataBits = QSerialPort::DataBits(bits);
    const QString stop = parts[3].trimmed();
    if (stop == QLatin1String("1"))
        s.stopBits = QSerialPort::OneStop;
    else if (stop == QLatin1String("1.5"))
        s.stopBits = QSerialPort::OneAndHalfStop;
    else if (stop == QLatin1String("2"))
        s.stopBits = QSerialPort::TwoStop;
    else
        return std::nullopt;
    return s;
}

QString systemError(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

// lstat does not follow links, so a link under Ports counts as present even when it points
// nowhere. setPortOpen then reports that as DeviceNotOpen, not as a missing port. Without such an
// entry, port 3 maps to /dev/ttyS2.
QString portDevicePath(const QString& appFolder, int port) {
    if (port < 1)
        return {};
    const QString link = appFolder + QStringLiteral("/Ports/COM%1").arg(port);
    struct stat st;
    if (::lstat(QFile::encodeName(link).constData(), &st) == 0)
        return link;
    return QStringLiteral("/dev/ttyS%1").arg(port - 1);
}

MSComm::MSComm(QObject* parent) : QObject(parent) {}

// Disconnecting before close keeps any signal raised while closing from reaching readAvailable or
// deviceError on an object being destroyed.
MSComm::~MSComm() {
    if (serial_) {
        serial_->disconnect(this);
        serial_->close();
        serial_.reset();
    }
}

QString MSComm::ErrorText(long code) {
    switch (code) {
    case CommError::Success:
        return QStringLiteral("Success");
    case CommError::InvalidPropertyValue:
        return QStringLiteral("Invalid property value");
    case CommError::OperationNotValidWhileOpen:
        return QStringLiteral("Operation not valid while the port is opened");
    case CommError::InvalidPortNumber:
        return QStringLiteral("Invalid port number: there is no such serial port");
    case CommError::PortAlreadyOpen:
        return QStringLiteral("Port already open: the serial port is in use");
    case CommError::DeviceNotOpen:
        return QStringLiteral("The device is not open: the serial device cannot be opened now");
    case CommError::CannotSetCommState:
        return QStringLiteral("Could not set the port's line settings");
    case CommError::PortNotOpen:
        return QStringLiteral("Operation valid only when the port is open");
    default:
        return QStringLiteral("Unknown serial port error %1").arg(code);
    }
}

long MSComm::setCommPort(short port) {
    if (PortOpen())
        return CommError::OperationNotValidWhileOpen;
    if (port < 1)
        return CommError::InvalidPortNumber;
    port_ = port;
    return CommError::Success;
}

// The text is stored only when it parses. On an open port it is applied at once and the result of
// applySettings is returned. settings_ keeps the new text even if applying fails.
long MSComm::setSettings(const QString& settings) {
    if (!parseSettings(settings))
        return CommError::InvalidPropertyValue;
    settings_ = settings;
    return PortOpen() ? applySettings() : CommError::Success;
}

long MSComm::setRThreshold(int count) {
    if (count < 0)
        return CommError::InvalidPropertyValue;
    rThreshold_ = count;
    return CommError::Success;
}

long MSComm::setInputLen(int count) {
    if (count < 0)
        return CommError::InvalidPropertyValue;
    inputLen_ = count;
    return CommError::Success;
}

bool MSComm::PortOpen() const {
    return serial_ && serial_->isOpen();
}

// Flow control is always set to none, since the settings text has no field for it. The first
// setter that fails stops the chain.
long MSComm::applySettings() {
    const auto s = parseSettings(settings_);
    if (!s || !serial_->setBaudRate(s->baud) || !serial_->setParity(s->parity) ||
        !serial_->setDataBits(s->dataBits) || !serial_->setStopBits(s->stopBits) ||
        !serial_->setFlowControl(QSerialPort::NoFlowControl))
        return CommError::CannotSetCommState;
    return CommError::Success;
}

// Opening goes through these steps in order: resolve the path, check it exists, canonicalise, open
// and flock the device, open the QSerialPort, apply the settings. Each failure returns its own
// code and leaves detail_ set for lastErrorDetail.
long MSComm::setPortOpen(bool open) {
    if (!open) {
        closePort();
        return CommError::Success;
    }
    if (PortOpen())
        return CommError::PortAlreadyOpen;
    detail_.clear();
    path_ = portDevicePath(appFolder(), port_);
    struct stat st;
    if (path_.isEmpty() || ::lstat(QFile::encodeName(path_).constData(), &st) != 0) {
        detail_ = QStringLiteral("no serial port %1").arg(port_);
        return CommError::InvalidPortNumber;
    }
    // One device, whatever link names it: lock it by its real path.
    const QString device = QFileInfo(path_).canonicalFilePath();
    if (device.isEmpty()) {
        detail_ = QStringLiteral("%1 leads to no device").arg(path_);
        return CommError::DeviceNotOpen;
    }
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        detail_ = QStringLiteral("%1: %2").arg(device, systemError(code));
        return code == EBUSY ? CommError::PortAlreadyOpen : CommError::DeviceNotOpen;
    }
    // LOCK_NB makes a lock held elsewhere fail at once instead of waiting. EWOULDBLOCK maps to
    // PortAlreadyOpen, and any other flock error maps to DeviceNotOpen.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        ::close(fd);
        detail_ = QStringLiteral("%1: in use by another program").arg(device);
        return code == EWOULDBLOCK ? CommError::PortAlreadyOpen : CommError::DeviceNotOpen;
    }

    auto serial = std::make_unique<QSerialPort>();
    serial->setPortName(device);
    if (!serial->open(QIODevice::ReadWrite)) {
        const QSerialPort::SerialPortError error = serial->error();
        detail_ = QStringLiteral("%1: %2").arg(device, serial->errorString());
        ::close(fd);
        return error == QSerialPort::PermissionError ? CommError::PortAlreadyOpen : CommError::DeviceNotOpen;
    }
    // lockFd_ owns the descriptor from here on, and the lock lasts as long as it stays open.
    // closePort resets it, which releases the lock.
    lockFd_.reset(fd);
    serial_ = std::move(serial);
    // serial_ and lockFd_ are already set at this point, so closePort undoes the whole open when
    // the settings cannot be applied.
    if (const long code = applySettings(); code != CommError::Success) {
        closePort();
        return code;
    }
    inBuffer_.clear();
    commEvent_ = CommEvent::None;
    // Signals are connected only after the buffer and event are reset, so no old bytes or old
    // event mix with the new session.
    connect(serial_.get(), &QSerialPort::readyRead, this, &MSComm::readAvailable);
    connect(serial_.get(), &QSerialPort::errorOccurred, this, &MSComm::deviceError);
    return CommError::Success;
}

// Closing an already closed port only resets the lock and clears the buffer again, so it is
// harmless.
void MSComm::closePort() {
    if (serial_) {
        serial_->disconnect(this);
        serial_->close();
        // May run inside one of the port's own signals.
        serial_.release()->deleteLater();
    }
    lockFd_.reset();
    inBuffer_.clear();
}

// Text is converted to single bytes with toCp1252. Any write that does not take the whole byte
// count is reported as DeviceNotOpen.
long MSComm::Output(const QString& text) {
    if (!PortOpen())
        return CommError::PortNotOpen;
    const QByteArray bytes = toCp1252(text);
    if (serial_->write(bytes) != bytes.size())
        return CommError::DeviceNotOpen;
    return CommError::Success;
}

// With InputLen 4 and 10 bytes buffered, this returns 4 characters and leaves 6. With InputLen 0,
// it takes all 10.
QString MSComm::Input() {
    const qsizetype n = inputLen_ == 0 ? inBuffer_.size() : std::min<qsizetype>(inputLen_, inBuffer_.size());
    const QByteArray taken = inBuffer_.left(n);
    inBuffer_.remove(0, n);
    return fromCp1252(taken);
}

void MSComm::readAvailable() {
    if (!serial_)
        return;
    const QByteArray data = serial_->readAll();
    // The buffer never grows past kInBufferSize. For example, with 65530 bytes held and 10
    // arriving, room is 6: six bytes are kept, four are dropped, and ReceiveOverflow is raised.
    const qsizetype room = kInBufferSize - inBuffer_.size();
    inBuffer_.append(data.left(room));
    if (data.size() > room) {
        commEvent_ = CommEvent::ReceiveOverflow;
        emit OnComm();
    }
    // This can follow an overflow in the same call, so OnComm may fire twice and CommEvent then
    // ends as Receive. It fires on every read while the buffer is at or above the threshold.
    if (rThreshold_ > 0 && inBuffer_.size() >= rThreshold_) {
        commEvent_ = CommEvent::Receive;
        emit OnComm();
    }
}

// Only ResourceError and ReadError close the port; every other error is ignored here. The error
// text is taken before closePort discards the port.
void MSComm::deviceError() {
    // A device that went away (a modem unplugged, a terminal whose other side
    // closed) fails every read from then on: the port is closed at once.
    if (!serial_ ||
        (serial_->error() != QSerialPort::ResourceError && serial_->error() != QSerialPort::ReadError))
        return;
    detail_ = serial_->errorString();
    closePort();
    commEvent_ = CommEvent::DeviceLost;
    emit OnComm();
}

} // namespace zolt::serial
