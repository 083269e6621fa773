// A message downloaded slowly but steadily, as over a poor mobile link: it is
// never cut, also while hundreds of clients trickle requests a byte a second
// from other addresses to take the slots. Each test reads for a minute.
#include "tests/web/WebFixture.h"

#include "tests/support/Programs.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <vector>

using namespace zolt::test;
using namespace std::chrono_literals;

namespace {

constexpr qint64 kFileBytes = 6 * 1024 * 1024;
constexpr qint64 kBytesPerSecond = 32 * 1024;
constexpr qint64 kReadMs = 60'000;
// Small enough that the reader's window, not its buffer, paces the server.
constexpr int kReceiveBuffer = 64 * 1024;

// Clients that send a request a byte a second and never end it, spread over
// three addresses, each back at once when the server closes on it.
class Tricklers {
public:
    Tricklers(quint16 port, int count) : port_(port) {
        const QString peers[] = {kOtherPeer, kThirdPeer, QStringLiteral("127.0.0.4")};
        for (int i = 0; i < count; ++i) {
            clients_.push_back({peers[i % 3], std::make_unique<QTcpSocket>()});
            connect(clients_.back());
        }
        tick_.start();
    }

    // Each still connected sends its next byte once a second; the others
    // come back.
    void trickle() {
        if (tick_.elapsed() < 1000)
            return;
        tick_.restart();
        for (Client& c : clients_) {
            if (c.socket->state() == QAbstractSocket::ConnectedState) {
                c.socket->write("X");
                continue;
            }
            c.socket = std::make_unique<QTcpSocket>();
            connect(c);
        }
    }
    int reconnects() const { return reconnects_; }

private:
    struct Client {
        QString from;
        std::unique_ptr<QTcpSocket> socket;
    };
    void connect(Client& c) {
        ++reconnects_;
        if (connectFrom(*c.socket, port_, c.from))
            c.socket->write("GET /calls HTTP/1.1\r\n");
    }

    quint16 port_;
    std::vector<Client> clients_;
    QElapsedTimer tick_;
    int reconnects_ = 0;
};

// A plain socket reading the reply no faster than kBytesPerSecond.
class SteadyReader {
public:
    SteadyReader(quint16 port, const QByteArray& request) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof kReceiveBuffer);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(port);
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0 ||
            ::send(fd_, request.constData(), size_t(request.size()), MSG_NOSIGNAL) != request.size())
            error_ = errno;
        clock_.start();
    }
    ~SteadyReader() { ::close(fd_); }

    // Takes what the pace allows by now; false once the connection ended.
    bool read() {
        if (error_ != 0 || ended_)
            return false;
        char buffer[64 * 1024];
        for (qint64 allowed = kBytesPerSecond * clock_.elapsed() / 1000 - received_.size(); allowed > 0;) {
            const ssize_t n =
                ::recv(fd_, buffer, size_t(std::min<qint64>(allowed, sizeof buffer)), MSG_DONTWAIT);
            if (n > 0) {
                received_.append(buffer, n);
                allowed -= n;
                continue;
            }
            if (n == 0)
                ended_ = true;
            else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                error_ = errno;
            break;
        }
        return error_ == 0 && !ended_;
    }
    const QByteArray& received() const { return received_; }
    qint64 elapsed() const { return clock_.elapsed(); }
    int error() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
    bool ended_ = false;
    QByteArray received_;
    QElapsedTimer clock_;
};

void downloadSteadily(int tricklerCount) {
    WebService svc;
    const zolt::CallRecord call = makeCall(QStringLiteral("2"), QStringLiteral("Ann"), QStringLiteral("555"));
    addCall(svc.home(), call);
    QByteArray wave(kFileBytes, Qt::Uninitialized);
    for (qsizetype i = 0; i < wave.size(); ++i)
        wave[i] = char(i * 31 + i / 4099);
    writeMessageFile(svc.home(), call, wave);
    ASSERT_TRUE(svc.start());

    std::unique_ptr<Tricklers> tricklers;
    if (tricklerCount > 0) {
        tricklers = std::make_unique<Tricklers>(svc.port(), tricklerCount);
        spin(1s);
    }
    SteadyReader reader(svc.port(), "GET /messages/Data/Log/2026/12/13/Ann_555_12-13-2026_10-15-30%20PM.wav "
                                    "HTTP/1.1\r\nHost: " +
                                        svc.hostHeader().toLatin1() + "\r\n\r\n");
    // Meanwhile an ordinary page now and then, each awaited in turn.
    std::unique_ptr<PendingGet> page;
    QElapsedTimer pageClock;
    qint64 slowestPageMs = 0;
    int pages = 0;
    while (reader.elapsed() < kReadMs) {
        ASSERT_TRUE(reader.read()) << "cut after " << reader.received().size() << " bytes, "
                                   << reader.elapsed() << " ms: " << std::strerror(reader.error());
        if (tricklers)
            tricklers->trickle();
        if (page && page->received.contains("</html>")) {
            EXPECT_EQ(parseHttp(page->received).status, 200);
            slowestPageMs = std::max(slowestPageMs, pageClock.elapsed());
            ++pages;
            page.reset();
        }
        // A page the server never answers fails here, well before a timed test could.
        ASSERT_TRUE(!page || pageClock.elapsed() < 30'000) << "no page after 30 s";
        if (!page && (pages == 0 || pageClock.elapsed() > 3000)) {
            page = std::make_unique<PendingGet>(svc, "/calls");
            pageClock.start();
        }
        spin(20ms);
    }
    EXPECT_GE(pages, 5);
    // Got at the pace, and the file's own bytes.
    const HttpResult reply = parseHttp(reader.received());
    EXPECT_EQ(reply.status, 200);
    EXPECT_GT(reply.body.size(), kBytesPerSecond * kReadMs / 1000 * 3 / 4);
    EXPECT_EQ(reply.body, wave.left(reply.body.size()));
    EXPECT_FALSE(svc.journal(QStringLiteral("_WWW.txt")).contains("cut:"));
    ::testing::Test::RecordProperty("slowest_page_ms", int(slowestPageMs));
    if (tricklers) {
        // The slots were fought over all along.
        EXPECT_GT(tricklers->reconnects(), tricklerCount + 100);
        ::testing::Test::RecordProperty("trickler_connections", tricklers->reconnects());
    }
}

TEST(WebSlowDownload, ASteadyReaderIsNeverCut) {
    downloadSteadily(0);
}

TEST(WebSlowDownload, ASteadyReaderIsNeverCutWhileHundredsTrickleRequests) {
    downloadSteadily(300);
}

} // namespace
