/*
 * Binds a nonblocking Unix datagram socket at a file in its own temporary folder and collects
 * whatever arrives there.
 */
#include "tests/support/NotifySocket.h"

#include <QFile>

#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace zolt::test {

NotifySocket::NotifySocket() {
    path_ = dir_.filePath(QStringLiteral("notify"));
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(path_);
    // A path too long to fit sun_path with its terminating zero leaves ok false. addr was zeroed,
    // so the copy below stays terminated.
    if (fd_ < 0 || size_t(p.size()) >= sizeof addr.sun_path)
        return;
    std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
    ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
}

NotifySocket::~NotifySocket() {
    if (fd_ >= 0)
        ::close(fd_);
}

// Drains every queued datagram without blocking and appends each to what was kept before, so every
// call returns the whole history.
QByteArray NotifySocket::received() {
    char buf[4096];
    ssize_t n;
    while (fd_ >= 0 && (n = ::recv(fd_, buf, sizeof buf, 0)) > 0)
        all_ += QByteArray(buf, int(n)) + '\n';
    return all_;
}

} // namespace zolt::test
