#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <optional>

// The connection between a simulated line and its far end (tools/linesim):
// frames of a type byte, a 32-bit little-endian payload length and the
// payload, in both directions over one Unix stream socket.
namespace zolt::telephony::sim {

enum class FrameType : quint8 {
    // far end -> line
    Call = 1,   // text number, text name, u8 1 when the call carries caller ID
    Wait = 2,   // wait for the next outgoing call
    Ring = 3,   // u32 ring number, the modem's text lines for this ring
    Answer = 4, // the outgoing call is answered
    Refuse = 5, // the outgoing call is refused (busy)
    Hangup = 6,
    Digit = 7, // text: one touch-tone key
    Audio = 8, // 16-bit little-endian samples at 8 kHz
    // line -> far end
    Welcome = 20,  // u8 flags: who holds the line right now
    Busy = 21,     // the line already carries a call (or a waiting far end)
    Accepted = 22, // the call or the wait is taken
    RingAck = 23,  // u8 flags: where the ring went
    Answered = 24, // the incoming call is answered
    Dial = 25,     // text number: an outgoing call for the waiting far end
    Dropped = 26,  // the line dropped the call
};

// Flags of Welcome and RingAck.
constexpr quint8 kLineOpenFlag = 1;
constexpr quint8 kModemPortFlag = 2;

// Larger payloads are a broken peer.
constexpr quint32 kMaxPayload = 16 * 1024;

struct Frame {
    FrameType type;
    QByteArray payload;
};

QByteArray encodeFrame(FrameType type, const QByteArray& payload = {});

// Cuts a byte stream into frames.
class FrameReader {
public:
    void append(const QByteArray& bytes) { buffer_.append(bytes); }
    // The next whole frame; nullopt when none is complete yet or the stream
    // is broken (an oversized frame), which failed() then reports.
    std::optional<Frame> next();
    bool failed() const { return failed_; }

private:
    QByteArray buffer_;
    bool failed_ = false;
};

class PayloadWriter {
public:
    PayloadWriter& u8(quint8 value);
    PayloadWriter& u32(quint32 value);
    PayloadWriter& text(const QString& value);
    PayloadWriter& bytes(const QByteArray& value);
    const QByteArray& data() const { return data_; }

private:
    QByteArray data_;
};

// Reads fields in order; a field beyond the end reads as empty or 0 and
// clears ok().
class PayloadReader {
public:
    explicit PayloadReader(const QByteArray& data) : data_(data) {}
    quint8 u8();
    quint32 u32();
    QString text();
    QByteArray rest();
    bool ok() const { return ok_; }

private:
    QByteArray data_;
    qsizetype at_ = 0;
    bool ok_ = true;
};

QByteArray encodeSamples(const QVector<qint16>& samples);
// nullopt for an odd number of bytes.
std::optional<QVector<qint16>> decodeSamples(const QByteArray& bytes);

// Places in an installation folder.
QString portsFolder(const QString& appFolder);
QString lineSocketPath(const QString& appFolder, int line);
QString lineLockPath(const QString& appFolder, int line);
QString modemLinkPath(const QString& appFolder, int port);

// A listening stream socket at path (close-on-exec, non-blocking); any file
// already there is replaced, so hold the line's lock first. -1 and *error on
// failure. Paths longer than a socket address allows are reached through the
// folder's descriptor, so the socket still lies in its folder.
int listenUnix(const QString& path, QString* error);
// A connected socket (close-on-exec, blocking), or -1 with *error set to errno.
int connectUnix(const QString& path, int* error);

} // namespace zolt::telephony::sim
