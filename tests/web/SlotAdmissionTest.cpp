// Who gives way when every slot is taken: a finished reply first, then a
// client still sending its request, and a reply being taken last; and a
// flood of silent connections, from a few addresses or from hundreds, keeps
// no page waiting.
#include "tests/web/WebFixture.h"

#include "tests/support/Programs.h"
#include "web/SlotAdmission.h"

#include <QElapsedTimer>
#include <QStringList>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <array>
#include <atomic>
#include <cerrno>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace zolt::test;
using namespace std::chrono_literals;

namespace {

constexpr int kSlots = 256;

// Raw connections closed with the test.
class Connections {
public:
    ~Connections() {
        for (int fd : fds_)
            ::close(fd);
    }
    // A connection from the address that sends bytes and then nothing more.
    int open(quint16 port, const QString& from, const QByteArray& bytes, int receiveBuffer = 0) {
        // Small segments and a small buffer: the server holds little for a
        // reply that is never read.
        const int fd = rawConnect(port, from, receiveBuffer, receiveBuffer > 0 ? 1400 : 0);
        EXPECT_GE(fd, 0) << from.toStdString();
        if (fd >= 0) {
            ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
            fds_.push_back(fd);
        }
        return fd;
    }

private:
    std::vector<int> fds_;
};

// Reads what has come; false once the server has ended the connection.
bool drainOpen(int fd, QByteArray& into) {
    char buffer[16 * 1024];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            into.append(buffer, n);
            continue;
        }
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
    }
}

QByteArray callsRequest(const WebService& svc) {
    return "GET /calls HTTP/1.1\r\nHost: " + svc.hostHeader().toLatin1() + "\r\n\r\n";
}

int gaveWay(const QByteArray& journal, const QString& peer) {
    return countOccurrences(journal, peer.toLatin1() + " gave way");
}

struct OrderCase {
    const char* name;
    // One slot holds a finished reply whose client has not closed yet.
    bool finishedReply;
};

void PrintTo(const OrderCase& order, std::ostream* out) {
    *out << order.name;
}

class WebGivingWay : public ::testing::TestWithParam<OrderCase> {};

TEST_P(WebGivingWay, InTheirOrder) {
    WebService svc({}, {{"ZOLT_WEB_IDLE_MS", "120000"}});
    const zolt::CallRecord call = makeCall(QStringLiteral("2"), QStringLiteral("Ann"), QStringLiteral("555"));
    addCall(svc.home(), call);
    writeMessageFile(svc.home(), call, QByteArray(8 * 1024 * 1024, 'w'));
    ASSERT_TRUE(svc.start());
    const QString sending = kThirdPeer;
    const QString taking = QStringLiteral("127.0.0.4");
    const QString newcomer = QStringLiteral("127.0.0.6");

    // Half the slots for clients still sending their requests, the rest
    // (but one, in the first case) for replies their clients do not read.
    Connections held;
    for (int i = 0; i < kSlots / 2; ++i)
        held.open(svc.port(), sending, "GET /calls HTTP/1.1\r\n");
    const int replies = kSlots / 2 - (GetParam().finishedReply ? 1 : 0);
    const QByteArray wave =
        "GET /messages/Data/Log/2026/12/13/Ann_555_12-13-2026_10-15-30%20PM.wav HTTP/1.1\r\nHost: " +
        svc.hostHeader().toLatin1() + "\r\n\r\n";
    for (int i = 0; i < replies; ++i)
        held.open(svc.port(), taking, wave, 4096);
    ASSERT_TRUE(waitUntil(
        [&] {
            return countOccurrences(svc.journal(QStringLiteral("_WWW.txt")), ".wav HTTP/1.1\" 200") ==
                   replies;
        },
        60s));

    QString expected = sending;
    if (GetParam().finishedReply) {
        // A finished reply waits a little for its client to close: a client
        // that sent more than its request gets the whole reply and the end of
        // it, and may then take its time. It gives way if the newcomer comes
        // meanwhile; else, on a machine too busy to be that quick, the
        // newcomer finds the slot free and it is tried again.
        for (int attempt = 0; attempt < 5 && expected == sending; ++attempt) {
            const QString finished = QStringLiteral("127.0.1.%1").arg(attempt + 1);
            const int fd = held.open(svc.port(), finished, callsRequest(svc) + "more");
            QByteArray reply;
            ASSERT_TRUE(waitUntil([&] { return !drainOpen(fd, reply); }, 60s));
            ASSERT_TRUE(reply.endsWith("</html>"));
            const HttpResult next = sendRaw(svc.port(), callsRequest(svc), 30000, newcomer);
            EXPECT_EQ(next.status, 200);
            if (gaveWay(svc.journal(QStringLiteral("_WWW.txt")), finished) > 0)
                expected = finished;
        }
        EXPECT_NE(expected.toStdString(), sending.toStdString()) << "the finished reply never gave way";
    } else {
        EXPECT_EQ(sendRaw(svc.port(), callsRequest(svc), 30000, newcomer).status, 200);
    }
    const QByteArray journal = svc.journal(QStringLiteral("_WWW.txt"));
    EXPECT_EQ(gaveWay(journal, expected), 1);
    for (const QString& other : {sending, taking}) {
        if (other != expected) {
            EXPECT_EQ(gaveWay(journal, other), 0) << other.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Order, WebGivingWay,
                         ::testing::Values(OrderCase{"AFinishedReplyGivesWayFirst", true},
                                           OrderCase{"ThenAClientStillSendingItsRequest", false}),
                         [](const ::testing::TestParamInfo<OrderCase>& order) {
                             return std::string(order.param.name);
                         });

// Connections that never send anything, from many addresses, each made again
// as soon as the server closes it; on a thread of its own, so it keeps up
// whatever the test does meanwhile.
class SilentFlood {
public:
    SilentFlood(quint16 port, const QStringList& from, int perAddress) : port_(port) {
        epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
        for (const QString& address : from)
            for (int i = 0; i < perAddress; ++i)
                sources_.push_back(address);
        for (size_t i = 0; i < size_t(sources_.size()); ++i)
            open(i);
        thread_ = std::thread([this] { run(); });
    }
    ~SilentFlood() {
        stop_ = true;
        thread_.join();
        for (int fd : fds_)
            ::close(fd);
        ::close(epoll_);
    }
    int renewed() const { return renewed_; }

private:
    void open(size_t i) {
        if (fds_.size() <= i)
            fds_.resize(i + 1, -1);
        const QByteArray from = sources_[i].toLatin1();
        const bool v6 = from.contains(':');
        const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof on);
        if (v6) {
            ::setsockopt(fd, IPPROTO_IPV6, IPV6_FREEBIND, &on, sizeof on);
            sockaddr_in6 local{};
            local.sin6_family = AF_INET6;
            ::inet_pton(AF_INET6, from.constData(), &local.sin6_addr);
            sockaddr_in6 server{};
            server.sin6_family = AF_INET6;
            server.sin6_port = htons(port_);
            server.sin6_addr = in6addr_loopback;
            ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local);
            ::connect(fd, reinterpret_cast<const sockaddr*>(&server), sizeof server);
        } else {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            ::inet_pton(AF_INET, from.constData(), &local.sin_addr);
            sockaddr_in server{};
            server.sin_family = AF_INET;
            server.sin_port = htons(port_);
            server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local);
            ::connect(fd, reinterpret_cast<const sockaddr*>(&server), sizeof server);
        }
        epoll_event event{};
        event.events = EPOLLIN | EPOLLRDHUP;
        event.data.u64 = i;
        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
        fds_[i] = fd;
    }
    void run() {
        epoll_event events[256];
        while (!stop_) {
            const int n = ::epoll_wait(epoll_, events, 256, 50);
            for (int k = 0; k < n; ++k) {
                const size_t i = events[k].data.u64;
                ::close(fds_[i]);
                open(i);
                ++renewed_;
            }
        }
    }

    quint16 port_;
    int epoll_ = -1;
    QStringList sources_;
    std::vector<int> fds_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> renewed_{0};
};

// A connection taken a moment before its request arrived has the request
// waiting by the time a slot is chosen to give way: the silent ones give
// way before it, though it is the oldest of them.
TEST(SlotAdmission, AConnectionWhoseRequestHasComeGivesWayAfterSilentOnes) {
    using zolt::web::ClientSlot;
    std::vector<ClientSlot> table(3);
    std::vector<std::array<int, 2>> ends(table.size(), {-1, -1});
    for (size_t i = 0; i < table.size(); ++i) {
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends[i].data()), 0);
        ClientSlot& slot = table[i];
        slot.fd = ends[i][0];
        slot.SlotFree = false;
        slot.phase = ClientSlot::Phase::Reading;
        slot.begun = qint64(i + 1) * 1'000'000'000; // the first is the oldest
    }
    const qint64 now = 10'000'000'000;
    EXPECT_EQ(zolt::web::slotToGiveWay(table, now), 0);
    const QByteArray request = "GET /calls HTTP/1.0\r\n\r\n";
    ASSERT_EQ(::write(ends[0][1], request.constData(), size_t(request.size())), request.size());
    EXPECT_EQ(zolt::web::slotToGiveWay(table, now), 1);
    for (const auto& pair : ends) {
        ::close(pair[0]);
        ::close(pair[1]);
    }
}

const QString kUser = QStringLiteral("owner");
const QString kPass = QStringLiteral("s3cret!pw");

struct FloodCase {
    const char* name;
    // The flood's addresses: IPv4 ones 127.0.2.x, 127.0.3.x, ..., or with
    // v6, as many /64 networks of the test network, each connection of
    // which comes from another address of its network.
    int addresses;
    int perAddress;
    bool v6;
    // The owner's address: one the pages were signed in from before, or
    // one new to them.
    bool knownOwner;
    bool password;
};

void PrintTo(const FloodCase& flood, std::ostream* out) {
    *out << flood.name;
}

class WebSilentFlood : public ::testing::TestWithParam<FloodCase> {};

// Silent newcomers have a second to send their requests before they may give
// way, but only a few per address and a few dozen of all addresses together:
// addresses opening connection after connection cannot keep every slot in
// that shelter, nor leave new connections waiting behind thousands of theirs
// in the system's queue.
TEST_P(WebSilentFlood, KeepsNoPageWaiting) {
    const FloodCase& flood = GetParam();
    raiseDescriptorLimit();
    if (flood.v6 && !testNetworkRouted())
        GTEST_SKIP() << "the IPv6 test network cannot be routed here";
    WebSettings settings;
    if (flood.password)
        settings = {QStringLiteral("1"), kUser, kPass};
    WebService svc(settings);
    ASSERT_TRUE(svc.start());
    const QByteArray request =
        callsRequest(svc).chopped(2) + (flood.password ? basicAuth(kUser, kPass) : QByteArray()) + "\r\n";
    const QString owner = flood.knownOwner ? QStringLiteral("127.0.0.1") : QStringLiteral("127.0.9.1");
    if (flood.knownOwner) {
        ASSERT_EQ(sendRaw(svc.port(), request, 30000, owner).status, 200);
    }

    QStringList sources;
    QStringList names; // as the journal names them
    for (int a = 0; a < flood.addresses; ++a) {
        if (flood.v6) {
            for (int i = 0; i < flood.perAddress; ++i)
                sources.append(testNetworkAddress(a + 1, i + 1));
            names.append(testNetworkName(a + 1));
        } else {
            const QString address = QStringLiteral("127.0.%1.%2").arg(2 + a / 250).arg(a % 250 + 1);
            sources.append(address);
            names.append(address);
        }
    }
    SilentFlood silent(svc.port(), sources, flood.v6 ? 1 : flood.perAddress);
    // Every address of the flood has had a connection pushed out.
    ASSERT_TRUE(waitUntil(
        [&] {
            const QByteArray journal = svc.journal(QStringLiteral("_WWW.txt"));
            for (const QString& name : names)
                if (gaveWay(journal, name) == 0)
                    return false;
            return true;
        },
        120s));

    // Each page is answered within two seconds, whatever the flood does. The
    // server needs only milliseconds to take the connections queued before
    // the page's, so the bound leaves a wide margin for a busy machine.
    const int before = silent.renewed();
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer timer;
        timer.start();
        const HttpResult page = sendRaw(svc.port(), request, 30000, owner);
        const qint64 ms = timer.elapsed();
        EXPECT_EQ(page.status, 200) << i;
        EXPECT_LT(ms, 2000) << i;
        ::testing::Test::RecordProperty("page_ms_" + std::to_string(i), int(ms));
    }
    // The flood went on meanwhile.
    EXPECT_GT(silent.renewed(), before);
    if (flood.v6) {
        // A network's connections are counted as one peer's, and the
        // journal names the network, not each address.
        const QByteArray journal = svc.journal(QStringLiteral("_WWW.txt"));
        EXPECT_FALSE(journal.contains(testNetworkAddress(1, 1).toLatin1() + " gave way"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Floods, WebSilentFlood,
    ::testing::Values(FloodCase{"FiveAddressesOf600", 5, 600, false, true, false},
                      FloodCase{"FiveHundredAddressesOfEight", 500, 8, false, true, false},
                      FloodCase{"FiveHundredAddressesOfEightAndAPassword", 500, 8, false, true, true},
                      FloodCase{"FiveHundredAddressesOfEightAndANewOwnerAddress", 500, 8, false, false, true},
                      FloodCase{"FiveHundredIpv6NetworksOfEight", 500, 8, true, false, true}),
    [](const ::testing::TestParamInfo<FloodCase>& flood) { return std::string(flood.param.name); });

} // namespace
