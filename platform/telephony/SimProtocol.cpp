/*
 * Builds and parses the frames and payload fields of the line's socket protocol, turns samples
 * into bytes and back, names the files in the ports folder, and opens the Unix sockets.
 * FrameReader buffers incoming bytes and hands out one whole frame per next() call. PayloadWriter
 * and PayloadReader write and read the fields inside a payload, and must do so in the same order.
 * Every integer is little-endian, and text is a two-byte length followed by UTF-8.
 */
#include "platform/telephony/SimProtocol.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace zolt::telephony::sim {

namespace {

// One type byte followed by the four-byte payload length.
constexpr int kHeaderSize = 5;

quint32 readU32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    // Little-endian whatever the host's order: the bytes 10 00 00 00 read as 16.
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}

void appendU32(QByteArray& out, quint32 value) {
    for (int i = 0; i < 4; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

// Fills address with path, or with a path through an open descriptor of its
// folder when path is too long; *dirFd then holds that descriptor.
bool makeAddress(const QString& path, sockaddr_un* address, int* dirFd, int* error) {
    // Zeroing the address leaves a NUL after the path, because both size checks reject a path that
    // would fill sun_path.
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    *dirFd = -1;
    QByteArray native = QFile::encodeName(path);
    if (native.size() >= qsizetype(sizeof(address->sun_path))) {
        const QFileInfo info(path);
        *dirFd = ::open(QFile::encodeName(info.absolutePath()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (*dirFd < 0) {
            *error = errno;
            return false;
        }
        // A short name for the same file through the folder's descriptor: descriptor 7 and
        // Line1.sock give /proc/self/fd/7/Line1.sock. The descriptor must stay open until bind or
        // connect, which is why it is passed back to the caller.
        native = "/proc/self/fd/" + QByteArray::number(*dirFd) + '/' + QFile::encodeName(info.fileName());
        if (native.size() >= qsizetype(sizeof(address->sun_path))) {
            ::close(*dirFd);
            *dirFd = -1;
            *error = ENAMETOOLONG;
            return false;
        }
    }
    std::memcpy(address->sun_path, native.constData(), size_t(native.size()));
    return true;
}

} // namespace

QByteArray encodeFrame(FrameType type, const QByteArray& payload) {
    QByteArray out;
    out.reserve(kHeaderSize + payload.size());
    out.append(char(type));
    appendU32(out, quint32(payload.size()));
    out.append(payload);
    return out;
}

std::optional<Frame> FrameReader::next() {
    if (failed_ || buffer_.size() < kHeaderSize)
        return std::nullopt;
    // The length follows the type byte. An oversized length breaks the stream for good, because
    // the length is the only way to find where the next frame starts.
    const quint32 length = readU32(buffer_.constData() + 1);
    if (length > kMaxPayload) {
        failed_ = true;
        buffer_.clear();
        return std::nullopt;
    }
    // A partial frame stays buffered until append brings the rest. A header announcing 320 bytes
    // with only 100 of them present gives nullopt.
    if (buffer_.size() < kHeaderSize + qsizetype(length))
        return std::nullopt;
    // Any type byte becomes a Frame, known or not; the caller decides what to do with unknown
    // types.
    Frame frame{FrameType(quint8(buffer_.at(0))), buffer_.mid(kHeaderSize, length)};
    buffer_.remove(0, kHeaderSize + length);
    return frame;
}

PayloadWriter& PayloadWriter::u8(quint8 value) {
    data_.append(char(value));
    return *this;
}

PayloadWriter& PayloadWriter::u32(quint32 value) {
    appendU32(data_, value);
    return *this;
}

PayloadWriter& PayloadWriter::text(const QString& value) {
    // Capped at 65535 bytes so the length fits its two-byte prefix.
    const QByteArray utf8 = value.toUtf8().left(0xffff);
    data_.append(char(utf8.size() & 0xff));
    data_.append(char(utf8.size() >> 8));
    data_.append(utf8);
    return *this;
}

PayloadWriter& PayloadWriter::bytes(const QByteArray& value) {
    data_.append(value);
    return *this;
}

quint8 PayloadReader::u8() {
    // A failed read leaves at_ where it was, and ok_ stays false for every later read.
    if (at_ + 1 > data_.size()) {
        ok_ = false;
        return 0;
    }
    return quint8(data_.at(at_++));
}

quint32 PayloadReader::u32() {
    if (at_ + 4 > data_.size()) {
        ok_ = false;
        return 0;
    }
    const quint32 value = readU32(data_.constData() + at_);
    at_ += 4;
    return value;
}

QString PayloadReader::text() {
    if (at_ + 2 > data_.size()) {
        ok_ = false;
        return {};
    }
    // This is the writer's two-byte little-endian prefix, so the bytes 03 00 followed by abc read
    // as "abc".
    const int length = quint8(data_.at(at_)) | quint8(data_.at(at_ + 1)) << 8;
    at_ += 2;
    if (at_ + length > data_.size()) {
        ok_ = false;
        return {};
    }
    const QString value = QString::fromUtf8(data_.constData() + at_, length);
    at_ += length;
    return value;
}

// Takes whatever remains, possibly nothing, and never clears ok_.
QByteArray PayloadReader::rest() {
    const QByteArray value = data_.mid(at_);
    at_ = data_.size();
    return value;
}

QByteArray encodeSamples(const QVector<qint16>& samples) {
    QByteArray out;
    out.resize(samples.size() * 2);
    for (qsizetype i = 0; i < samples.size(); ++i) {
        // The cast to unsigned keeps the shifts well defined for negative samples: -2 becomes
        // 0xFFFE and is stored as FE FF.
        const auto v = quint16(samples[i]);
        out[2 * i] = char(v & 0xff);
        out[2 * i + 1] = char(v >> 8);
    }
    return out;
}

std::optional<QVector<qint16>> decodeSamples(const QByteArray& bytes) {
    // An odd byte count rejects the whole payload rather than dropping the last byte.
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    QVector<qint16> samples(bytes.size() / 2);
    const auto* u = reinterpret_cast<const unsigned char*>(bytes.constData());
    for (qsizetype i = 0; i < samples.size(); ++i)
        samples[i] = qint16(quint16(u[2 * i]) | quint16(u[2 * i + 1]) << 8);
    return samples;
}

QString portsFolder(const QString& appFolder) {
    return appFolder + QStringLiteral("/Ports");
}

QString lineSocketPath(const QString& appFolder, int line) {
    return portsFolder(appFolder) + QStringLiteral("/Line%1.sock").arg(line);
}

QString lineLockPath(const QString& appFolder, int line) {
    return portsFolder(appFolder) + QStringLiteral("/Line%1.lock").arg(line);
}

QString modemLinkPath(const QString& appFolder, int port) {
    return portsFolder(appFolder) + QStringLiteral("/COM%1").arg(port);
}

int listenUnix(const QString& path, QString* error) {
    sockaddr_un address;
    int dirFd = -1;
    int code = 0;
    if (!makeAddress(path, &address, &dirFd, &code)) {
        *error = QString::fromLocal8Bit(std::strerror(code));
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        if (dirFd >= 0)
            ::close(dirFd);
        return -1;
    }
    ::unlink(address.sun_path);
    // The unlink just before this removes a leftover file so bind can create the socket. Both
    // calls use the possibly /proc-based address, so dirFd must stay open until here.
    const bool bound =
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && ::listen(fd, 8) == 0;
    // errno is kept before close can overwrite it.
    const int saved = errno;
    if (dirFd >= 0)
        ::close(dirFd);
    if (!bound) {
        *error = QString::fromLocal8Bit(std::strerror(saved));
        ::close(fd);
        return -1;
    }
    ::chmod(QFile::encodeName(path).constData(), 0600);
    return fd;
}

int connectUnix(const QString& path, int* error) {
    sockaddr_un address;
    int dirFd = -1;
    if (!makeAddress(path, &address, &dirFd, error))
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = errno;
        if (dirFd >= 0)
            ::close(dirFd);
        return -1;
    }
    int result;
    // connect is repeated while a signal interrupts it.
    do {
        result = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    } while (result != 0 && errno == EINTR);
    // errno is saved before dirFd is closed, for the same reason as in listenUnix.
    const int saved = errno;
    if (dirFd >= 0)
        ::close(dirFd);
    if (result != 0) {
        *error = saved;
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace zolt::telephony::sim
