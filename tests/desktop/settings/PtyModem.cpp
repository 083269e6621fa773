/*
 * Plays a modem on a pseudo-terminal. The constructor opens the master end non-blocking, makes the
 * slave end raw and keeps its path, which linkAs exposes under a port name. write sends answers
 * through the master, and received drains whatever the other side wrote into an ever-growing
 * buffer that waitReceived polls.
 */
#include "tests/desktop/settings/PtyModem.h"

#include "tests/support/Programs.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace zolt::desktop::test {

PtyModem::PtyModem() {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0)
        return;
    char name[128];
    // Any failure here closes the master and leaves master_ at -1, so ok() reports false and
    // terminal_ stays empty.
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof(name)) != 0) {
        ::close(master);
        return;
    }
    // Raw, so CR, LF and DLE pass unchanged.
    if (const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC); slave >= 0) {
        termios tio;
        if (::tcgetattr(slave, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::tcsetattr(slave, TCSANOW, &tio);
        }
        ::close(slave);
    }
    terminal_ = QFile::decodeName(name);
    master_ = master;
}

PtyModem::~PtyModem() {
    if (master_ >= 0)
        ::close(master_);
}

bool PtyModem::linkAs(const QString& linkPath) const {
    // symlink refuses a path that already exists, so any old link or file goes first.
    QFile::remove(linkPath);
    return ::symlink(QFile::encodeName(terminal_).constData(), QFile::encodeName(linkPath).constData()) == 0;
}

void PtyModem::write(const QByteArray& bytes) const {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += n;
    }
}

QByteArray PtyModem::received() {
    char buffer[512];
    for (;;) {
        // The master is non-blocking, so the loop ends at EAGAIN once the terminal is drained.
        // received_ is never cleared, so each call returns the whole history.
        const ssize_t n = ::read(master_, buffer, sizeof(buffer));
        if (n > 0) {
            received_.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    return received_;
}

bool PtyModem::waitReceived(const QByteArray& part, std::chrono::milliseconds limit) {
    return zolt::test::waitUntil([&] { return received().contains(part); }, limit);
}

} // namespace zolt::desktop::test
