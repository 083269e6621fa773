/*
 * Routes SIGTERM, SIGINT and SIGHUP through a socket pair. The handler writes the signal number as
 * one byte into one end, a QSocketNotifier on the other end wakes the event loop, and readPending
 * emits terminateRequested for each byte. The destructor restores default handling before closing
 * the pair.
 */
#include "platform/svcmgr/SignalWatcher.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zolt::svcmgr {

namespace {

int gSignalPipe[2] = {-1, -1};

void onSignal(int number) {
    // errno is saved because the interrupted code may read it; the socket is non-blocking, so a
    // full buffer makes the write fail instead of hanging the handler.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[0], &byte, 1);
    errno = saved;
}

} // namespace

SignalWatcher::SignalWatcher(QObject* parent) : QObject(parent) {
    // If the pair cannot be made, no handler is installed and no signal is ever reported.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gSignalPipe) != 0)
        return;
    notifier_ = new QSocketNotifier(gSignalPipe[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SignalWatcher::readPending);

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(number, &action, nullptr);
}

SignalWatcher::~SignalWatcher() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(number, &action, nullptr);
    delete notifier_;
    for (int& fd : gSignalPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void SignalWatcher::readPending() {
    unsigned char byte = 0;
    // Drains every pending byte; the non-blocking read ends the loop once the socket is empty.
    while (::read(gSignalPipe[1], &byte, 1) == 1)
        emit terminateRequested(byte);
}

} // namespace zolt::svcmgr
