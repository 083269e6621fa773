/*
 * Receives texts over a Unix stream socket. listen binds a freshly named socket in a folder,
 * acceptPending takes connections from processes of the same effective user, and readFrom cuts
 * each connection's bytes into texts with that connection's own FrameReader before handing them to
 * the arrival function. Notifiers are retired through deleteLater, so drop, dropAll and
 * stopListening may run inside a notifier's own handler. The device and inode recorded after the
 * rename let socketIntact and stopListening tell this inbox's socket file from another file later
 * placed at the same path.
 */
#include "platform/channel/Inbox.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace zolt::channel {

namespace {

// Bytes read from one connection per wake-up, so one busy sender cannot
// starve the event loop.
constexpr qsizetype kReadBudget = 1024 * 1024;
// Pause before accepting again after an accept error other than an empty backlog.
constexpr int kAcceptPauseMs = 100;

// Shared by every inbox in the process; together with the pid and a random number, it keeps two
// listens from picking the same name.
std::atomic<quint32> socketCounter{0};

QString errnoText(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

// False when the path plus its terminating zero would not fit in sun_path; zeroing the address
// first leaves the copied bytes terminated.
bool fillAddress(const QString& path, sockaddr_un* address) {
    const QByteArray native = QFile::encodeName(path);
    if (native.size() >= qsizetype(sizeof(address->sun_path)))
        return false;
    *address = sockaddr_un{};
    address->sun_family = AF_UNIX;
    std::memcpy(address->sun_path, native.constData(), native.size());
    return true;
}

// A notifier disabled now and deleted once its handler has returned.
void retire(QSocketNotifier*& notifier) {
    if (!notifier)
        return;
    notifier->setEnabled(false);
    notifier->deleteLater();
    notifier = nullptr;
}

} // namespace

Inbox::Inbox(Arrival arrival, QObject* parent) : QObject(parent), arrival_(std::move(arrival)) {}

Inbox::~Inbox() {
    close();
}

bool Inbox::listen(const QString& folder, QString* error, bool* missingFolder) {
    *missingFolder = false;
    // The earlier socket is unlinked and closed here, but connections_ is untouched, so senders
    // that are already connected keep their streams.
    stopListening();

    // The name has the form <pid>-<counter>-<random>, with the random part as eight hex digits
    // padded with zeros, e.g. 4312-7-0a1b2c3d.
    const QString name = QStringLiteral("%1-%2-%3")
                             .arg(::getpid())
                             .arg(++socketCounter)
                             .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    // Bound and listening under a name senders ignore, then renamed: a sender
    // never meets it half made and takes it for a stale socket.
    const QString tempPath = folder + QLatin1Char('/') + name + QStringLiteral(".new");
    const QString finalPath = folder + QLatin1Char('/') + name + QStringLiteral(".sock");
    sockaddr_un address{};
    // Both paths are checked against sun_path, and the address left filled in is the temporary
    // one, which bind uses.
    if (!fillAddress(finalPath, &address) || !fillAddress(tempPath, &address)) {
        *error = QStringLiteral("the socket path %1 is too long").arg(finalPath);
        return false;
    }

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = QStringLiteral("cannot make a socket: %1").arg(errnoText(errno));
        return false;
    }
    const QByteArray tempNative = QFile::encodeName(tempPath);
    const QByteArray finalNative = QFile::encodeName(finalPath);
    // ENOENT here means the folder no longer exists, and it is reported through *missingFolder.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        const int code = errno;
        ::close(fd);
        *missingFolder = code == ENOENT;
        *error = QStringLiteral("cannot bind %1: %2").arg(tempPath, errnoText(code));
        return false;
    }
    // The file is renamed to its .sock name only after listen succeeds; on either failure the
    // temporary file is unlinked.
    if (::listen(fd, SOMAXCONN) != 0 || ::rename(tempNative.constData(), finalNative.constData()) != 0) {
        const int code = errno;
        ::unlink(tempNative.constData());
        ::close(fd);
        *missingFolder = code == ENOENT;
        *error = QStringLiteral("cannot listen on %1: %2").arg(finalPath, errnoText(code));
        return false;
    }
    struct stat st {};
    // Device and inode of the renamed file are kept, so socketIntact can later tell whether the
    // path still names this socket.
    if (::lstat(finalNative.constData(), &st) != 0) {
        const int code = errno;
        ::close(fd);
        *missingFolder = code == ENOENT;
        *error = QStringLiteral("cannot examine %1: %2").arg(finalPath, errnoText(code));
        return false;
    }

    listenFd_ = fd;
    socketPath_ = finalPath;
    socketName_ = name + QStringLiteral(".sock");
    socketDevice_ = st.st_dev;
    socketInode_ = st.st_ino;
    listenNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(listenNotifier_, &QSocketNotifier::activated, this, [this] { acceptPending(); });
    return true;
}

bool Inbox::socketIntact() const {
    if (listenFd_ < 0)
        return false;
    struct stat st {};
    return ::lstat(QFile::encodeName(socketPath_).constData(), &st) == 0 && S_ISSOCK(st.st_mode) &&
           st.st_dev == socketDevice_ && st.st_ino == socketInode_;
}

void Inbox::stopListening() {
    retire(listenNotifier_);
    if (listenFd_ >= 0) {
        // Only our own file: a stranger's file of the same name stays.
        if (socketIntact())
            ::unlink(QFile::encodeName(socketPath_).constData());
        ::close(listenFd_);
        listenFd_ = -1;
    }
    socketPath_.clear();
    socketName_.clear();
}

void Inbox::close() {
    stopListening();
    dropAll();
}

void Inbox::acceptPending() {
    for (;;) {
        // Loops until the backlog is empty (EAGAIN), since one activation may stand for several
        // waiting connections.
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK && listenNotifier_) {
                // Out of descriptors or similar: wait a little instead of spinning.
                listenNotifier_->setEnabled(false);
                QTimer::singleShot(kAcceptPauseMs, this, [this] {
                    if (listenNotifier_)
                        listenNotifier_->setEnabled(true);
                });
            }
            return;
        }
        // A peer whose effective user differs from ours, or whose credentials cannot be read, is
        // closed at once.
        ucred credentials{};
        socklen_t length = sizeof(credentials);
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
            credentials.uid != ::geteuid()) {
            ::close(fd);
            continue;
        }
        // Counts this process's open connections; a process already holding 64 has its 65th
        // connection closed.
        const auto held = std::count_if(connections_.begin(), connections_.end(),
                                        [&](const auto& c) { return c->peer == credentials.pid; });
        if (held >= kMaxConnectionsPerPeer) {
            ::close(fd);
            continue;
        }
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        connection->peer = credentials.pid;
        connection->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        // A connection accepted while paused starts disabled, in line with setPaused.
        connection->notifier->setEnabled(!paused_);
        Connection* raw = connection.get();
        connect(connection->notifier, &QSocketNotifier::activated, this, [this, raw] { readFrom(raw); });
        connections_.push_back(std::move(connection));
    }
}

void Inbox::readFrom(Connection* connection) {
    // Reads in 64 KiB chunks until kReadBudget is reached, which is at most 16 full chunks for 1
    // MiB; anything beyond that is left for a later wake-up.
    char buffer[64 * 1024];
    qsizetype total = 0;
    QList<QByteArray> payloads;
    bool ended = false;
    while (total < kReadBudget) {
        const ssize_t got = ::recv(connection->fd, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (got > 0) {
            total += got;
            if (!connection->reader.feed(buffer, got, payloads)) {
                ended = true; // a frame over the limit: the stream cannot be trusted
                break;
            }
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        ended = true; // the sender closed, or the connection failed
        break;
    }
    // drop frees the Connection, and after it only the local payloads are used.
    if (ended)
        drop(connection);
    // Handed over last: the arrival function may close this inbox.
    for (const QByteArray& payload : payloads)
        arrival_(QString::fromUtf8(payload));
}

void Inbox::drop(Connection* connection) {
    retire(connection->notifier);
    ::close(connection->fd);
    const auto it = std::find_if(connections_.begin(), connections_.end(),
                                 [connection](const auto& owned) { return owned.get() == connection; });
    if (it != connections_.end())
        connections_.erase(it);
}

void Inbox::dropAll() {
    for (auto& connection : connections_) {
        retire(connection->notifier);
        ::close(connection->fd);
    }
    connections_.clear();
}

// Only the connections' notifiers are toggled; the listening socket keeps accepting, and
// acceptPending applies paused_ to each new connection.
void Inbox::setPaused(bool paused) {
    if (paused_ == paused)
        return;
    paused_ = paused;
    for (auto& connection : connections_)
        connection->notifier->setEnabled(!paused);
}

} // namespace zolt::channel
