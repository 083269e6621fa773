// A message downloaded slowly but steadily, as over a poor mobile link: it is
// never cut, also while hundreds of clients trickle requests a byte a second
// from other addresses to take the slots, or hold every other slot with
// replies they take little of. Each test reads for up to a minute.
#include "tests/web/WebFixture.h"

#include "tests/support/Programs.h"
#include "tests/web/Crowds.h"

#include <QElapsedTimer>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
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
    // segmentSize: the largest segment, 0 for the system's.
    SteadyReader(quint16 port, const QByteArray& request, int segmentSize = 0) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof kReceiveBuffer);
        if (segmentSize > 0)
            ::setsockopt(fd_, IPPROTO_TCP, TCP_MAXSEG, &segmentSize, sizeof segmentSize);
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

    // From now on the reader takes all it gets.
    void hurry() { hurry_ = true; }

    // Takes what the pace allows by now; false once the connection ended.
    bool read() {
        if (error_ != 0 || ended_)
            return false;
        char buffer[64 * 1024];
        for (qint64 allowed = hurry_ ? kFileBytes * 2
                                     : kBytesPerSecond * clock_.elapsed() / 1000 - received_.size();
             allowed > 0;) {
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
    bool ended() const { return ended_; }

private:
    int fd_ = -1;
    int error_ = 0;
    bool ended_ = false;
    bool hurry_ = false;
    QByteArray received_;
    QElapsedTimer clock_;
};

// The addresses of the holders below: as many as it takes for them to fill
// a table of 256 at the share of 32 each.
const QStringList kHolderPeers = {kOtherPeer,
                                  kThirdPeer,
                                  QStringLiteral("127.0.0.6"),
                                  QStringLiteral("127.0.0.7"),
                                  QStringLiteral("127.0.0.8"),
                                  QStringLiteral("127.0.0.9"),
                                  QStringLiteral("127.0.0.10"),
                                  QStringLiteral("127.0.0.11")};

// A service whose table has 256 slots.
WebSettings tableOf256() {
    WebSettings settings;
    settings.openFiles = openFilesForSlots(256);
    return settings;
}

// Whether a holder gave way.
bool aHolderGaveWay(const QByteArray& journal) {
    for (const QString& peer : kHolderPeers)
        if (journal.contains(peer.toLatin1() + " gave way"))
            return true;
    return false;
}

// Many clients from the holders' addresses, each asking for the same reply and
// taking it at the given pace: first fastBytes at once, then bytesPerSecond.
// Each comes back at once when the server closes it and, with renewMs, also
// when it has held its connection that long.
struct Pace {
    qint64 fastBytes = 0;
    qint64 bytesPerSecond = 0;
    qint64 renewMs = 0;
    int receiveBuffer = 0;
};

class Holders {
public:
    Holders(quint16 port, QByteArray request, int count, const Pace& pace)
        : port_(port), request_(std::move(request)), pace_(pace) {
        for (int i = 0; i < count; ++i) {
            clients_.push_back(Client{kHolderPeers[i % kHolderPeers.size()], -1, 0, {}});
            connect(clients_.back());
        }
    }
    ~Holders() {
        for (Client& c : clients_)
            ::close(c.fd);
    }

    void tick() {
        std::vector<pollfd> fds;
        for (const Client& c : clients_)
            fds.push_back({c.fd, POLLRDHUP, 0});
        ::poll(fds.data(), fds.size(), 0);
        char buffer[64 * 1024];
        for (size_t i = 0; i < clients_.size(); ++i) {
            Client& c = clients_[i];
            const qint64 age = c.clock.elapsed();
            for (qint64 allowed = pace_.fastBytes + pace_.bytesPerSecond * age / 1000 - c.taken;
                 allowed > 0;) {
                const ssize_t n = ::recv(c.fd, buffer, size_t(std::min<qint64>(allowed, sizeof buffer)), 0);
                if (n <= 0)
                    break;
                c.taken += n;
                allowed -= n;
            }
            if ((fds[i].revents & (POLLHUP | POLLERR | POLLRDHUP)) != 0 || c.fd < 0 ||
                (pace_.renewMs > 0 && age >= pace_.renewMs)) {
                ::close(c.fd);
                connect(c);
            }
        }
    }
    int connections() const { return connections_; }

private:
    struct Client {
        QString from;
        int fd = -1;
        qint64 taken = 0;
        QElapsedTimer clock;
    };
    void connect(Client& c) {
        ++connections_;
        // Segments as on a real network, and so a send buffer of the server's
        // no larger than such a client needs.
        c.fd = rawConnect(port_, c.from, pace_.receiveBuffer, 1400);
        c.taken = 0;
        c.clock.start();
        if (c.fd >= 0)
            ::send(c.fd, request_.constData(), size_t(request_.size()), MSG_NOSIGNAL);
    }

    quint16 port_;
    QByteArray request_;
    Pace pace_;
    std::vector<Client> clients_;
    int connections_ = 0;
};

QByteArray waveRequest(const WebService& svc) {
    return "GET /messages/Data/Log/2026/12/13/Ann_555_12-13-2026_10-15-30%20PM.wav HTTP/1.1\r\nHost: " +
           svc.hostHeader().toLatin1() + "\r\n\r\n";
}

QByteArray addWave(WebService& svc) {
    const zolt::CallRecord call = makeCall(QStringLiteral("2"), QStringLiteral("Ann"), QStringLiteral("555"));
    addCall(svc.home(), call);
    QByteArray wave(kFileBytes, Qt::Uninitialized);
    for (qsizetype i = 0; i < wave.size(); ++i)
        wave[i] = char(i * 31 + i / 4099);
    writeMessageFile(svc.home(), call, wave);
    return wave;
}

void downloadSteadily(int tricklerCount) {
    WebService svc;
    const QByteArray wave = addWave(svc);
    ASSERT_TRUE(svc.start());

    std::unique_ptr<Tricklers> tricklers;
    if (tricklerCount > 0) {
        tricklers = std::make_unique<Tricklers>(svc.port(), tricklerCount);
        spin(1s);
    }
    SteadyReader reader(svc.port(), waveRequest(svc));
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

// A slow reader from each of hundreds of addresses, more than the table of
// old held, beside the steady download: the server has room for them all,
// and the download never has to give way.
TEST(WebSlowDownload, ASteadyReaderIsNeverCutBesideASlowReaderFromEachOfHundredsOfAddresses) {
    raiseDescriptorLimit();
    WebService svc;
    const QByteArray wave = addWave(svc);
    ASSERT_TRUE(svc.start());
    QStringList addresses;
    for (int a = 0; a < 500; ++a)
        addresses.append(QStringLiteral("127.0.%1.%2").arg(10 + a / 250).arg(a % 250 + 1));
    TrickleReaders readers(svc.port(), waveRequest(svc), addresses, int(addresses.size()), 1024);
    ASSERT_TRUE(waitUntil([&] { return readers.connections() >= int(addresses.size()); }, 60s));
    SteadyReader reader(svc.port(), waveRequest(svc));
    constexpr qint64 kMs = 30'000;
    while (reader.elapsed() < kMs) {
        ASSERT_TRUE(reader.read()) << "cut after " << reader.received().size() << " bytes, "
                                   << reader.elapsed() << " ms: " << std::strerror(reader.error());
        spin(20ms);
    }
    const HttpResult reply = parseHttp(reader.received());
    EXPECT_EQ(reply.status, 200);
    EXPECT_GT(reply.body.size(), kBytesPerSecond * kMs / 1000 * 3 / 4);
    EXPECT_EQ(reply.body, wave.left(reply.body.size()));
    // None of the slow readers had to give way either.
    EXPECT_EQ(readers.ended(), 0);
}

// The system takes megabytes of a reply at once, and gives the server room
// for more only after the client has read a good part of that: meanwhile a
// reader is judged by what it takes, not by what the server could write.
TEST(WebSlowDownload, AReaderDrainingWhatTheSystemHoldsIsNotCut) {
    WebService svc({}, {{"ZOLT_WEB_IDLE_MS", "5000"}});
    const QByteArray wave = addWave(svc);
    ASSERT_TRUE(svc.start());
    SteadyReader reader(svc.port(), waveRequest(svc));
    // Four idle times.
    while (reader.elapsed() < 20'000) {
        ASSERT_TRUE(reader.read()) << "cut after " << reader.received().size() << " bytes, "
                                   << reader.elapsed() << " ms: " << std::strerror(reader.error());
        spin(20ms);
    }
    EXPECT_LT(reader.received().size(), kFileBytes / 2);
    reader.hurry();
    EXPECT_TRUE(waitUntil([&] { return !reader.read(); }, 60s));
    EXPECT_TRUE(reader.ended()) << std::strerror(reader.error());
    EXPECT_TRUE(parseHttp(reader.received()).body == wave);
    EXPECT_FALSE(svc.journal(QStringLiteral("_WWW.txt")).contains("cut:"));
}

struct AttackCase {
    const char* name;
    int holders;
    Pace pace;
};

void PrintTo(const AttackCase& attack, std::ostream* out) {
    *out << attack.name;
}

class WebDownloadUnderAttack : public ::testing::TestWithParam<AttackCase> {};

// While every other slot is held by a reply that took much at first and
// little or nothing since, the steady download is never the one to give way.
TEST_P(WebDownloadUnderAttack, ASteadyDownloadRunsToItsEnd) {
    raiseDescriptorLimit();
    WebService svc(tableOf256());
    const QByteArray wave = addWave(svc);
    ASSERT_TRUE(svc.start());

    // The download has been read steadily for a few seconds when the attack starts.
    SteadyReader reader(svc.port(), waveRequest(svc));
    ASSERT_TRUE(waitUntil(
        [&] {
            EXPECT_TRUE(reader.read());
            return reader.received().size() >= 4 * kBytesPerSecond;
        },
        60s));
    Holders holders(svc.port(), waveRequest(svc), GetParam().holders, GetParam().pace);
    // New connections now and then besides, as ordinary pages.
    std::unique_ptr<PendingGet> page;
    const QString pagesFrom = QStringLiteral("127.0.0.5");
    constexpr qint64 kAttackMs = 20'000;
    QElapsedTimer attack;
    attack.start();
    while (attack.elapsed() < kAttackMs) {
        ASSERT_TRUE(reader.read()) << "cut after " << reader.received().size() << " bytes, "
                                   << attack.elapsed()
                                   << " ms into the attack: " << std::strerror(reader.error());
        holders.tick();
        if (!page || page->received.contains("</html>") ||
            page->socket.state() == QAbstractSocket::UnconnectedState)
            page = std::make_unique<PendingGet>(svc, "/calls", QByteArray(), pagesFrom);
        spin(20ms);
    }
    // The download is still being served from the file, not from what the
    // system holds of it: the server could still have let it go.
    EXPECT_LT(reader.received().size(), kFileBytes / 2);
    EXPECT_GT(holders.connections(), 256);
    reader.hurry();
    EXPECT_TRUE(waitUntil([&] { return !reader.read(); }, 60s));
    EXPECT_TRUE(reader.ended()) << std::strerror(reader.error());
    const HttpResult reply = parseHttp(reader.received());
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body.size(), wave.size());
    EXPECT_TRUE(reply.body == wave);
    const QByteArray journal = svc.journal(QStringLiteral("_WWW.txt"));
    EXPECT_FALSE(journal.contains("127.0.0.1 gave way"));
    // The attack took slots from its own connections all along.
    EXPECT_TRUE(aHolderGaveWay(journal));
}

struct SegmentCase {
    const char* name;
    // The reader's largest segment; 0 for the system's.
    int segmentSize;
};

void PrintTo(const SegmentCase& segments, std::ostream* out) {
    *out << segments.name;
}

class WebFreshDownload : public ::testing::TestWithParam<SegmentCase> {};

// A download just begun is no more likely to give way than a client whose
// buffers swallowed a reply and that never read since: the attack starts
// with the download, time after time. Over a real network the reader's
// window opens a segment at a time, many times a second; over the loopback
// device (the owner's browser on this machine) it opens 64 KB at once, every
// two seconds at this pace, and between those the reader takes nothing.
TEST_P(WebFreshDownload, IsNotCutByConnectionsThatSwallowAReply) {
    raiseDescriptorLimit();
    WebService svc(tableOf256());
    const QByteArray wave = addWave(svc);
    ASSERT_TRUE(svc.start());
    // Past the moment the download's own progress starts to count.
    constexpr qint64 kFirstMs = 7'000;
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        SteadyReader reader(svc.port(), waveRequest(svc), GetParam().segmentSize);
        // Addresses with as many connections as each may hold, one more
        // than the slots with the download's: each connection the server
        // lets go comes back, so one of them gives way after the other.
        Holders holders(svc.port(), waveRequest(svc), 256, {0, 0, 0, 128 * 1024});
        while (reader.elapsed() < kFirstMs) {
            ASSERT_TRUE(reader.read()) << "cut after " << reader.received().size() << " bytes, "
                                       << reader.elapsed() << " ms: " << std::strerror(reader.error());
            holders.tick();
            spin(20ms);
        }
        EXPECT_GT(holders.connections(), 256);
        EXPECT_EQ(parseHttp(reader.received()).body, wave.left(parseHttp(reader.received()).body.size()));
    }
    const QByteArray journal = svc.journal(QStringLiteral("_WWW.txt"));
    EXPECT_FALSE(journal.contains("127.0.0.1 gave way"));
    EXPECT_TRUE(aHolderGaveWay(journal));
}

INSTANTIATE_TEST_SUITE_P(Segments, WebFreshDownload,
                         ::testing::Values(SegmentCase{"OfARealNetwork", 1400},
                                           SegmentCase{"OfTheLoopback", 0}),
                         [](const ::testing::TestParamInfo<SegmentCase>& segments) {
                             return std::string(segments.param.name);
                         });

INSTANTIATE_TEST_SUITE_P(
    Attacks, WebDownloadUnderAttack,
    ::testing::Values(
        // Fresh connections whose receive buffers swallow a part of the
        // reply at once and that never read, renewed every four seconds (a
        // quarter megabyte each here, to spare the machine's memory; a
        // fast link's buffers take megabytes).
        AttackCase{"FreshConnectionsThatSwallowAReply", 256, {0, 0, 4000, 128 * 1024}},
        // Replies taken fast at first (half a megabyte) and then at a
        // kilobyte a second.
        AttackCase{"RepliesTakenFastAndThenATrickle", 255, {512 * 1024, 1024, 0, 64 * 1024}}),
    [](const ::testing::TestParamInfo<AttackCase>& attack) { return std::string(attack.param.name); });

} // namespace
