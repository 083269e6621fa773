// The web journal as clients see it: a request's line is in the file by the
// time its reply has arrived, even when many requests come at once, every
// line whole; and a journal file moved aside or removed between requests
// gives way to a new file of the day's name.
#include "tests/web/WebFixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <barrier>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace zolt::test;

namespace {

// Sends raw on a new connection to the port on 127.0.0.1 and reads until the
// server closes it; empty when nothing came within 30 s. Plain sockets, so
// many clients can run in threads of their own.
QByteArray exchange(quint16 port, const QByteArray& raw) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {};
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

QByteArray journalLine(const QByteArray& path, int status) {
    return " : 127.0.0.1 \"GET " + path + " HTTP/1.1\" " + QByteArray::number(status) + "\r\n";
}

TEST(WebJournal, EveryReplyOfABurstFindsItsLineWrittenWhole) {
    WebService svc;
    ASSERT_TRUE(svc.start());
    constexpr int kClients = 64;
    constexpr int kRounds = 4;
    // Each round's requests leave together, so the server takes many in one go.
    std::barrier start(kClients);
    std::vector<QByteArray> problems(kClients);
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            for (int round = 0; round < kRounds; ++round) {
                const QByteArray path = "/burst-" + QByteArray::number(c) + "-" + QByteArray::number(round);
                start.arrive_and_wait();
                const HttpResult reply = parseHttp(exchange(svc.port(), "GET " + path + " HTTP/1.1\r\n\r\n"));
                if (reply.status != 404)
                    problems[size_t(c)] += path + " answered " + reply.statusLine + "\n";
                else if (!svc.journal(QStringLiteral("_WWW.txt")).contains(journalLine(path, 404)))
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
        "^\\d{1,2}:\\d\\d:\\d\\d [AP]M : 127\\.0\\.0\\.1 \"GET /burst-\\d+-\\d+ HTTP/1\\.1\" 404\r$"));
    const QList<QByteArray> lines = journal.chopped(1).split('\n');
    EXPECT_EQ(lines.size(), kClients * kRounds);
    for (const QByteArray& line : lines)
        EXPECT_TRUE(form.match(QString::fromLatin1(line)).hasMatch()) << line.constData();
    for (int c = 0; c < kClients; ++c) {
        for (int round = 0; round < kRounds; ++round) {
            const QByteArray path = "/burst-" + QByteArray::number(c) + "-" + QByteArray::number(round);
            EXPECT_EQ(countOccurrences(journal, journalLine(path, 404)), 1) << path.constData();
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

} // namespace
