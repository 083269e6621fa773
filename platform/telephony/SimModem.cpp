#include "platform/telephony/SimModem.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <termios.h>
#include <unistd.h>

namespace zolt::telephony::sim {

namespace {

// A command line longer than this is noise; it is dropped.
constexpr qsizetype kMaxCommand = 256;

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

SimModem::SimModem(const QString& linkPath, QObject* parent) : QObject(parent), link_(linkPath) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0) {
        error_ = systemError();
        return;
    }
    char name[128];
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof(name)) != 0) {
        error_ = systemError();
        ::close(master);
        return;
    }
    terminal_ = QFile::decodeName(name);

    // Raw from the start, so CR and LF pass unchanged whoever opens the port.
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave >= 0) {
        termios tio;
        if (::tcgetattr(slave, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::cfsetspeed(&tio, B9600);
            ::tcsetattr(slave, TCSANOW, &tio);
        }
        ::close(slave);
    }

    // The link is replaced in one step, so an opener never finds it missing.
    const QString temporary = link_ + QStringLiteral(".new");
    ::unlink(QFile::encodeName(temporary).constData());
    if (::symlink(name, QFile::encodeName(temporary).constData()) != 0 ||
        ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(link_).constData()) != 0) {
        error_ = systemError();
        ::unlink(QFile::encodeName(temporary).constData());
        ::close(master);
        return;
    }
    master_ = master;

    reader_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
    connect(reader_.get(), &QSocketNotifier::activated, this, &SimModem::readMaster);
    // With nobody on the port the terminal reports a hang-up without end;
    // reading then waits for the port to be opened again.
    openWatch_.setInterval(100);
    connect(&openWatch_, &QTimer::timeout, this, &SimModem::watchForOpen);
    reader_->setEnabled(false);
    // An idle line is not woken ten times a second: an open of the terminal
    // wakes us instead of the timer.
    if (!watchOpenings(name))
        openWatch_.start();
    watchForOpen();
}

bool SimModem::watchOpenings(const char* terminal) {
    openings_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (openings_ < 0)
        return false;
    if (::inotify_add_watch(openings_, terminal, IN_OPEN) < 0) {
        ::close(openings_);
        openings_ = -1;
        return false;
    }
    openingsReader_ = std::make_unique<QSocketNotifier>(openings_, QSocketNotifier::Read);
    connect(openingsReader_.get(), &QSocketNotifier::activated, this, &SimModem::openingsArrived);
    return true;
}

void SimModem::openingsArrived() {
    alignas(inotify_event) char buffer[4096];
    while (::read(openings_, buffer, sizeof(buffer)) > 0) {
    }
    if (!reader_->isEnabled())
        watchForOpen();
}

SimModem::~SimModem() {
    reader_.reset();
    openingsReader_.reset();
    if (openings_ >= 0)
        ::close(openings_);
    if (master_ < 0)
        return;
    // Only our own link goes; a later modem may have replaced it.
    char target[256];
    const QByteArray link = QFile::encodeName(link_);
    const ssize_t n = ::readlink(link.constData(), target, sizeof(target));
    if (n > 0 && QByteArray(target, n) == QFile::encodeName(terminal_))
        ::unlink(link.constData());
    ::close(master_);
}

bool SimModem::portOpen() const {
    if (master_ < 0)
        return false;
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, 0) < 0)
        return false;
    return (p.revents & POLLHUP) == 0;
}

bool SimModem::write(const QByteArray& text) {
    if (!portOpen())
        return false;
    qsizetype done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(master_, text.constData() + done, size_t(text.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // A holder that never reads: the rest of this report is lost.
            return false;
        }
        done += n;
    }
    return true;
}

void SimModem::watchForOpen() {
    if (portOpen()) {
        openWatch_.stop();
        reader_->setEnabled(true);
    }
}

void SimModem::readMaster() {
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(master_, buffer, sizeof(buffer));
        if (n > 0) {
            for (ssize_t i = 0; i < n; ++i) {
                const char c = buffer[i];
                if (c == '\r') {
                    handleLine(pending_);
                    pending_.clear();
                } else if (pending_.size() < kMaxCommand) {
                    pending_.append(c);
                }
            }
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return;
        // EIO: the port was closed.
        pending_.clear();
        reader_->setEnabled(false);
        if (openings_ < 0)
            openWatch_.start();
        else
            watchForOpen(); // opened again before the close was seen
        return;
    }
}

void SimModem::handleLine(QByteArray line) {
    line = line.trimmed();
    if (line.isEmpty())
        return;
    emit command(line);
    const bool at = line.size() >= 2 && line.left(2).toUpper() == "AT";
    write(at ? QByteArrayLiteral("\r\nOK\r\n") : QByteArrayLiteral("\r\nERROR\r\n"));
}

} // namespace zolt::telephony::sim
