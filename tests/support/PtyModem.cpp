/*
 * Opens a pseudo-terminal and plays the modem on its master side, so a program under test can open
 * the terminal's name as if it were a serial port. terminal_ and master_ are set only when every
 * step of the constructor succeeds. received accumulates every byte read until forget clears it,
 * and waitReceived checks that buffer through waitUntil.
 */
#include "tests/support/PtyModem.h"

#include "tests/support/Programs.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace zolt::test {

PtyModem::PtyModem() {
    UniqueFd master(::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!master.valid())
        return;
    char name[128];
    if (::grantpt(master.get()) != 0 || ::unlockpt(master.get()) != 0 ||
        ::ptsname_r(master.get(), name, sizeof(name)) != 0)
        return;
    // Raw, so CR, LF and DLE pass unchanged.
    if (const UniqueFd slave(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC)); slave.valid()) {
        termios tio;
        if (::tcgetattr(slave.get(), &tio) == 0) {
            ::cfmakeraw(&tio);
            ::tcsetattr(slave.get(), TCSANOW, &tio);
        }
    }
    terminal_ = QFile::decodeName(name);
    master_ = std::move(master);
}

bool PtyModem::linkAs(const QString& linkPath) const {
    // The link is made under a .fake name and renamed over linkPath, so it appears in one step and
    // replaces whatever stood there.
    const QByteArray temporary = QFile::encodeName(linkPath + QStringLiteral(".fake"));
    ::unlink(temporary.constData());
    return ::symlink(QFile::encodeName(terminal_).constData(), temporary.constData()) == 0 &&
           ::rename(temporary.constData(), QFile::encodeName(linkPath).constData()) == 0;
}

bool PtyModem::portOpen() const {
    pollfd p{master_.get(), POLLIN, 0};
    if (::poll(&p, 1, 0) < 0)
        return false;
    // POLLHUP on the master means no process holds the terminal open; a poll error also counts as
    // closed.
    return (p.revents & POLLHUP) == 0;
}

void PtyModem::write(const QByteArray& bytes) const {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_.get(), bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // Any error other than EINTR, including EAGAIN on the nonblocking master, drops the bytes
        // not yet written.
        if (n <= 0)
            return;
        done += n;
    }
}

QByteArray PtyModem::received() {
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(master_.get(), buffer, sizeof(buffer));
        if (n > 0) {
            received_.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Nothing more now, or nobody holds the port.
        break;
    }
    return received_;
}

void PtyModem::forget() {
    // Reading what is pending first means bytes already sent are dropped too, and a later
    // waitReceived does not see them.
    received();
    received_.clear();
}

bool PtyModem::waitReceived(const QByteArray& part, std::chrono::milliseconds limit) {
    return waitUntil([&] { return received().contains(part); }, limit);
}

} // namespace zolt::test
