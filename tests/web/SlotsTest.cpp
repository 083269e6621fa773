// The server's client slots and life: a table of 256 clients at a time (its
// size set by the open-file limit), 32 of them at most for one peer (an
// address, or an IPv6 /64), the idle time that frees
// slots held by idle clients and slow readers, a port that is taken, and the
// hub's "OPEN_WEB" and "CLOSE_WEB".
#include "tests/web/WebFixture.h"

#include "common/ChannelMessage.h"
#include "common/RecordFile.h"
#include "platform/channel/uDi.h"
#include "tests/support/Ports.h"
#include "tests/support/Programs.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace zolt::test;
using namespace std::chrono_literals;

namespace {

constexpr int kSlots = 256;
constexpr int kSlotsPerPeer = 32;

// A service whose table has kSlots slots.
WebSettings tableOfSlots() {
    WebSettings settings;
    settings.openFiles = openFilesForSlots(kSlots);
    return settings;
}

// The addresses that fill the table, 127.0.0.1 first; kThirdPeer and
// 127.0.0.4 are none of them.
QString fillingPeer(int i) {
    const int peer = i / kSlotsPerPeer;
    return peer == 0 ? QStringLiteral("127.0.0.1") : QStringLiteral("127.0.0.%1").arg(peer + 4);
}

std::vector<std::unique_ptr<QTcpSocket>> openIdleClients(quint16 port, int count, const QString& from = {}) {
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (int i = 0; i < count; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        EXPECT_TRUE(connectFrom(*socket, port, from)) << i;
        clients.push_back(std::move(socket));
    }
    return clients;
}

// Every slot, held by as many peers as it takes (one peer may hold only
// its share), 127.0.0.1's first.
std::vector<std::unique_ptr<QTcpSocket>> fillEverySlot(quint16 port) {
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (int i = 0; i < kSlots; i += kSlotsPerPeer) {
        for (auto& c : openIdleClients(port, kSlotsPerPeer, fillingPeer(i)))
            clients.push_back(std::move(c));
    }
    return clients;
}

int stillConnected(const std::vector<std::unique_ptr<QTcpSocket>>& clients) {
    int n = 0;
    for (const auto& c : clients)
        n += c->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    return n;
}

void sendOnProcessChannel(const WebService& svc, const QString& text) {
    auto msg = startProgram(QStringLiteral("zoltmsg"), {QStringLiteral("send"), QStringLiteral("205"), text},
                            const_cast<WebService&>(svc).home().path());
    ASSERT_TRUE(msg->waitForFinished(10000));
    ASSERT_EQ(msg->exitCode(), 0) << msg->readAllStandardError().constData();
}

bool answers(const WebService& svc) {
    return get(svc, "/calls").status == 200;
}

TEST(WebSlots, WithEverySlotHeldTheNextClientTakesTheSlotOfTheIdlestOne) {
    WebService svc(tableOfSlots(), {{"ZOLT_WEB_IDLE_MS", "120000"}});
    ASSERT_TRUE(svc.start());
    auto idle = fillEverySlot(svc.port());
    // Let the server take every one of them.
    spin(1000ms);
    // One of them has sent a part of a request since: it made progress.
    idle.front()->write("GET /ca");
    idle.front()->waitForBytesWritten(5000);
    spin(300ms);

    PendingGet next(svc, "/calls", {}, kThirdPeer);
    EXPECT_TRUE(waitUntil([&] { return next.received.contains("</html>"); }, 60s));
    EXPECT_EQ(parseHttp(next.received).status, 200);
    // The oldest of those that sent nothing gave way; the others are still held.
    EXPECT_TRUE(waitUntil([&] { return idle[1]->state() != QAbstractSocket::ConnectedState; }, 60s));
    for (size_t i = 0; i < idle.size(); ++i)
        EXPECT_EQ(idle[i]->state(),
                  i == 1 ? QAbstractSocket::UnconnectedState : QAbstractSocket::ConnectedState)
            << i;
    EXPECT_TRUE(svc.journal(QStringLiteral("_WWW.txt"))
                    .contains("127.0.0.1 gave way to a new connection: it made least progress"));
}

TEST(WebSlots, SlowClientsFromSeveralAddressesCannotStarveThePages) {
    WebService svc(tableOfSlots(), {{"ZOLT_WEB_IDLE_MS", "120000"}});
    ASSERT_TRUE(svc.start());
    // More slow clients than slots, each address below its share; each
    // sends its request a few bytes at a time and comes back when cut off.
    QStringList peers;
    for (int p = 0; p < 9; ++p)
        peers.append(QStringLiteral("127.0.2.%1").arg(p + 1));
    constexpr int kPerPeer = 30;
    const QByteArray request = "GET /calls HTTP/1.1\r\nHost: " + svc.hostHeader().toLatin1() + "\r\n";
    std::vector<std::unique_ptr<QTcpSocket>> slow;
    std::vector<QString> from;
    for (const QString& peer : peers) {
        for (int i = 0; i < kPerPeer; ++i) {
            slow.push_back(std::make_unique<QTcpSocket>());
            from.push_back(peer);
            ASSERT_TRUE(connectFrom(*slow.back(), svc.port(), peer));
            slow.back()->write(request);
        }
    }
    int reconnects = 0;
    auto trickle = [&] {
        for (size_t i = 0; i < slow.size(); ++i) {
            if (slow[i]->state() == QAbstractSocket::ConnectedState) {
                slow[i]->write("X: y\r\n");
                continue;
            }
            if (reconnects >= 2000)
                continue;
            ++reconnects;
            slow[i] = std::make_unique<QTcpSocket>();
            if (connectFrom(*slow[i], svc.port(), from[i]))
                slow[i]->write(request);
        }
    };
    for (int round = 0; round < 5; ++round) {
        trickle();
        spin(200ms);
    }

    PendingGet ordinary(svc, "/calls");
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30000 && !ordinary.received.contains("</html>")) {
        trickle();
        spin(100ms);
    }
    EXPECT_EQ(parseHttp(ordinary.received).status, 200);
    // The slow clients still hold on: the request got its slot by taking one.
    EXPECT_GE(stillConnected(slow), kSlots - 8);
}

TEST(WebSlots, IdleClientsAreAnsweredAndClosedAfterTheIdleTime) {
    WebService svc(tableOfSlots(), {{"ZOLT_WEB_IDLE_MS", "1000"}});
    ASSERT_TRUE(svc.start());

    // A request that never ends gets 408 and the connection is closed.
    const HttpResult partial = sendRaw(svc.port(), "GET /calls HTTP/1.1\r\nHost: x\r\n", 15000);
    EXPECT_EQ(partial.status, 408);
    EXPECT_TRUE(partial.closed);
    // So is a client sending nothing at all.
    EXPECT_EQ(sendRaw(svc.port(), {}, 15000).status, 408);

    // Idle clients in every slot cannot shut others out for long.
    auto idle = fillEverySlot(svc.port());
    PendingGet next(svc, "/calls", {}, kThirdPeer);
    EXPECT_TRUE(waitUntil([&] { return next.received.contains("</html>"); }, 60s));
    EXPECT_EQ(parseHttp(next.received).status, 200);
    EXPECT_TRUE(waitUntil([&] { return stillConnected(idle) == 0; }, 60s));
}

TEST(WebSlots, OrdinaryRequestsGetThroughAFloodOfClientsThatComeBackAtOnce) {
    WebService svc({}, {{"ZOLT_WEB_IDLE_MS", "120000"}});
    ASSERT_TRUE(svc.start());
    // More clients than slots, each sending the start of a request and
    // coming back the moment it is pushed out, so slots change hands all
    // the time.
    const QString peers[] = {kOtherPeer, kThirdPeer, QStringLiteral("127.0.0.4")};
    std::vector<std::unique_ptr<QTcpSocket>> flood(300);
    int connections = 0;
    auto comeBack = [&] {
        for (size_t i = 0; i < flood.size(); ++i) {
            if (flood[i] && flood[i]->state() != QAbstractSocket::UnconnectedState)
                continue;
            flood[i] = std::make_unique<QTcpSocket>();
            QTcpSocket* socket = flood[i].get();
            socket->bind(QHostAddress(peers[i % 3]), 0);
            QObject::connect(socket, &QTcpSocket::connected, socket,
                             [socket] { socket->write("GET /calls HTTP/1.1\r\n"); });
            socket->connectToHost(QStringLiteral("127.0.0.1"), svc.port());
            ++connections;
        }
    };
    ASSERT_TRUE(waitUntil(
        [&] {
            comeBack();
            return connections > 2 * int(flood.size());
        },
        60s));

    // Each ordinary request is read and answered, however many newcomers
    // arrive in the same moment.
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        PendingGet ordinary(svc, "/calls");
        EXPECT_TRUE(waitUntil(
            [&] {
                comeBack();
                return ordinary.received.contains("</html>") ||
                       ordinary.socket.state() == QAbstractSocket::UnconnectedState;
            },
            60s));
        ordinary.received += ordinary.socket.readAll();
        EXPECT_EQ(parseHttp(ordinary.received).status, 200);
    }
    EXPECT_GT(connections, 3 * int(flood.size()));
}

TEST(WebSlots, OneAddressCannotTakeEverySlot) {
    WebService svc(tableOfSlots(), {{"ZOLT_WEB_IDLE_MS", "120000"}});
    ASSERT_TRUE(svc.start());
    auto idle = openIdleClients(svc.port(), kSlots);
    // The server keeps its share of them and closes the rest at once.
    EXPECT_TRUE(waitUntil([&] { return stillConnected(idle) == kSlotsPerPeer; }, 60s))
        << stillConnected(idle) << svc.state();
    spin(500ms);
    EXPECT_EQ(stillConnected(idle), kSlotsPerPeer) << svc.state();
    EXPECT_TRUE(svc.journal(QStringLiteral("_WWW.txt")).contains("127.0.0.1 refused: too many connections"));

    // The same client trying again and again adds no line for each try.
    for (int i = 0; i < 300; ++i) {
        QTcpSocket again;
        ASSERT_TRUE(connectFrom(again, svc.port()));
        ASSERT_TRUE(again.waitForDisconnected(5000) || again.state() != QAbstractSocket::ConnectedState)
            << i << svc.state();
    }
    const QByteArray journal = svc.journal(QStringLiteral("_WWW.txt"));
    // The first refusal, and within a minute at most one line with the count.
    EXPECT_LE(countOccurrences(journal, "127.0.0.1 refused: too many connections"), 2) << journal.constData();

    // Another peer is served at once.
    const HttpResult r =
        sendRaw(svc.port(), "GET /calls HTTP/1.1\r\nHost: " + svc.hostHeader().toLatin1() + "\r\n\r\n", 10000,
                kOtherPeer);
    EXPECT_EQ(r.status, 200) << svc.state();
    EXPECT_TRUE(r.body.endsWith("</html>"));
    // The same peer again once it lets go of a slot.
    idle.front()->abort();
    EXPECT_TRUE(waitUntil([&] { return get(svc, "/calls").status == 200; }, 60s)) << svc.state();
}

// One host has a whole IPv6 /64: its addresses share one peer's slots, and
// the journal names the network once, not each address refused.
TEST(WebSlots, OneNetworkCannotTakeEverySlotWhateverItsAddresses) {
    if (!testNetworkRouted())
        GTEST_SKIP() << "the IPv6 test network cannot be routed here";
    WebService svc(tableOfSlots(), {{"ZOLT_WEB_IDLE_MS", "120000"}});
    ASSERT_TRUE(svc.start());
    constexpr int kMore = 40;
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (int host = 1; host <= kSlotsPerPeer + kMore; ++host) {
        clients.push_back(std::make_unique<QTcpSocket>());
        ASSERT_TRUE(connectFrom(*clients.back(), svc.port(), testNetworkAddress(5, host))) << host;
    }
    // The first of them are kept, each further one closed at once.
    EXPECT_TRUE(waitUntil([&] { return stillConnected(clients) == kSlotsPerPeer; }, 60s))
        << stillConnected(clients);
    for (int i = 0; i < kSlotsPerPeer; ++i)
        EXPECT_EQ(clients[size_t(i)]->state(), QAbstractSocket::ConnectedState) << i;
    const QByteArray journal = svc.journal(QStringLiteral("_WWW.txt"));
    const QByteArray refused = "refused: too many connections from it";
    EXPECT_EQ(countOccurrences(journal, testNetworkName(5).toLatin1() + ' ' + refused), 1);
    EXPECT_EQ(countOccurrences(journal, refused), 1) << journal.constData();
    // Another peer is served at once.
    EXPECT_EQ(get(svc, "/calls", {}, kOtherPeer).status, 200);
}

TEST(WebSlots, SlowReadersAreCutAndAnOrdinaryRequestIsThenServed) {
    // An idle time that a busy machine's pauses stay well inside: every
    // request must be read and answered before it could run out.
    WebService svc(tableOfSlots(), {{"ZOLT_WEB_IDLE_MS", "3000"}});
    QByteArray big(8 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 7);
    svc.home().write(QStringLiteral("WWW/big.bin"), big);
    ASSERT_TRUE(svc.start());

    // Every slot asks for the large file and then takes it at about 2.5 KB/s,
    // far less than the server asks for within its idle time.
    std::vector<std::unique_ptr<QTcpSocket>> slow;
    for (int i = 0; i < kSlots; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        // A small receive buffer, set before the connection is made, so the
        // system cannot take the file off the server's hands for the client.
        ASSERT_TRUE(socket->bind(QHostAddress(fillingPeer(i)), 0));
        socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
        socket->setReadBufferSize(4096);
        socket->connectToHost(QStringLiteral("127.0.0.1"), svc.port());
        ASSERT_TRUE(socket->waitForConnected(5000));
        // Sent now: a request still in our buffer once the idle time is
        // over gets a 408 in place of the file.
        socket->write("GET /big.bin HTTP/1.1\r\nHost: " + svc.hostHeader().toLatin1() + "\r\n\r\n");
        ASSERT_TRUE(socket->waitForBytesWritten(5000));
        slow.push_back(std::move(socket));
    }
    std::vector<qint64> got(slow.size(), 0);
    // At the pace above however often it is called.
    QElapsedTimer pace;
    pace.start();
    auto readSlowly = [&] {
        if (pace.elapsed() < 200)
            return;
        pace.restart();
        for (size_t i = 0; i < slow.size(); ++i)
            got[i] += slow[i]->read(512).size();
    };
    // Every slot is replying before the next client comes.
    auto replying = [&] {
        int n = 0;
        for (size_t i = 0; i < slow.size(); ++i)
            n += got[i] > 0 || slow[i]->bytesAvailable() > 0 ? 1 : 0;
        return n;
    };
    ASSERT_TRUE(waitUntil(
        [&] {
            readSlowly();
            return replying() == kSlots;
        },
        60s))
        << replying();

    // Steady readers do not give way, but they take too little to keep
    // their slots: once they are cut, the next client is answered.
    EXPECT_TRUE(waitUntil(
        [&] {
            readSlowly();
            PendingGet next(svc, "/calls", {}, kThirdPeer);
            return waitUntil(
                       [&] {
                           readSlowly();
                           return next.received.contains("</html>") ||
                                  next.socket.state() == QAbstractSocket::UnconnectedState;
                       },
                       30s) &&
                   parseHttp(next.received).status == 200;
        },
        60s));
    // Every slow reader's reply is cut, and each client holds a part of the file only.
    EXPECT_TRUE(waitUntil(
        [&] {
            readSlowly();
            return stillConnected(slow) == 0;
        },
        60s))
        << stillConnected(slow);
    for (size_t i = 0; i < slow.size(); ++i) {
        slow[i]->setReadBufferSize(0);
        got[i] += slow[i]->readAll().size();
    }
    EXPECT_TRUE(waitUntil(
        [&] {
            for (size_t i = 0; i < slow.size(); ++i)
                got[i] += slow[i]->readAll().size();
            return stillConnected(slow) == 0;
        },
        60s));
    for (size_t i = 0; i < slow.size(); ++i)
        EXPECT_LT(got[i], big.size()) << i;
    EXPECT_EQ(get(svc, "/big.bin").body, big);
}

TEST(WebSlots, PortInUseIsJournaledAndOpenWebStartsTheServerLater) {
    // Below the range outgoing connections take: closed, the port must stay
    // free for the service to take it.
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::Any, unusedPort()));
    WebSettings settings;
    settings.port = squatter.serverPort();
    WebService svc(settings);
    ASSERT_TRUE(svc.start()); // the squatter answers on the port
    ASSERT_TRUE(waitUntil(
        [&] { return svc.journal(QStringLiteral("_Sys.txt")).contains("Can't opening WWW - "); }, 60s));
    EXPECT_TRUE(svc.journal(QStringLiteral("_Sys.txt")).contains("OpenWeb->Can't opening WWW - "));
    EXPECT_TRUE(svc.journal(QStringLiteral("_WWW.txt")).contains("Can't opening WWW,"));
    EXPECT_EQ(svc.process()->state(), QProcess::Running);

    squatter.close();
    sendOnProcessChannel(svc, QStringLiteral("OPEN_WEB"));
    // The hub stores the switch just after it has (un)loaded the server.
    auto allowed = [&] {
        return svc.setting(QStringLiteral("RemoteAccess\\TabInternetAccess"),
                           QStringLiteral("chkAllowWWWRemoteAccess"));
    };
    EXPECT_TRUE(waitUntil([&] { return answers(svc); }, 60s));
    EXPECT_TRUE(waitUntil([&] { return allowed() == QStringLiteral("1"); }, 60s));

    sendOnProcessChannel(svc, QStringLiteral("CLOSE_WEB"));
    EXPECT_TRUE(waitUntil([&] { return !answers(svc); }, 60s));
    EXPECT_TRUE(waitUntil([&] { return allowed() == QStringLiteral("0"); }, 60s));
    EXPECT_EQ(svc.process()->state(), QProcess::Running);
}

TEST(WebSlots, OpenWebWhileTheCallsPageWaitsForTheListLeavesTheServiceServing) {
    WebService svc;
    addCall(svc.home(), makeCall(QStringLiteral("2"), QStringLiteral("Ann"), QStringLiteral("1")));
    ASSERT_TRUE(svc.start());
    ASSERT_EQ(get(svc, "/calls").status, 200);
    addCall(svc.home(), makeCall(QStringLiteral("2"), QStringLiteral("Bob"), QStringLiteral("2")));
    {
        // The desktop holds the list: the rebuild this request starts waits for it.
        auto lock = zolt::records::LockedFile::open(*zolt::lastListPath(svc.home().path()),
                                                    zolt::records::LockedFile::Open::Existing,
                                                    zolt::records::LockedFile::Lock::Exclusive);
        ASSERT_TRUE(lock);
        PendingGet waiting(svc, "/calls");
        spin(200ms);
        sendOnProcessChannel(svc, QStringLiteral("OPEN_WEB"));
        EXPECT_TRUE(waitUntil([&] { return get(svc, "/options").status == 200; }, 60s));
    }
    EXPECT_TRUE(waitUntil([&] { return get(svc, "/calls").body.contains(">Bob<"); }, 60s));
    EXPECT_EQ(svc.process()->state(), QProcess::Running);
}

TEST(WebSlots, OpenWebTakesNewCredentialsAndPort) {
    WebService svc;
    ASSERT_TRUE(svc.start());
    ASSERT_TRUE(answers(svc));
    const quint16 newPort = unusedPort();
    const QString key = QStringLiteral("RemoteAccess\\TabInternetAccess");
    svc.setSetting(key, QStringLiteral("txtWWWPort"), QString::number(newPort));
    svc.setSetting(key, QStringLiteral("chkWWWProtect"), QStringLiteral("1"));
    svc.setSetting(key, QStringLiteral("txtWWWUserName"), QStringLiteral("me"));
    svc.setSetting(key, QStringLiteral("txtWWWPass"), QStringLiteral("pw"));
    sendOnProcessChannel(svc, QStringLiteral("OPEN_WEB"));

    EXPECT_TRUE(waitUntil([&] { return sendRaw(newPort, "GET / HTTP/1.0\r\n\r\n").status == 401; }, 60s));
    EXPECT_EQ(sendRaw(newPort,
                      "GET / HTTP/1.0\r\n" + basicAuth(QStringLiteral("me"), QStringLiteral("pw")) + "\r\n")
                  .status,
              200);
    EXPECT_FALSE(answers(svc)); // the old port is closed
}

} // namespace
