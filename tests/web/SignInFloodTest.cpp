// Password guessing at scale: thousands of addresses taking turns, and one
// address kept waiting that asks as fast as it is answered.
#include "tests/web/WebFixture.h"

#include "tests/support/Programs.h"

#include <QProcess>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <utility>

using namespace zolt::test;
using namespace std::chrono_literals;

namespace {

const QString kUser = QStringLiteral("owner");
const QString kPass = QStringLiteral("s3cret!pw");

QByteArray signIn(const QString& password) {
    return "GET /calls HTTP/1.0\r\n" + basicAuth(kUser, password) + "\r\n";
}

// Sends raw on its own connection from the loopback address from, without
// waiting: done gets the reply's status (0: none) once the server closes.
void askLater(quint16 port, const QString& from, const QByteArray& raw, std::function<void(int)> done) {
    struct Asking {
        QByteArray received;
        std::function<void(int)> done;
    };
    auto* socket = new QTcpSocket;
    auto asking = std::make_shared<Asking>(Asking{{}, std::move(done)});
    auto finish = [socket, asking] {
        if (!asking->done)
            return;
        asking->received += socket->readAll();
        socket->deleteLater();
        std::exchange(asking->done, nullptr)(parseHttp(asking->received).status);
    };
    QObject::connect(socket, &QTcpSocket::connected, socket, [socket, raw] { socket->write(raw); });
    QObject::connect(socket, &QTcpSocket::readyRead, socket,
                     [socket, asking] { asking->received += socket->readAll(); });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, finish);
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket, finish);
    if (!socket->bind(QHostAddress(from), 0)) {
        finish();
        return;
    }
    socket->connectToHost(QStringLiteral("127.0.0.1"), port);
}

// Addresses 127.10.x.y taking turns, each giving a few wrong passwords one
// after the other, a number of them at a time.
class Guessers {
public:
    Guessers(quint16 port, int addresses, int guessesEach, int atOnce)
        : port_(port), addresses_(addresses), guessesEach_(guessesEach) {
        for (int i = 0; i < atOnce; ++i)
            nextAddress();
    }
    bool done() const { return answered_ == addresses_ * guessesEach_; }
    int count(int status) const { return statuses_.count(status) ? statuses_.at(status) : 0; }

private:
    void nextAddress() {
        if (started_ < addresses_)
            guess(started_++, 0);
    }
    void guess(int address, int guess) {
        const QString from = QStringLiteral("127.10.%1.%2").arg(address / 250).arg(address % 250 + 1);
        askLater(port_, from, signIn(QStringLiteral("guess%1").arg(guess)),
                 [this, address, guess](int status) {
                     ++statuses_[status];
                     ++answered_;
                     if (guess + 1 < guessesEach_)
                         this->guess(address, guess + 1);
                     else
                         nextAddress();
                 });
    }

    quint16 port_;
    int addresses_;
    int guessesEach_;
    int started_ = 0;
    int answered_ = 0;
    std::map<int, int> statuses_;
};

TEST(WebSignInFlood, ThousandsOfAddressesInTurnGetFewGuessesCheckedAndTheOwnerIsLetInEveryTime) {
    WebService svc({QStringLiteral("1"), kUser, kPass});
    ASSERT_TRUE(svc.start());
    // The owner has signed in from its address before.
    ASSERT_EQ(sendRaw(svc.port(), signIn(kPass), 30000, kOtherPeer).status, 200);

    // Meanwhile the owner signs in every half second from that address.
    QList<int> owner;
    int ownerAsking = 0;
    QTimer ownerTimer;
    ownerTimer.setInterval(500);
    auto ownerSignsIn = [&] {
        ++ownerAsking;
        askLater(svc.port(), kOtherPeer, signIn(kPass), [&](int status) {
            owner.append(status);
            --ownerAsking;
        });
    };
    QObject::connect(&ownerTimer, &QTimer::timeout, ownerSignsIn);
    ownerSignsIn();
    ownerTimer.start();

    // 5,000 addresses, 4 wrong guesses each: fewer than one address alone is
    // let through before it must wait.
    Guessers guessers(svc.port(), 5000, 4, 32);
    ASSERT_TRUE(waitUntil([&] { return guessers.done(); }, 600s));
    ownerTimer.stop();
    ASSERT_TRUE(waitUntil([&] { return ownerAsking == 0; }, 60s));

    const int checked = guessers.count(401);
    EXPECT_EQ(checked + guessers.count(429), 20000);
    EXPECT_LE(checked, 2000);
    ASSERT_FALSE(owner.isEmpty());
    EXPECT_EQ(owner.count(200), owner.size()) << owner.size();

    // An address the pages were never signed in from waits now, even with
    // the right password; the owner's is still served. The shared wait may
    // just have run out as the flood ended: a wrong guess from yet another
    // new address finds it on for a while yet, or is checked and starts
    // the next, longer one.
    ASSERT_TRUE(waitUntil(
        [&] {
            const HttpResult guess =
                sendRaw(svc.port(), signIn(QStringLiteral("guess")), 30000, QStringLiteral("127.0.0.4"));
            return guess.status == 401 ||
                   (guess.status == 429 && guess.headers.value("retry-after").toInt() >= 3);
        },
        120s));
    const HttpResult stranger = sendRaw(svc.port(), signIn(kPass), 30000, kThirdPeer);
    EXPECT_EQ(stranger.status, 429);
    EXPECT_TRUE(stranger.body.contains("not signed in from before")) << stranger.body.constData();
    EXPECT_EQ(sendRaw(svc.port(), signIn(kPass), 30000, kOtherPeer).status, 200);

    // The addresses held together are journalled together.
    const QByteArray journal = svc.journal(QStringLiteral("_WWW.txt"));
    EXPECT_EQ(
        countOccurrences(journal, "asked to wait: too many failed sign-ins from all addresses together"), 1)
        << journal.right(2000).constData();
}

TEST(WebSignInFlood, AGuesserKeptWaitingAddsNoJournalLinePerRequest) {
    WebService svc({QStringLiteral("1"), kUser, kPass});
    ASSERT_TRUE(svc.start());
    const QString guesser = QStringLiteral("127.0.0.5");
    ASSERT_TRUE(waitUntil(
        [&] { return sendRaw(svc.port(), signIn(QStringLiteral("guess")), 30000, guesser).status == 429; },
        60s));
    const qsizetype before = svc.journal(QStringLiteral("_WWW.txt")).size();

    // A real client asks as hard as it can, many requests at a time.
    QProcess curl;
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("--no-progress-meter"), QStringLiteral("--parallel"),
                QStringLiteral("--parallel-max"), QStringLiteral("16"), QStringLiteral("--interface"),
                guesser, QStringLiteral("-u"), kUser + QStringLiteral(":guess"), QStringLiteral("-o"),
                QStringLiteral("/dev/null"), QStringLiteral("-w"), QStringLiteral("%{http_code}\\n"),
                QStringLiteral("http://127.0.0.1:%1/calls?n=[1-10000]").arg(svc.port())});
    ASSERT_TRUE(curl.waitForFinished(300000));
    const QList<QByteArray> codes = curl.readAllStandardOutput().split('\n');
    const int waited = int(codes.count("429"));
    EXPECT_GE(waited, 9000) << curl.readAllStandardError().constData();

    // Its wait is journalled once and counted, and the few guesses checked
    // between waits keep their lines: a few hundred bytes, not a line each.
    const QByteArray journal = svc.journal(QStringLiteral("_WWW.txt"));
    EXPECT_LE(journal.size() - before, 4096) << journal.mid(before, 2000).constData();
    const int notices =
        countOccurrences(journal, "127.0.0.5 asked to wait: too many failed sign-ins from it");
    EXPECT_GE(notices, 1);
    EXPECT_LE(notices, 3); // then a line a minute with the count
    EXPECT_EQ(countOccurrences(journal, "\" 429"), 0);
}

// One host has a whole IPv6 /64: a guesser taking turns with its addresses
// waits as one address, and the journal says so once.
TEST(WebSignInFlood, AGuesserTakingTurnsWithTheAddressesOfItsNetworkIsNamedOnce) {
    if (!testNetworkRouted())
        GTEST_SKIP() << "the IPv6 test network cannot be routed here";
    WebService svc({QStringLiteral("1"), kUser, kPass});
    ASSERT_TRUE(svc.start());
    int host = 0;
    auto guess = [&] {
        ++host;
        return sendRaw(svc.port(), signIn(QStringLiteral("guess")), 30000, testNetworkAddress(3, host))
            .status;
    };
    ASSERT_TRUE(waitUntil([&] { return guess() == 429; }, 60s));
    const int waited = host;
    std::map<int, int> statuses;
    for (int i = 0; i < 300; ++i)
        ++statuses[guess()];
    // Some of them may come after a wait was over, and be checked.
    EXPECT_EQ(statuses[429] + statuses[401], 300) << statuses[0];
    EXPECT_GE(statuses[429], 200);

    const QByteArray journal = svc.journal(QStringLiteral("_WWW.txt"));
    const QByteArray notice = "asked to wait: too many failed sign-ins from it";
    EXPECT_GE(countOccurrences(journal, testNetworkName(3).toLatin1() + ' ' + notice), 1);
    EXPECT_LE(countOccurrences(journal, notice), 2) << journal.right(2000).constData();
    for (int h = waited; h <= host; ++h)
        ASSERT_FALSE(journal.contains(testNetworkAddress(3, h).toLatin1() + ' ' + notice)) << h;
}

} // namespace
