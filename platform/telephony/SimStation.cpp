#include "platform/telephony/SimStation.h"

#include "platform/telephony/LineTypes.h"
#include "platform/telephony/SimModem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zolt::telephony::sim {

namespace {

constexpr int kFrameMs = 20;
// A sender that fell further behind than this (the holder was busy) starts
// afresh instead of sending a burst.
constexpr qint64 kMaxCatchUpFrames = 10;
// Audio for a far end that stopped reading is dropped beyond this backlog.
constexpr qint64 kMaxBacklogBytes = 256 * 1024;
// A call the far end hung up goes idle by itself when the holder never drops it.
constexpr int kAutoIdleMs = 10000;
// The station lets go of the line this long after the line and its modem
// port were both given up and no call rings.
constexpr qint64 kReleaseAfterMs = 2000;

QHash<QString, SimStation*>& stations() {
    static QHash<QString, SimStation*> map;
    return map;
}

bool isKey(const QString& key) {
    return key.size() == 1 && QStringLiteral("0123456789*#ABCD").contains(key);
}

} // namespace

SimStation* SimStation::acquire(const QString& appFolder, int line, long* result) {
    const QString folder = QDir(appFolder).absolutePath();
    const QString key = folder + QLatin1Char('#') + QString::number(line);
    if (SimStation* station = stations().value(key)) {
        *result = LineResult::Success;
        return station;
    }
    if (!QDir(folder).exists()) {
        *result = LineResult::ResourceUnavailable;
        return nullptr;
    }
    QDir().mkpath(portsFolder(folder));
    const int lockFd =
        ::open(QFile::encodeName(lineLockPath(folder, line)).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd < 0) {
        *result = LineResult::ResourceUnavailable;
        return nullptr;
    }
    if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        *result = errno == EWOULDBLOCK ? LineResult::Allocated : LineResult::ResourceUnavailable;
        ::close(lockFd);
        return nullptr;
    }
    QString error;
    const QString socketPath = lineSocketPath(folder, line);
    const int listenFd = listenUnix(socketPath, &error);
    if (listenFd < 0) {
        qWarning("simulated line %d: cannot listen on %s: %s", line, qPrintable(socketPath),
                 qPrintable(error));
        ::close(lockFd);
        *result = LineResult::ResourceUnavailable;
        return nullptr;
    }
    auto* station = new SimStation(key, lockFd, listenFd, socketPath, modemLinkPath(folder, line));
    stations().insert(key, station);
    *result = LineResult::Success;
    return station;
}

SimStation::SimStation(const QString& key, int lockFd, int listenFd, const QString& socketPath,
                       const QString& modemLink)
    : QObject(QCoreApplication::instance()), key_(key), lockFd_(lockFd), socketPath_(socketPath) {
    server_ = new QLocalServer(this);
    server_->listen(qintptr(listenFd));
    struct stat st {};
    if (::lstat(QFile::encodeName(socketPath_).constData(), &st) == 0) {
        socketDevice_ = st.st_dev;
        socketInode_ = st.st_ino;
    }
    connect(server_, &QLocalServer::newConnection, this, &SimStation::accept);

    modem_ = new SimModem(modemLink, this);
    if (!modem_->ok())
        qWarning("simulated line: no modem port at %s: %s", qPrintable(modemLink),
                 qPrintable(modem_->error()));

    // One wake-up per frame: the timer keeps its phase, so frames go out on
    // time without a second tick in between.
    pacer_.setTimerType(Qt::PreciseTimer);
    pacer_.setInterval(kFrameMs);
    connect(&pacer_, &QTimer::timeout, this, &SimStation::pace);
    autoIdle_.setSingleShot(true);
    autoIdle_.setInterval(kAutoIdleMs);
    connect(&autoIdle_, &QTimer::timeout, this, [this] {
        if (state_ != CallState::Disconnected)
            return;
        endCall();
        if (attached_)
            emit idle();
    });
    keeper_.setInterval(250);
    connect(&keeper_, &QTimer::timeout, this, &SimStation::housekeeping);
    connect(&socketWatch_, &RemovalWatch::touched, this, &SimStation::housekeeping);
    unusedFor_.start();
    keeper_.start();
    if (socketWatch_.watch(socketPath_) && !socketIntact())
        QTimer::singleShot(0, this, &SimStation::housekeeping);
}

SimStation::~SimStation() {
    if (stations().value(key_) == this)
        stations().remove(key_);
    pacer_.stop();
    const QList<QLocalSocket*> sockets = clients_.keys();
    clients_.clear();
    for (QLocalSocket* socket : sockets) {
        socket->disconnect(this);
        socket->abort();
    }
    delete server_;
    // Only our own socket: another station may have made the line's socket anew.
    if (socketIntact())
        ::unlink(QFile::encodeName(socketPath_).constData());
    delete modem_;
}

bool SimStation::socketIntact() const {
    struct stat st {};
    return socketInode_ != 0 && ::lstat(QFile::encodeName(socketPath_).constData(), &st) == 0 &&
           S_ISSOCK(st.st_mode) && st.st_dev == socketDevice_ && st.st_ino == socketInode_;
}

void SimStation::loseLine(const QString& reason) {
    keeper_.stop();
    socketWatch_.stop();
    pacer_.stop();
    autoIdle_.stop();
    stations().remove(key_);
    const QList<QLocalSocket*> sockets = clients_.keys();
    clients_.clear();
    for (QLocalSocket* socket : sockets) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    endCall();
    // Let go at once, so the line can be opened again before this goes away.
    delete server_;
    server_ = nullptr;
    if (socketIntact())
        ::unlink(QFile::encodeName(socketPath_).constData());
    socketInode_ = 0;
    delete modem_;
    modem_ = nullptr;
    lockFd_.reset();
    emit lost(reason);
    deleteLater();
}

bool SimStation::attach() {
    if (attached_)
        return false;
    attached_ = true;
    // While the line is open the station is never released, and the socket
    // is watched by the kernel: an idle open line is not woken.
    if (socketWatch_.isWatching())
        keeper_.stop();
    ringsSeen_ = 0;
    callerIdShown_ = false;
    // A call rang on the modem before the line opened: the line takes it over.
    if (state_ == CallState::Offering && !letGo_) {
        emit incomingCall();
        if (hasCallerId_ && farRings_ > 0) {
            callerIdShown_ = true;
            emit callerId(name_, number_);
        }
    }
    return true;
}

void SimStation::detach() {
    if (!attached_)
        return;
    attached_ = false;
    unusedFor_.restart();
    if (!keeper_.isActive() && stations().value(key_) == this)
        keeper_.start();
    if (state_ == CallState::Offering) {
        letGo_ = letGo_ || taken_;
        return;
    }
    if (call_)
        send(call_, FrameType::Dropped);
    endCall();
}

void SimStation::taken() {
    if (attached_ && state_ == CallState::Offering && !letGo_)
        taken_ = true;
}

quint8 SimStation::presence() const {
    quint8 flags = 0;
    if (attached_)
        flags |= kLineOpenFlag;
    if (modem_->portOpen())
        flags |= kModemPortFlag;
    return flags;
}

void SimStation::housekeeping() {
    // The far end reaches the line only through its socket.
    if (!server_->isListening())
        return loseLine(QStringLiteral("the line's socket stopped taking calls: ") + server_->errorString());
    if (!socketIntact())
        return loseLine(QStringLiteral("the line's socket %1 was removed").arg(socketPath_));
    // A caller rings on whether or not anyone holds the line: a holder that
    // switches the line off and on again finds the call still ringing.
    if (attached_ || modem_->portOpen() || state_ == CallState::Offering) {
        unusedFor_.restart();
        return;
    }
    if (unusedFor_.elapsed() < kReleaseAfterMs)
        return;
    keeper_.stop();
    socketWatch_.stop();
    stations().remove(key_);
    deleteLater();
}

void SimStation::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        clients_.insert(socket, Client{});
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readClient(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { clientGone(socket); });
        send(socket, FrameType::Welcome, PayloadWriter().u8(presence()).data());
    }
}

void SimStation::send(QLocalSocket* socket, FrameType type, const QByteArray& payload) {
    if (!socket || socket->state() != QLocalSocket::ConnectedState)
        return;
    QByteArray frame = encodeFrame(type, payload);
    // Straight to the socket while nothing waits before it: a buffered write
    // switches the socket's write watch on and off again, and each switch
    // wakes the event loop once more (fifty frames a second).
    if (socket->bytesToWrite() == 0) {
        const ssize_t n = ::send(int(socket->socketDescriptor()), frame.constData(), size_t(frame.size()),
                                 MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n == frame.size())
            return;
        // The rest (or all of it, after an error the socket reports itself)
        // goes the buffered way, behind what was sent.
        if (n > 0)
            frame.remove(0, n);
    }
    socket->write(frame);
}

void SimStation::readClient(QLocalSocket* socket) {
    auto it = clients_.find(socket);
    if (it == clients_.end())
        return;
    it->reader.append(socket->readAll());
    while (auto frame = it->reader.next()) {
        handleFrame(socket, *it, *frame);
        // A frame may end the call and with it this client.
        it = clients_.find(socket);
        if (it == clients_.end())
            return;
    }
    if (it->reader.failed())
        socket->abort();
}

void SimStation::clientGone(QLocalSocket* socket) {
    if (!clients_.remove(socket))
        return;
    socket->deleteLater();
    if (socket == call_.data()) {
        // The far end vanished: for the line it hung up.
        farEndHangup();
    }
    if (socket == waiter_.data())
        waiter_ = nullptr;
}

void SimStation::handleFrame(QLocalSocket* socket, Client& client, const Frame& frame) {
    const bool onCall = socket == call_.data();
    switch (frame.type) {
    case FrameType::Call:
        farEndCall(socket, client, frame.payload);
        break;
    case FrameType::Wait:
        farEndWait(socket, client);
        break;
    case FrameType::Ring:
        if (onCall)
            farEndRing(socket, frame.payload);
        break;
    case FrameType::Answer:
        if (onCall && state_ == CallState::Dialing) {
            state_ = CallState::Connected;
            startAudio();
            emit connected();
        }
        break;
    case FrameType::Refuse:
        if (onCall && state_ == CallState::Dialing) {
            call_ = nullptr;
            state_ = CallState::Disconnected;
            autoIdle_.start();
            emit disconnected();
        }
        break;
    case FrameType::Hangup:
        if (onCall)
            farEndHangup();
        break;
    case FrameType::Digit:
        if (onCall && state_ == CallState::Connected) {
            const QString key = PayloadReader(frame.payload).text();
            if (isKey(key))
                emit digit(key);
        }
        break;
    case FrameType::Audio:
        if (onCall && state_ == CallState::Connected) {
            if (const auto samples = decodeSamples(frame.payload))
                audio_.deliver(*samples);
        }
        break;
    default:
        // Frames of the line's own kind, or unknown: a confused far end.
        socket->abort();
        break;
    }
}

void SimStation::farEndCall(QLocalSocket* socket, Client& client, const QByteArray& payload) {
    PayloadReader reader(payload);
    const QString number = reader.text();
    const QString name = reader.text();
    const bool hasCallerId = reader.u8() != 0;
    if (!reader.ok() || client.role != Role::None || state_ != CallState::None) {
        send(socket, FrameType::Busy);
        return;
    }
    client.role = Role::Caller;
    call_ = socket;
    state_ = CallState::Offering;
    number_ = number;
    name_ = name;
    hasCallerId_ = hasCallerId;
    callerIdShown_ = false;
    ringsSeen_ = 0;
    farRings_ = 0;
    taken_ = false;
    letGo_ = false;
    send(socket, FrameType::Accepted);
    if (attached_)
        emit incomingCall();
}

void SimStation::farEndWait(QLocalSocket* socket, Client& client) {
    if (client.role != Role::None || waiter_) {
        send(socket, FrameType::Busy);
        return;
    }
    client.role = Role::Waiter;
    waiter_ = socket;
    send(socket, FrameType::Accepted);
    deliverDial();
}

void SimStation::farEndRing(QLocalSocket* socket, const QByteArray& payload) {
    PayloadReader reader(payload);
    reader.u32();
    const QByteArray modemText = reader.rest();
    quint8 where = 0;
    if (state_ == CallState::Offering) {
        ++farRings_;
        if (attached_ && !letGo_) {
            where |= kLineOpenFlag;
            emit ring(++ringsSeen_);
            if (hasCallerId_ && !callerIdShown_) {
                callerIdShown_ = true;
                emit callerId(name_, number_);
            }
        }
        if (!modemText.isEmpty() && modem_->write(modemText))
            where |= kModemPortFlag;
    } else if (state_ == CallState::Dialing && attached_) {
        where |= kLineOpenFlag;
    }
    send(socket, FrameType::RingAck, PayloadWriter().u8(where).data());
}

void SimStation::farEndHangup() {
    call_ = nullptr;
    switch (state_) {
    case CallState::Offering:
    case CallState::Dialing:
    case CallState::Connected:
        if (!attached_ || letGo_) {
            endCall();
            return;
        }
        pacer_.stop();
        audio_.setActive(false);
        state_ = CallState::Disconnected;
        autoIdle_.start();
        emit disconnected();
        break;
    default:
        break;
    }
}

void SimStation::deliverDial() {
    if (state_ != CallState::Dialing || call_ || !waiter_)
        return;
    call_ = waiter_;
    waiter_ = nullptr;
    send(call_, FrameType::Dial, PayloadWriter().text(dialled_).data());
}

long SimStation::answer() {
    if (!hasCall())
        return LineResult::NoCall;
    if (state_ != CallState::Offering || !call_)
        return LineResult::InvalidCallState;
    send(call_, FrameType::Answered);
    state_ = CallState::Connected;
    startAudio();
    emit connected();
    return LineResult::Success;
}

long SimStation::drop() {
    if (!hasCall())
        return LineResult::NoCall;
    if (call_)
        send(call_, FrameType::Dropped);
    endCall();
    emit idle();
    return LineResult::Success;
}

long SimStation::dial(const QString& number) {
    if (state_ != CallState::None)
        return LineResult::InvalidCallState;
    state_ = CallState::Dialing;
    dialled_ = number;
    emit dialing();
    deliverDial();
    return LineResult::Success;
}

void SimStation::startAudio() {
    audio_.setActive(true);
    framesSent_ = 0;
    paceClock_.start();
    pacer_.start();
    // The first frame is due at once, not a frame later.
    QTimer::singleShot(0, this, &SimStation::pace);
}

void SimStation::pace() {
    if (state_ != CallState::Connected || !call_) {
        pacer_.stop();
        return;
    }
    qint64 due = paceClock_.elapsed() / kFrameMs + 1;
    if (due - framesSent_ > kMaxCatchUpFrames) {
        framesSent_ = due - 1;
    }
    while (framesSent_ < due && call_) {
        const QVector<qint16> frame = audio_.takeFrame();
        // Taking a frame may tell a listener the playback drained, and that
        // listener may drop the call.
        if (!call_ || state_ != CallState::Connected)
            break;
        if (call_->bytesToWrite() < kMaxBacklogBytes)
            send(call_, FrameType::Audio, encodeSamples(frame));
        ++framesSent_;
    }
}

void SimStation::endCall() {
    pacer_.stop();
    autoIdle_.stop();
    audio_.setActive(false);
    state_ = CallState::None;
    call_ = nullptr;
    hasCallerId_ = false;
    callerIdShown_ = false;
    number_.clear();
    name_.clear();
    dialled_.clear();
    ringsSeen_ = 0;
    farRings_ = 0;
    taken_ = false;
    letGo_ = false;
}

} // namespace zolt::telephony::sim
