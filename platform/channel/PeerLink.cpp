/*
 * Sends frames to one inbox's socket path as a client that only ever writes. open either connects
 * at once or, when the listener's backlog is full, keeps retrying on a single-shot timer. Frames
 * given to enqueue are queued in every state except Closed and are written without blocking once
 * connected, with the remainder waiting for the write notifier. A read notifier watches for the
 * peer hanging up. Every failure ends in close, which discards the queue and leaves the link
 * Closed, so enqueue refuses from then on.
 */
#include "platform/channel/PeerLink.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace zolt::channel {

namespace {
// A peer whose backlog stays full this long is taken as hung.
constexpr int kRetryIntervalMs = 20;
// 250 busy tries spaced 20 ms apart give a peer about five seconds.
constexpr int kMaxConnectTries = 250;
} // namespace

PeerLink::PeerLink(const QString& socketPath) : path_(socketPath) {}

PeerLink::~PeerLink() {
    close();
}

bool PeerLink::open() {
    // Busy still returns true: the link waits and queues frames while the timer retries; only Gone
    // fails.
    switch (tryConnect()) {
    case ConnectResult::Connected:
        state_ = State::Connected;
        startNotifiers();
        return true;
    case ConnectResult::Busy:
        state_ = State::Waiting;
        retryTimer_ = std::make_unique<QTimer>();
        retryTimer_->setSingleShot(true);
        retryTimer_->setInterval(kRetryIntervalMs);
        // The timer is the connection's context, so the handler goes away together with the timer
        // the link owns.
        QObject::connect(retryTimer_.get(), &QTimer::timeout, retryTimer_.get(), [this] { retryConnect(); });
        retryTimer_->start();
        return true;
    case ConnectResult::Gone:
        break;
    }
    close();
    return false;
}

PeerLink::ConnectResult PeerLink::tryConnect() {
    const QByteArray native = QFile::encodeName(path_);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path too long for sun_path can never be reached, so it counts as Gone rather than Busy.
    if (native.size() >= qsizetype(sizeof(address.sun_path)))
        return ConnectResult::Gone;
    std::memcpy(address.sun_path, native.constData(), native.size());

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return ConnectResult::Gone;
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        fd_ = fd;
        return ConnectResult::Connected;
    }
    const int error = errno;
    ::close(fd);
    // On a Unix stream socket that does not block, EAGAIN from connect means the listener's
    // backlog is full.
    if (error == EAGAIN)
        return ConnectResult::Busy;
    if (error == ECONNREFUSED) {
        // Nobody listens: the program that made it ended without removing it.
        struct stat st {};
        // Only a socket file is unlinked, never a file of some other kind found at the path.
        if (::lstat(native.constData(), &st) == 0 && S_ISSOCK(st.st_mode))
            ::unlink(native.constData());
    }
    return ConnectResult::Gone;
}

void PeerLink::startNotifiers() {
    writeNotifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Write);
    writeNotifier_->setEnabled(false);
    // Starts disabled and is enabled only when send would block, so it does not fire while there
    // is nothing to write.
    QObject::connect(writeNotifier_.get(), &QSocketNotifier::activated, writeNotifier_.get(),
                     [this] { writeQueued(); });
    // The peer never writes on this connection: readable means it hung up.
    hangUpNotifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(hangUpNotifier_.get(), &QSocketNotifier::activated, hangUpNotifier_.get(),
                     [this] { checkHangUp(); });
}

bool PeerLink::enqueue(const QByteArray& frame) {
    // A frame is refused whole when the bytes still unsent would pass kMaxQueuedBytes; it is never
    // split.
    if (state_ == State::Closed || pending_ + frame.size() > kMaxQueuedBytes)
        return false;
    queue_.push_back(frame);
    pending_ += frame.size();
    if (state_ == State::Connected)
        writeQueued();
    return true;
}

void PeerLink::pump() {
    if (state_ == State::Waiting)
        retryConnect();
    else if (state_ == State::Connected)
        writeQueued();
}

void PeerLink::writeQueued() {
    while (state_ == State::Connected && !queue_.empty()) {
        const QByteArray& head = queue_.front();
        // MSG_NOSIGNAL turns a vanished peer into EPIPE instead of a signal that would end the
        // process.
        const ssize_t written = ::send(fd_, head.constData() + headOffset_, size_t(head.size() - headOffset_),
                                       MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                writeNotifier_->setEnabled(true);
                return;
            }
            close(); // EPIPE, ECONNRESET: the peer is gone
            return;
        }
        // A partial write advances within the head frame: e.g. sending 4 bytes of a 10-byte frame
        // sets headOffset_ to 4 and lowers pending_ by 4, and the next send starts at byte 4.
        headOffset_ += written;
        pending_ -= written;
        if (headOffset_ == head.size()) {
            queue_.pop_front();
            headOffset_ = 0;
        }
    }
    if (writeNotifier_)
        writeNotifier_->setEnabled(false);
}

void PeerLink::checkHangUp() {
    char byte;
    const ssize_t got = ::recv(fd_, &byte, 1, MSG_DONTWAIT);
    // Stray bytes and transient errors are ignored; a return of 0 (orderly hang-up) or a real
    // error closes the link.
    if (got > 0 || (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)))
        return;
    close();
}

void PeerLink::retryConnect() {
    if (state_ != State::Waiting)
        return;
    switch (tryConnect()) {
    case ConnectResult::Connected:
        state_ = State::Connected;
        if (retryTimer_)
            retryTimer_->stop();
        startNotifiers();
        writeQueued();
        return;
    case ConnectResult::Busy:
        // connectTries_ counts only Busy results; it is never reset, so the limit covers the
        // link's whole waiting period.
        if (++connectTries_ < kMaxConnectTries) {
            if (retryTimer_ && !retryTimer_->isActive())
                retryTimer_->start();
            return;
        }
        break;
    case ConnectResult::Gone:
        break;
    }
    close();
}

void PeerLink::close() {
    state_ = State::Closed;
    // Notifiers and timer are disabled, not deleted: this may run inside their
    // own handlers; they go with the link.
    if (writeNotifier_)
        writeNotifier_->setEnabled(false);
    if (hangUpNotifier_)
        hangUpNotifier_->setEnabled(false);
    if (retryTimer_)
        retryTimer_->stop();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    // Frames not yet sent are discarded, so a closed link loses its backlog.
    queue_.clear();
    headOffset_ = 0;
    pending_ = 0;
}

} // namespace zolt::channel
