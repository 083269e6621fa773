/*
 * Plays the far end of one simulated telephone call over a local socket to the service holding a
 * line. start connects, and the service's Welcome frame decides whether this side places a call
 * (Call mode) or waits for the service to dial out (Answer mode); handle dispatches each incoming
 * frame. Rings are driven by ringTimer_, and once the call is answered talkTimer_ sends audio
 * frames paced by talkClock_. Incoming audio goes to the capture file and, for a caller, to a
 * GreetingListener that decides when to start speaking. Every ending goes through finish, which
 * reports on stdout or stderr and leaves the event loop with an Exit code.
 */
#include "FarEnd.h"

#include "common/AppFolder.h"
#include "common/Clock.h"
#include "common/Cp1252.h"

#include <QCoreApplication>
#include <QLocalSocket>

#include <cstdio>
#include <cstring>

namespace zolt::linesim {

using telephony::sim::FrameType;
using telephony::sim::PayloadReader;
using telephony::sim::PayloadWriter;

namespace {

constexpr int kFrameMs = 20;
// A caller takes a breath after the beep; a greeting that never ends (or a
// line that never stops playing) is waited for this long at most.
constexpr int kPauseAfterBeepMs = 200;
constexpr int kLongestGreetingMs = 60000;
// How many 20 ms frames talk may owe before it stops trying to catch up and skips ahead.
constexpr qint64 kMaxCatchUpFrames = 10;
// The line's holder answers at once unless it is busy for a moment.
constexpr int kWelcomeWaitMs = 10000;

// A caller-ID field as the modem prints it: single-byte, without control
// characters that could break or fake a line.
QByteArray modemField(const QString& text) {
    QByteArray out;
    for (const char c : toCp1252(text)) {
        // Keeps every byte from 0x20 upward except 0x7f, so Cp1252 letters above 0x7f pass while
        // CR, LF and other controls are dropped.
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7f)
            out.append(c);
    }
    return out;
}

} // namespace

FarEnd::FarEnd(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {
    ringTimer_.setInterval(options_.ringMs);
    // The same timer paces both kinds of ringing: the caller's own rings in Call mode, or the
    // rings of an outgoing call being answered in Answer mode.
    connect(&ringTimer_, &QTimer::timeout, this,
            [this] { options_.mode == Options::Mode::Call ? ringOut() : outgoingRing(); });
    waitTimer_.setSingleShot(true);
    connect(&waitTimer_, &QTimer::timeout, this,
            [this] { finish(Exit::NoCallCame, QStringLiteral("no outgoing call came")); });
    hangupTimer_.setSingleShot(true);
    connect(&hangupTimer_, &QTimer::timeout, this, [this] {
        send(FrameType::Hangup);
        event(QStringLiteral("HANGUP"));
        finish(Exit::Done);
    });
    listenTimer_.setSingleShot(true);
    connect(&listenTimer_, &QTimer::timeout, this, &FarEnd::startSaying);
    talkTimer_.setTimerType(Qt::PreciseTimer);
    // Fires every half frame; talk works out from the clock how many frames are due, so a late
    // tick is made up rather than drifting.
    talkTimer_.setInterval(kFrameMs / 2);
    connect(&talkTimer_, &QTimer::timeout, this, &FarEnd::talk);
}

FarEnd::~FarEnd() = default;

void FarEnd::event(const QString& text) {
    QByteArray line = text.toUtf8();
    // Control bytes become spaces so that each event stays exactly one stdout line; the flush lets
    // a reader on a pipe see it at once.
    for (char& c : line) {
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    }
    line.append('\n');
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

void FarEnd::start() {
    if (!options_.capture.isEmpty()) {
        QString error;
        // A capture file that cannot be opened ends the run as a usage error before any connection
        // is made.
        if (!capture_.open(options_.capture, &error)) {
            finish(Exit::Usage, error);
            return;
        }
    }
    const QString path = telephony::sim::lineSocketPath(appFolder(), options_.line);
    int error = 0;
    const int fd = telephony::sim::connectUnix(path, &error);
    if (fd < 0) {
        finish(Exit::NoService, QStringLiteral("no service holds line %1 (%2: %3)")
                                    .arg(options_.line)
                                    .arg(path, QString::fromLocal8Bit(std::strerror(error))));
        return;
    }
    socket_ = new QLocalSocket(this);
    connect(socket_, &QLocalSocket::readyRead, this, &FarEnd::readLine);
    connect(socket_, &QLocalSocket::disconnected, this, &FarEnd::lineGone);
    // The socket is wrapped only after connectUnix has succeeded. The watchdog below fails the run
    // if no Welcome frame arrives within kWelcomeWaitMs.
    socket_->setSocketDescriptor(fd, QLocalSocket::ConnectedState, QIODevice::ReadWrite);
    QTimer::singleShot(kWelcomeWaitMs, this, [this] {
        if (!welcomed_)
            finish(Exit::NoService,
                   QStringLiteral("the holder of line %1 does not answer").arg(options_.line));
    });
}

void FarEnd::send(FrameType type, const QByteArray& payload) {
    // Frames sent while not connected are dropped without notice.
    if (socket_ && socket_->state() == QLocalSocket::ConnectedState)
        socket_->write(telephony::sim::encodeFrame(type, payload));
}

void FarEnd::readLine() {
    reader_.append(socket_->readAll());
    // Stops dispatching once finish has run, so frames buffered after an ending are ignored.
    while (!finished_) {
        const auto frame = reader_.next();
        if (!frame)
            break;
        handle(*frame);
    }
    if (reader_.failed())
        finish(Exit::ServiceGone, QStringLiteral("line %1 sent garbage").arg(options_.line));
}

void FarEnd::lineGone() {
    finish(Exit::ServiceGone, QStringLiteral("the service holding line %1 went away").arg(options_.line));
}

void FarEnd::handle(const telephony::sim::Frame& frame) {
    PayloadReader payload(frame.payload);
    switch (frame.type) {
    case FrameType::Welcome: {
        welcomed_ = true;
        // A zero first byte means the service has neither the line nor its modem port open.
        if (payload.u8() == 0) {
            finish(Exit::NoService,
                   QStringLiteral("no service holds line %1: neither the line nor its modem port is open")
                       .arg(options_.line));
            return;
        }
        if (options_.mode == Options::Mode::Call) {
            // The caller's number, the name only when a number is given, and a flag that says
            // whether caller ID is sent at all.
            send(FrameType::Call, PayloadWriter()
                                      .text(options_.from.value_or(QString()))
                                      .text(options_.from ? options_.name : QString())
                                      .u8(options_.from ? 1 : 0)
                                      .data());
        } else {
            send(FrameType::Wait);
        }
        break;
    }
    case FrameType::Busy:
        finish(Exit::Busy, QStringLiteral("line %1 is busy").arg(options_.line));
        break;
    case FrameType::Accepted:
        if (options_.mode == Options::Mode::Call) {
            // The first ring goes out at once; the timer adds one every ringMs.
            ringOut();
            ringTimer_.start();
        } else {
            event(QStringLiteral("WAITING"));
            if (options_.waitMs > 0)
                waitTimer_.start(options_.waitMs);
        }
        break;
    case FrameType::RingAck: {
        const quint8 where = payload.u8();
        // Acks are matched in order with the texts queued by each ring. outgoingRing queues an
        // empty entry, so the queue stays aligned in both modes.
        const QByteArray text = modemSent_.isEmpty() ? QByteArray() : modemSent_.takeFirst();
        if (where & telephony::sim::kModemPortFlag)
            printModem(text);
        break;
    }
    case FrameType::Answered:
        // talking_ makes a repeated Answered frame harmless.
        if (options_.mode == Options::Mode::Call && !talking_) {
            ringTimer_.stop();
            event(QStringLiteral("ANSWERED"));
            startTalking();
        }
        break;
    case FrameType::Dial: {
        // Only the first Dial of an answering far end counts.
        if (options_.mode != Options::Mode::Answer || inCall_)
            break;
        inCall_ = true;
        waitTimer_.stop();
        event(QStringLiteral("DIAL ") + payload.text());
        if (options_.refuse) {
            send(FrameType::Refuse);
            event(QStringLiteral("REFUSED"));
            finish(Exit::Done);
        } else if (options_.afterRings <= 0 && !options_.noAnswer) {
            answerOutgoing();
        } else {
            outgoingRing();
            // The first ring may already have answered (afterRings of 1), in which case no further
            // rings are timed.
            if (!talking_)
                ringTimer_.start();
        }
        break;
    }
    case FrameType::Audio:
        if (talking_) {
            if (const auto samples = telephony::sim::decodeSamples(frame.payload)) {
                capture_.write(*samples);
                if (listener_) {
                    const GreetingListener::Heard heard = listener_->hear(*samples);
                    if (heard == GreetingListener::Heard::BeepEnded)
                        event(QStringLiteral("BEEP"));
                    // Any result other than Listening, whether the beep ended or the listener gave
                    // up, lets the caller start speaking.
                    if (heard != GreetingListener::Heard::Listening)
                        startSaying();
                }
            }
        }
        break;
    case FrameType::Dropped:
        event(QStringLiteral("DROPPED"));
        finish(Exit::Done);
        break;
    default:
        break;
    }
}

QByteArray FarEnd::modemText(int ring) const {
    const QByteArray sep = options_.compactModem ? QByteArray("=") : QByteArray(" = ");
    QByteArray text = "\r\nRING\r\n";
    // Caller ID rides only on the first ring. With compactModem and a number of 5551234, that
    // ring's text holds "NMBR=5551234" between CRLF pairs, after DATE (MMdd) and TIME (HHmm).
    if (ring == 1 && options_.from) {
        const QDateTime at = zolt::now();
        text += "\r\nDATE" + sep + at.toString(QStringLiteral("MMdd")).toLatin1() + "\r\n";
        text += "\r\nTIME" + sep + at.toString(QStringLiteral("HHmm")).toLatin1() + "\r\n";
        text += "\r\nNMBR" + sep + modemField(*options_.from) + "\r\n";
        if (!options_.name.isEmpty())
            text += "\r\nNAME" + sep + modemField(options_.name) + "\r\n";
    }
    return text;
}

void FarEnd::printModem(const QByteArray& text) {
    for (const QByteArray& line : text.split('\n')) {
        // Trimming removes the CR left by splitting on LF, and the blank lines between fields are
        // skipped.
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            event(QStringLiteral("MODEM ") + fromCp1252(trimmed));
    }
}

void FarEnd::ringOut() {
    // Checked before counting, so with rings = 10 ten RING frames are sent and the eleventh tick
    // hangs up.
    if (ring_ >= options_.rings) {
        // Nobody answered: the caller gives up.
        send(FrameType::Hangup);
        event(QStringLiteral("HANGUP"));
        finish(Exit::Done);
        return;
    }
    ++ring_;
    const QByteArray text = modemText(ring_);
    modemSent_.append(text);
    send(FrameType::Ring, PayloadWriter().u32(quint32(ring_)).bytes(text).data());
    event(QStringLiteral("RING %1").arg(ring_));
    if (ring_ == 1 && options_.from) {
        QString line = QStringLiteral("CALLERID ") + *options_.from;
        if (!options_.name.isEmpty())
            line += QLatin1Char(' ') + options_.name;
        event(line);
    }
}

void FarEnd::outgoingRing() {
    ++ring_;
    modemSent_.append(QByteArray());
    send(FrameType::Ring, PayloadWriter().u32(quint32(ring_)).data());
    event(QStringLiteral("RING %1").arg(ring_));
    // With afterRings = 3 the far end answers during the third ring; noAnswer lets it ring until
    // the service gives up.
    if (!options_.noAnswer && ring_ >= options_.afterRings)
        answerOutgoing();
}

void FarEnd::answerOutgoing() {
    ringTimer_.stop();
    send(FrameType::Answer);
    event(QStringLiteral("ANSWERED"));
    startTalking();
}

void FarEnd::startTalking() {
    inCall_ = true;
    talking_ = true;
    // A caller speaks once the greeting and its beep are over; the far end
    // of an outgoing call as soon as it answers.
    const bool sayAtOnce =
        options_.mode == Options::Mode::Answer || options_.sayAtAnswer || options_.say.isEmpty();
    talk_ = std::make_unique<TalkSource>(options_.say, options_.digits, options_.digitMs, options_.keyMs,
                                         sayAtOnce);
    if (!sayAtOnce) {
        listener_ = std::make_unique<GreetingListener>();
        listenTimer_.start(kLongestGreetingMs);
    }
    // Frame count and clock restart together, since talk derives the frames due from both. The
    // hangup timer counts from the answer.
    framesSent_ = 0;
    talkClock_.start();
    talkTimer_.start();
    if (options_.hangupMs >= 0)
        hangupTimer_.start(options_.hangupMs);
}

void FarEnd::startSaying() {
    if (!listener_ || !talk_)
        return;
    // Dropping the listener makes later calls return early, so the timer path and the beep path
    // start speech only once.
    listener_.reset();
    listenTimer_.stop();
    talk_->startSay(kPauseAfterBeepMs);
    event(QStringLiteral("SAYING"));
}

void FarEnd::talk() {
    if (!talking_ || finished_)
        return;
    // Frames due by now, counting the one for the current slot. At 500 ms elapsed, due is 26; with
    // only 10 sent the gap of 16 exceeds the limit, so framesSent_ jumps to 25 and one frame is
    // sent.
    const qint64 due = talkClock_.elapsed() / kFrameMs + 1;
    if (due - framesSent_ > kMaxCatchUpFrames)
        framesSent_ = due - 1;
    while (framesSent_ < due && !finished_) {
        const TalkSource::Frame frame = talk_->next();
        // Keys pressed in this frame go out as Digit frames ahead of the frame's audio.
        for (const QChar key : frame.keys)
            send(FrameType::Digit, PayloadWriter().text(QString(key)).data());
        send(FrameType::Audio, telephony::sim::encodeSamples(frame.samples));
        ++framesSent_;
        if (frame.sayEnded)
            event(QStringLiteral("SAID"));
        if (frame.digitsEnded)
            event(QStringLiteral("DIGITS ") + options_.digits);
    }
}

void FarEnd::finish(int code, const QString& error) {
    // Only the first ending counts; later calls, such as lineGone after a Hangup, return at once.
    if (finished_)
        return;
    finished_ = true;
    ringTimer_.stop();
    waitTimer_.stop();
    hangupTimer_.stop();
    talkTimer_.stop();
    listenTimer_.stop();
    talking_ = false;
    // The count is read before close, so CAPTURED reports the samples written to this file.
    const qint64 captured = capture_.samples();
    capture_.close();
    if (!error.isEmpty()) {
        const QByteArray message = "linesim: " + error.toUtf8() + '\n';
        std::fwrite(message.constData(), 1, size_t(message.size()), stderr);
        std::fflush(stderr);
    }
    if (code == Exit::Done) {
        if (!options_.capture.isEmpty())
            event(QStringLiteral("CAPTURED %1").arg(captured));
        event(QStringLiteral("IDLE"));
    }
    if (socket_) {
        // Detaching the signals keeps the disconnect from reporting the line as gone. Waiting up
        // to 500 ms for pending bytes lets a final Hangup or Refuse reach the service before the
        // socket closes.
        socket_->disconnect(this);
        socket_->flush();
        if (socket_->bytesToWrite() > 0)
            socket_->waitForBytesWritten(500);
        socket_->disconnectFromServer();
    }
    QCoreApplication::exit(code);
}

} // namespace zolt::linesim
