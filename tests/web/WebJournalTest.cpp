// The web journal as clients see it: a request's line is in the file by the
// time its reply has arrived, even when many requests come at once, every
// line whole; and a journal file moved aside or removed between requests
// gives way to a new file of the day's name; and the counts of repeated
// events held back for the minute's line are written when the server ends.
#include "tests/web/WebFixture.h"

#include "tests/support/Programs.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <barrier>
#include <cerrno>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace zolt::test;
using namespace std::chrono_literals;

namespace {

// Sends raw on a new connection from the loopback address from to the port
// on 127.0.0.1 and reads until the server closes it; empty when nothing came
// within 30 s. Plain sockets, so many clients can run in threads of their
// own.
QByteArray exchange(quint16 port, const QByteArray& raw, const char* from = "127.0.0.1") {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {};
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    const timeval limit{30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QByteArray received;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, raw.constData(), size_t(raw.size()), MSG_NOSIGNAL) == raw.size()) {
        char buffer[4096];
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
            received.append(buffer, n);
    }
    ::close(fd);
    return received;
}

QByteArray journalLine(const QByteArray& path, int status, const QByteArray& from = "127.0.0.1") {
    return " : " + from + " \"GET " + path + " HTTP/1.1\" " + QByteArray::number(status) + "\r\n";
}

TEST(WebJournal, EveryReplyOfABurstFindsItsLineWrittenWhole) {
    WebService svc;
    ASSERT_TRUE(svc.start());
    // Each from an address of its own, and no more requests than the
    // journal takes a line each of at once.
    constexpr int kClients = 24;
    constexpr int kRounds = 4;
    auto address = [](int c) { return "127.0.6." + QByteArray::number(c + 1); };
    // Each round's requests leave together, so the server takes many in one go.
    std::barrier start(kClients);
    std::vector<QByteArray> problems(kClients);
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            for (int round = 0; round < kRounds; ++round) {
                const QByteArray path = "/burst-" + QByteArray::number(c) + "-" + QByteArray::number(round);
                start.arrive_and_wait();
                const HttpResult reply = parseHttp(
                    exchange(svc.port(), "GET " + path + " HTTP/1.1\r\n\r\n", address(c).constData()));
                if (reply.status != 404)
                    problems[size_t(c)] += path + " answered " + reply.statusLine + "\n";
                else if (!svc.journal(QStringLiteral("_WWW.txt"))
                              .contains(journalLine(path, 404, address(c))))
                    problems[size_t(c)] += path + ": the reply came before its journal line\n";
            }
        });
    }
    for (std::thread& t : clients)
        t.join();
    for (const QByteArray& p : problems)
        EXPECT_TRUE(p.isEmpty()) << p.constData();

    // One whole line per request, nothing else in between.
    const QByteArray journal = svc.journal(QStringLiteral("_WWW.txt"));
    ASSERT_TRUE(journal.endsWith("\r\n"));
    const QRegularExpression form(QStringLiteral(
        "^\\d{1,2}:\\d\\d:\\d\\d [AP]M : 127\\.0\\.6\\.\\d+ \"GET /burst-\\d+-\\d+ HTTP/1\\.1\" 404\r$"));
    const QList<QByteArray> lines = journal.chopped(1).split('\n');
    EXPECT_EQ(lines.size(), kClients * kRounds);
    for (const QByteArray& line : lines)
        EXPECT_TRUE(form.match(QString::fromLatin1(line)).hasMatch()) << line.constData();
    for (int c = 0; c < kClients; ++c) {
        for (int round = 0; round < kRounds; ++round) {
            const QByteArray path = "/burst-" + QByteArray::number(c) + "-" + QByteArray::number(round);
            EXPECT_EQ(countOccurrences(journal, journalLine(path, 404, address(c))), 1) << path.constData();
        }
    }
}

// What may happen to the day's web journal between two requests.
struct JournalChange {
    const char* name;
    std::function<bool(const QString& file)> change;
    const char* leftBehind; // the suffix of the file left with the first line, "" for none
};

void PrintTo(const JournalChange& change, std::ostream* out) {
    *out << change.name;
}

class WebJournalChange : public testing::TestWithParam<JournalChange> {};

TEST_P(WebJournalChange, TheNextRequestsLineGoesToANewFileOfTheDaysName) {
    WebService svc;
    ASSERT_TRUE(svc.start());
    ASSERT_EQ(get(svc, "/first").status, 404);
    const QDir folder(svc.home().file(QStringLiteral("Journal")));
    const QStringList files = folder.entryList({QStringLiteral("*_WWW.txt")}, QDir::Files);
    ASSERT_EQ(files.size(), 1) << files.join(QLatin1Char(' ')).toStdString();
    const QString file = folder.filePath(files.first());
    ASSERT_TRUE(GetParam().change(file));

    ASSERT_EQ(get(svc, "/second").status, 404);
    ASSERT_EQ(get(svc, "/third").status, 404);
    QFile named(file);
    ASSERT_TRUE(named.open(QIODevice::ReadOnly));
    const QByteArray now = named.readAll();
    EXPECT_FALSE(now.contains(journalLine("/first", 404))) << now.constData();
    EXPECT_TRUE(now.contains(journalLine("/second", 404))) << now.constData();
    EXPECT_TRUE(now.endsWith(journalLine("/third", 404))) << now.constData();
    if (*GetParam().leftBehind != '\0') {
        QFile aside(file + QLatin1String(GetParam().leftBehind));
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        const QByteArray old = aside.readAll();
        EXPECT_TRUE(old.endsWith(journalLine("/first", 404))) << old.constData();
        EXPECT_FALSE(old.contains("/second")) << old.constData();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, WebJournalChange,
    testing::Values(JournalChange{"Removed", [](const QString& f) { return QFile::remove(f); }, ""},
                    JournalChange{"MovedAside",
                                  [](const QString& f) { return QFile::rename(f, f + QStringLiteral(".1")); },
                                  ".1"}),
    [](const testing::TestParamInfo<JournalChange>& testCase) { return std::string(testCase.param.name); });

// Whether the server has ended the connection of fd.
bool ended(int fd) {
    char byte = 0;
    const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

// How the web server may end.
struct Ending {
    const char* name;
    std::function<void(WebService&)> end;
};

void PrintTo(const Ending& ending, std::ostream* out) {
    *out << ending.name;
}

void sendOnProcessChannel(WebService& svc, const QString& text) {
    auto msg = startProgram(QStringLiteral("zoltmsg"), {QStringLiteral("send"), QStringLiteral("205"), text},
                            svc.home().path());
    ASSERT_TRUE(msg->waitForFinished(10000));
    ASSERT_EQ(msg->exitCode(), 0) << msg->readAllStandardError().constData();
}

class WebJournalEnding : public testing::TestWithParam<Ending> {};

// What the minute's line of a repeated event would have counted is written
// when the server ends before it.
TEST_P(WebJournalEnding, WritesTheCountsHeldBack) {
    raiseDescriptorLimit();
    // A table of 256, of which one address holds 32.
    WebSettings settings;
    settings.openFiles = openFilesForSlots(256);
    WebService svc(settings, {{"ZOLT_WEB_IDLE_MS", "120000"}});
    ASSERT_TRUE(svc.start());
    // One address holds as many slots as it may; each further connection of
    // it is refused, the first with a line of its own.
    const QString peer = QStringLiteral("127.0.0.7");
    std::vector<int> held;
    auto refusedNow = [&] {
        const int fd = rawConnect(svc.port(), peer);
        EXPECT_GE(fd, 0);
        held.push_back(fd);
        return waitUntil([&] { return ended(fd); }, 10s);
    };
    for (int i = 0; i < 32; ++i)
        held.push_back(rawConnect(svc.port(), peer));
    ASSERT_TRUE(refusedNow());
    const QByteArray first = peer.toLatin1() + " refused: too many connections from it";
    // Journalled just after the connection is closed.
    ASSERT_TRUE(waitUntil([&] { return svc.journal(QStringLiteral("_WWW.txt")).contains(first); }, 10s));
    ASSERT_EQ(countOccurrences(svc.journal(QStringLiteral("_WWW.txt")), first), 1);
    constexpr int kRefused = 20;
    for (int i = 0; i < kRefused; ++i)
        ASSERT_TRUE(refusedNow()) << i;

    GetParam().end(svc);
    const QByteArray count = first + " (" + QByteArray::number(kRefused) + " times in the last minute)";
    EXPECT_TRUE(waitUntil([&] { return svc.journal(QStringLiteral("_WWW.txt")).contains(count); }, 60s))
        << svc.journal(QStringLiteral("_WWW.txt")).constData();
    for (int fd : held)
        ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, WebJournalEnding,
    testing::Values(Ending{"Unload",
                           [](WebService& svc) {
                               sendOnProcessChannel(svc, QStringLiteral("UNLOAD"));
                               EXPECT_TRUE(svc.process()->waitForFinished(60000));
                           }},
                    Ending{"Terminate", [](WebService& svc) { svc.stop(); }},
                    Ending{"CloseWeb",
                           [](WebService& svc) { sendOnProcessChannel(svc, QStringLiteral("CLOSE_WEB")); }}),
    [](const testing::TestParamInfo<Ending>& ending) { return std::string(ending.param.name); });

} // namespace
