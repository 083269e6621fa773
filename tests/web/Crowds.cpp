#include "tests/web/Crowds.h"

#include "tests/web/WebFixture.h"

#include <QElapsedTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zolt::test {

SilentFlood::SilentFlood(quint16 port, const QStringList& from, int perAddress) : port_(port) {
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    for (const QString& address : from)
        for (int i = 0; i < perAddress; ++i)
            sources_.push_back(address);
    for (size_t i = 0; i < size_t(sources_.size()); ++i)
        open(i);
    thread_ = std::thread([this] { run(); });
}

SilentFlood::~SilentFlood() {
    stop_ = true;
    thread_.join();
    for (int fd : fds_)
        ::close(fd);
    ::close(epoll_);
}

void SilentFlood::open(size_t i) {
    if (fds_.size() <= i)
        fds_.resize(i + 1, -1);
    // Without waiting for the handshake: thousands are under way at once.
    const int fd = rawConnect(port_, sources_[qsizetype(i)], 0, 0, false);
    if (fd >= 0) {
        epoll_event event{};
        event.events = EPOLLIN | EPOLLRDHUP;
        event.data.u64 = i;
        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
    }
    fds_[i] = fd;
}

void SilentFlood::run() {
    epoll_event events[256];
    while (!stop_) {
        const int n = ::epoll_wait(epoll_, events, 256, 50);
        for (int k = 0; k < n; ++k) {
            const size_t i = events[k].data.u64;
            ::close(fds_[i]);
            open(i);
            ++renewed_;
        }
        // A connection that could not be made (the system's ports or
        // descriptors ran short) is tried again.
        for (size_t i = 0; i < fds_.size() && !stop_; ++i) {
            if (fds_[i] < 0)
                open(i);
        }
    }
}

TrickleReaders::TrickleReaders(quint16 port, QByteArray request, const QStringList& from, int count,
                               qint64 bytesPerSecond, int receiveBuffer, int segmentSize)
    : port_(port), request_(std::move(request)), bytesPerSecond_(bytesPerSecond),
      receiveBuffer_(receiveBuffer), segmentSize_(segmentSize) {
    for (int i = 0; i < count; ++i) {
        clients_.push_back(Client{from[i % from.size()], -1, 0, 0});
        connect(clients_.back(), 0);
    }
    thread_ = std::thread([this] { run(); });
}

TrickleReaders::~TrickleReaders() {
    stop_ = true;
    thread_.join();
    for (const Client& c : clients_)
        ::close(c.fd);
}

void TrickleReaders::connect(Client& c, qint64 nowMs) {
    ++connections_;
    c.fd = rawConnect(port_, c.from, receiveBuffer_, segmentSize_);
    c.taken = 0;
    c.begunMs = nowMs;
    if (c.fd >= 0)
        ::send(c.fd, request_.constData(), size_t(request_.size()), MSG_NOSIGNAL);
}

void TrickleReaders::run() {
    QElapsedTimer clock;
    clock.start();
    char buffer[4096];
    while (!stop_) {
        std::vector<pollfd> fds;
        for (const Client& c : clients_)
            fds.push_back({c.fd, POLLRDHUP, 0});
        ::poll(fds.data(), fds.size(), 100);
        const qint64 now = clock.elapsed();
        for (size_t i = 0; i < clients_.size() && !stop_; ++i) {
            Client& c = clients_[i];
            for (qint64 allowed = bytesPerSecond_ * (now - c.begunMs) / 1000 - c.taken; allowed > 0;) {
                const ssize_t n =
                    ::recv(c.fd, buffer, size_t(std::min<qint64>(allowed, sizeof buffer)), MSG_DONTWAIT);
                if (n <= 0)
                    break;
                c.taken += n;
                allowed -= n;
            }
            if (c.fd < 0 || (fds[i].revents & (POLLHUP | POLLERR | POLLRDHUP)) != 0) {
                if (c.fd >= 0)
                    ++ended_;
                ::close(c.fd);
                connect(c, now);
            }
        }
    }
}

RequestLoop::RequestLoop(quint16 port, QByteArray request, const QStringList& from, int count, int perSecond)
    : port_(port), request_(std::move(request)), perSecond_(perSecond) {
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    for (int i = 0; i < count; ++i) {
        clients_.push_back(Client{from[i % from.size()], -1, {}});
        idle_.push_back(size_t(i));
    }
    thread_ = std::thread([this] { run(); });
}

RequestLoop::~RequestLoop() {
    stop();
    for (const Client& c : clients_)
        ::close(c.fd);
    ::close(epoll_);
}

void RequestLoop::stop() {
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

void RequestLoop::connect(size_t i) {
    Client& c = clients_[i];
    c.received.clear();
    c.fd = rawConnect(port_, c.from);
    if (c.fd < 0) {
        idle_.push_back(i);
        return;
    }
    ++sent_;
    ::send(c.fd, request_.constData(), size_t(request_.size()), MSG_NOSIGNAL);
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.u64 = i;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, c.fd, &event);
}

void RequestLoop::run() {
    QElapsedTimer clock;
    clock.start();
    qint64 allowedSent = 0;
    epoll_event events[256];
    char buffer[16 * 1024];
    while (!stop_) {
        const qint64 budget = perSecond_ > 0 ? perSecond_ * clock.elapsed() / 1000 : qint64(1) << 40;
        while (!idle_.empty() && allowedSent < budget && !stop_) {
            const size_t i = idle_.back();
            idle_.pop_back();
            ++allowedSent;
            connect(i);
        }
        const int n = ::epoll_wait(epoll_, events, 256, 10);
        for (int k = 0; k < n; ++k) {
            const size_t i = events[k].data.u64;
            Client& c = clients_[i];
            bool over = false;
            for (;;) {
                const ssize_t got = ::recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (got > 0) {
                    c.received.append(buffer, got);
                    continue;
                }
                over = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
                const bool reset = got < 0 && over;
                if (over)
                    ++(!reset && c.received.startsWith("HTTP/1.") ? answered_ : cut_);
                break;
            }
            if (over) {
                ::close(c.fd);
                c.fd = -1;
                idle_.push_back(i);
            }
        }
    }
}

} // namespace zolt::test
