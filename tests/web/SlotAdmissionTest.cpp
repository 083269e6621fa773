// Who gives way when every slot is taken: a finished reply first, then a
// client still sending its request, and a reply being taken last; and a
// flood of silent connections, from a few addresses or from hundreds, keeps
// no page waiting.
#include "tests/web/WebFixture.h"

#include "tests/web/Crowds.h"

#include "tests/support/Programs.h"
#include "web/SlotAdmission.h"

#include <QElapsedTimer>
#include <QStringList>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <array>
#include <atomic>
#include <cerrno>
#include <functional>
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
// What one address holds of that table.
constexpr int kPerPeer = 32;

// A service whose table has kSlots slots.
WebSettings tableOfSlots() {
    WebSettings settings;
    settings.openFiles = openFilesForSlots(kSlots);
    return settings;
}

// Raw connections closed with the test.
class Connections {
public:
    ~Connections() {
        for (int fd : fds_)
            ::close(fd);
    }
    // How many of the connections have something to read (their reply has
    // begun).
    int answered() const {
        int count = 0;
        char byte = 0;
        for (int fd : fds_)
            count += ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0 ? 1 : 0;
        return count;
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
    WebService svc(tableOfSlots(), {{"ZOLT_WEB_IDLE_MS", "120000"}});
    const zolt::CallRecord call = makeCall(QStringLiteral("2"), QStringLiteral("Ann"), QStringLiteral("555"));
    addCall(svc.home(), call);
    writeMessageFile(svc.home(), call, QByteArray(8 * 1024 * 1024, 'w'));
    ASSERT_TRUE(svc.start());
    // Each side from as many addresses as its half of the table needs.
    auto addressesOf = [](int block) {
        QStringList list;
        for (int a = 0; a < kSlots / 2 / kPerPeer; ++a)
            list.append(QStringLiteral("127.0.%1.%2").arg(block).arg(a + 1));
        return list;
    };
    const QStringList sending = addressesOf(2);
    const QStringList taking = addressesOf(3);
    const QString newcomer = QStringLiteral("127.0.0.6");

    // Half the slots for clients still sending their requests, the rest
    // (but one, in the first case) for replies their clients have stopped
    // taking (they never read).
    Connections requests;
    for (int i = 0; i < kSlots / 2; ++i)
        requests.open(svc.port(), sending[i % sending.size()], "GET /calls HTTP/1.1\r\n");
    const int replies = kSlots / 2 - (GetParam().finishedReply ? 1 : 0);
    const QByteArray wave =
        "GET /messages/Data/Log/2026/12/13/Ann_555_12-13-2026_10-15-30%20PM.wav HTTP/1.1\r\nHost: " +
        svc.hostHeader().toLatin1() + "\r\n\r\n";
    Connections held;
    for (int i = 0; i < replies; ++i)
        held.open(svc.port(), taking[i % taking.size()], wave, 4096);
    ASSERT_TRUE(waitUntil([&] { return held.answered() == replies; }, 60s)) << held.answered();

    auto gaveWayOf = [](const QByteArray& journal, const QStringList& peers) {
        int count = 0;
        for (const QString& peer : peers)
            count += gaveWay(journal, peer);
        return count;
    };
    QStringList expected = sending;
    if (GetParam().finishedReply) {
        // A finished reply waits a little for its client to close: a client
        // that sent more than its request gets the whole reply and the end of
        // it, and may then take its time. It gives way if the newcomer comes
        // meanwhile; else, on a machine too busy to be that quick, the
        // newcomer finds the slot free and it is tried again.
        for (int attempt = 0; attempt < 5 && expected == sending; ++attempt) {
            const QString finished = QStringLiteral("127.0.1.%1").arg(attempt + 1);
            const int fd = requests.open(svc.port(), finished, callsRequest(svc) + "more");
            QByteArray reply;
            ASSERT_TRUE(waitUntil([&] { return !drainOpen(fd, reply); }, 60s));
            ASSERT_TRUE(reply.endsWith("</html>"));
            const HttpResult next = sendRaw(svc.port(), callsRequest(svc), 30000, newcomer);
            EXPECT_EQ(next.status, 200);
            if (gaveWay(svc.journal(QStringLiteral("_WWW.txt")), finished) > 0)
                expected = QStringList{finished};
        }
        EXPECT_NE(expected, sending) << "the finished reply never gave way";
    } else {
        EXPECT_EQ(sendRaw(svc.port(), callsRequest(svc), 30000, newcomer).status, 200);
    }
    const QByteArray journal = svc.journal(QStringLiteral("_WWW.txt"));
    EXPECT_EQ(gaveWayOf(journal, expected), 1);
    for (const QStringList& other : {sending, taking}) {
        if (other != expected) {
            EXPECT_EQ(gaveWayOf(journal, other), 0) << other.join(' ').toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Order, WebGivingWay,
                         ::testing::Values(OrderCase{"AFinishedReplyGivesWayFirst", true},
                                           OrderCase{"ThenAClientStillSendingItsRequest", false}),
                         [](const ::testing::TestParamInfo<OrderCase>& order) {
                             return std::string(order.param.name);
                         });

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
    EXPECT_EQ(zolt::web::slotToGiveWay(table, now, true), 0);
    const QByteArray request = "GET /calls HTTP/1.0\r\n\r\n";
    ASSERT_EQ(::write(ends[0][1], request.constData(), size_t(request.size())), request.size());
    EXPECT_EQ(zolt::web::slotToGiveWay(table, now, true), 1);
    for (const auto& pair : ends) {
        ::close(pair[0]);
        ::close(pair[1]);
    }
}

// A table of slots on socket pairs, closed with the test.
class SlotTable {
public:
    explicit SlotTable(size_t size) : table(size), ends_(size, {-1, -1}) {
        for (size_t i = 0; i < size; ++i) {
            EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends_[i].data()), 0);
            table[i].fd = ends_[i][0];
            table[i].SlotFree = false;
        }
    }
    ~SlotTable() {
        for (const auto& pair : ends_) {
            ::close(pair[0]);
            ::close(pair[1]);
        }
    }
    // The client's end of slot i.
    int client(size_t i) const { return ends_[i][1]; }

    std::vector<zolt::web::ClientSlot> table;

private:
    std::vector<std::array<int, 2>> ends_;
};

constexpr qint64 kSecond = 1'000'000'000;

// Replies, and newcomers in their first second that have sent nothing. A
// newcomer that sent its request takes the place of the oldest silent one;
// one that sent nothing takes a reply's while fewer than kShelteredOverall
// newcomers are kept, else the oldest silent one's too; and a newcomer
// whose request has come is passed over.
TEST(SlotAdmission, ASilentNewcomerGivesWayToOneThatSentItsRequest) {
    using zolt::web::ClientSlot;
    constexpr size_t kReplies = 3;
    SlotTable pairs(kReplies + zolt::web::kShelteredOverall);
    const qint64 begun = 10 * kSecond;
    for (size_t i = 0; i < pairs.table.size(); ++i) {
        ClientSlot& slot = pairs.table[i];
        slot.peer = {quint64(i), true};
        if (i < kReplies) {
            slot.phase = ClientSlot::Phase::Replying;
            slot.piece = 1; // its header has gone out
            slot.begun = begun - 2 * kSecond + qint64(i) * kSecond / 10;
            slot.moved = 100'000;
            slot.recent.start(slot.begun);
        } else {
            slot.phase = ClientSlot::Phase::Reading;
            slot.sheltered = true;
            slot.begun = begun + kSecond / 2 + qint64(i) * 1'000'000; // the first is the oldest
        }
    }
    const qint64 now = begun + kSecond;
    const int oldest = int(kReplies);
    const int newestReply = int(kReplies) - 1;
    EXPECT_EQ(zolt::web::slotToGiveWay(pairs.table, now, true), oldest);
    EXPECT_EQ(zolt::web::slotToGiveWay(pairs.table, now, false), oldest);

    // One newcomer kept: a reply (the newest, none judged yet) gives way
    // to one that sent nothing.
    for (size_t i = kReplies + 1; i < pairs.table.size(); ++i)
        pairs.table[i].phase = ClientSlot::Phase::Waiting;
    EXPECT_EQ(zolt::web::slotToGiveWay(pairs.table, now, true), oldest);
    EXPECT_EQ(zolt::web::slotToGiveWay(pairs.table, now, false), newestReply);
    // Its second over, it gives way to any newcomer.
    EXPECT_EQ(zolt::web::slotToGiveWay(pairs.table, now + kSecond, false), oldest);

    const QByteArray request = "GET /calls HTTP/1.0\r\n\r\n";
    ASSERT_EQ(::write(pairs.client(size_t(oldest)), request.constData(), size_t(request.size())),
              request.size());
    EXPECT_EQ(zolt::web::slotToGiveWay(pairs.table, now, true), newestReply);
}

// Replies whose readers all take some, however slowly, never give way: a
// full table of them turns a newcomer away. Once one of them has taken
// nothing for the whole window, it is the one to give way.
TEST(SlotAdmission, RepliesBeingTakenNeverGiveWay) {
    using zolt::web::ClientSlot;
    const qint64 perSecond[] = {1000, 1000, 1000, 600};
    SlotTable pairs(std::size(perSecond));
    const qint64 begun = 10 * kSecond;
    const qint64 now = begun + 8 * kSecond;
    for (size_t i = 0; i < pairs.table.size(); ++i) {
        ClientSlot& slot = pairs.table[i];
        slot.phase = ClientSlot::Phase::Replying;
        slot.piece = 1; // its header has gone out
        slot.peer = {0x7F000002 + i, true};
        slot.begun = begun;
        // Its buffers took 64 KB at once, and it reads steadily since; the
        // last one stops reading after a second.
        const qint64 readFor = i == 3 ? kSecond : now - begun;
        auto taken = [&](qint64 t) {
            return 64 * 1024 + perSecond[i] * (std::min(t - begun, readFor)) / kSecond;
        };
        slot.recent.start(begun);
        slot.recent.sample(begun, 64 * 1024);
        slot.recent.sample(begun + kSecond / 4, 64 * 1024);
        for (qint64 t = begun + kSecond / 2; t <= now; t += kSecond / 4)
            slot.recent.sample(t, taken(t));
        slot.moved = taken(now);
    }
    EXPECT_EQ(zolt::web::slotToGiveWay(pairs.table, now, true), 3);
    EXPECT_EQ(zolt::web::slotToGiveWay(pairs.table, now, false), 3);

    // The one that stopped takes some again: no reply gives way.
    for (qint64 t = now + kSecond / 4; t <= now + kSecond; t += kSecond / 4)
        pairs.table[3].recent.sample(t, pairs.table[3].moved + 1000);
    pairs.table[3].moved += 1000;
    for (size_t i = 0; i < 3; ++i) {
        for (qint64 t = now + kSecond / 4; t <= now + kSecond; t += kSecond / 4)
            pairs.table[i].recent.sample(t, pairs.table[i].moved + perSecond[i] * (t - now) / kSecond);
        pairs.table[i].moved += perSecond[i];
    }
    EXPECT_EQ(zolt::web::slotToGiveWay(pairs.table, now + kSecond, true), -1);
}

// A reader over the loopback device, whose window opens 64 KB at a time
// every two seconds, among clients that came a moment after it, whose
// buffers swallowed a part of their replies and that never read since:
// whenever a newcomer needs a place, the reader is not the one to give way,
// also before its window first opens again.
TEST(SlotAdmission, AReaderWhoseWindowOpensNowAndThenNeverGivesWayToSwallowers) {
    using zolt::web::ClientSlot;
    constexpr qint64 kMs = 1'000'000;
    constexpr qint64 kBurst = 64 * 1024;
    struct Client {
        qint64 begunMs;
        std::function<qint64(qint64)> taken; // by ms since the start
    };
    const Client clients[] = {
        {0, [](qint64 ms) { return ms < 100 ? 0 : kBurst + (ms - 200) / 2000 * kBurst; }},
        {500, [](qint64 ms) { return ms < 600 ? 0 : 2 * kBurst; }},
        {600, [](qint64 ms) { return ms < 700 ? 0 : 2 * kBurst; }},
    };
    for (const qint64 nowMs : {1'400, 2'500, 4'000, 6'500}) {
        SCOPED_TRACE(nowMs);
        SlotTable pairs(std::size(clients));
        for (size_t i = 0; i < std::size(clients); ++i) {
            ClientSlot& slot = pairs.table[i];
            slot.phase = ClientSlot::Phase::Replying;
            slot.piece = 1; // its header has gone out
            slot.peer = {quint64(i), true};
            slot.begun = clients[i].begunMs * kMs;
            slot.recent.start(slot.begun);
            for (qint64 ms = clients[i].begunMs; ms <= nowMs; ms += 250)
                slot.recent.sample(ms * kMs, clients[i].taken(ms));
            slot.moved = clients[i].taken(nowMs);
        }
        EXPECT_NE(zolt::web::slotToGiveWay(pairs.table, nowMs * kMs, true), 0);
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
    WebSettings settings = tableOfSlots();
    if (flood.password) {
        settings.protect = QStringLiteral("1");
        settings.userName = kUser;
        settings.password = kPass;
    }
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
    // Every address of the flood has had a connection pushed out, or
    // refused past its share.
    ASSERT_TRUE(waitUntil(
        [&] {
            const QByteArray journal = svc.journal(QStringLiteral("_WWW.txt"));
            for (const QString& name : names)
                if (gaveWay(journal, name) == 0 && !journal.contains(name.toLatin1() + " refused"))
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
