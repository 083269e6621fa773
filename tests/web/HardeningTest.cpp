// Requests that try to get around the server's checks: foreign host names
// without a password (DNS rebinding), the settings database or a special file
// under another name, requests whose size would flood the web journal, and
// clients that go away in the middle of a download.
#include "tests/web/WebFixture.h"

#include "common/AppFolder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostInfo>
#include <QNetworkInterface>

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zolt::test;

namespace {

const QString kAnswer = QStringLiteral("Answer\\TabAnsweringMachine");

// Builds a raw HTTP/1.1 request with the given Host; extra is inserted as whole header lines
// ending in CRLF. Content-Length is added only for POST, counted from body. For example, GET
// /calls with host "localhost:80" gives "GET /calls HTTP/1.1\r\nHost: localhost:80\r\n\r\n".
QByteArray requestWithHost(const QByteArray& method, const QByteArray& path, const QByteArray& host,
                           const QByteArray& extra = {}, const QByteArray& body = {}) {
    // An empty host still writes the header, as "Host: " with nothing after it, which is what the
    // "" case sends.
    QByteArray raw = method + ' ' + path + " HTTP/1.1\r\nHost: " + host + "\r\n" + extra;
    if (method == "POST")
        raw += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return raw + "\r\n" + body;
}

// A non-loopback address of this machine, as a Host header names it.
QByteArray ownInterfaceAddress() {
    // Takes the first address that is neither loopback nor link-local. It returns empty when there
    // is none, and the caller then adds no case.
    for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
        if (a.isLoopback() || a.isLinkLocal())
            continue;
        // An IPv6 address is put in brackets, as a Host header writes it, so a ":port" after it
        // stays apart from the address's own colons.
        return a.protocol() == QAbstractSocket::IPv6Protocol ? "[" + a.toString().toLatin1() + "]"
                                                             : a.toString().toLatin1();
    }
    return {};
}

// Without a password the server answers only requests whose Host names this machine: loopback or
// its own host name, in any case, with or without a port. Names that only begin with such a name
// are refused with 403.
TEST(WebHardening, WithoutPasswordOnlyTheMachinesOwnNamesAreAnswered) {
    WebService svc;
    // One call from Ann, so a page that really shows the call list can be told by the ">Ann<" in
    // its body.
    addCall(svc.home(), makeCall(QStringLiteral("2"), QStringLiteral("Ann"), QStringLiteral("111")));
    ASSERT_TRUE(svc.start());
    const QByteArray port = ":" + QByteArray::number(svc.port());
    // The machine's own host name, later given with a foreign domain added and in upper case, to
    // check that it must match whole but in any case.
    const QByteArray host = QHostInfo::localHostName().toLatin1();

    struct Case {
        QByteArray host;
        int status;
    };
    QList<Case> cases = {
        {"evil.example" + port, 403},
        {"evil.example", 403},
        {host + ".evil.example" + port, 403},
        {"localhost.evil.example" + port, 403},
        {"127.0.0.1.evil.example", 403},
        {"", 403},
        {"localhost" + port, 200},
        {"LocalHost" + port, 200},
        {"localhost." + port, 200},
        {"app.localhost" + port, 200},
        {"127.0.0.1" + port, 200},
        {"127.0.0.2", 200},
        {"[::1]" + port, 200},
        {host + port, 200},
        {host.toUpper(), 200},
    };
    // Added only when the machine has such an address, so the list of cases does not depend on how
    // the test machine is networked.
    if (const QByteArray address = ownInterfaceAddress(); !address.isEmpty())
        cases.append({address + port, 200});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host.constData());
        const HttpResult r = sendRaw(svc.port(), requestWithHost("GET", "/calls", c.host));
        EXPECT_EQ(r.status, c.status);
        // Refused requests must show no call data, and accepted ones must really serve the list,
        // not just some other 200 page.
        EXPECT_EQ(r.body.contains(">Ann<"), c.status == 200);
    }
    // A client that names no host at all is no browser another site could use.
    EXPECT_EQ(sendRaw(svc.port(), "GET /calls HTTP/1.0\r\n\r\n").status, 200);
}

TEST(WebHardening, ARebindingPageCannotChangeOptionsOrDeleteCalls) {
    WebService svc;
    addCall(svc.home(), makeCall(QStringLiteral("2"), QStringLiteral("Ann"), QStringLiteral("111")));
    addCall(svc.home(), makeCall(QStringLiteral("2"), QStringLiteral("Bob"), QStringLiteral("222")));
    ASSERT_TRUE(svc.start());
    // The delete links come from a page fetched under the server's own name, so the rebinding
    // request below uses a link that would work.
    const QList<QByteArray> links = deleteLinks(get(svc, "/calls").body);
    ASSERT_EQ(links.size(), 2);
    // The call list file and the ring count are kept here and compared after the refused requests,
    // to show that neither changed.
    const QByteArray list = svc.home().read(QStringLiteral("Data/Last"));
    const QString rings = svc.setting(kAnswer, QStringLiteral("txtNumOfRing"));

    // The browser believes it talks to evil.example, so Origin and Host agree.
    const QByteArray evil = "evil.example:" + QByteArray::number(svc.port());
    // Origin and Host agree, so only the foreign host name can be the reason for the 403.
    const HttpResult options =
        sendRaw(svc.port(), requestWithHost("POST", "/options", evil, "Origin: http://" + evil + "\r\n",
                                            "RunAnsweringMachine=Off&NumOfRings=9&GetMessages=No"));
    EXPECT_EQ(options.status, 403);
    const HttpResult deleted =
        sendRaw(svc.port(), requestWithHost("GET", links[0], evil, "Referer: http://" + evil + "/calls\r\n"));
    EXPECT_EQ(deleted.status, 403);
    EXPECT_EQ(svc.setting(kAnswer, QStringLiteral("txtNumOfRing")), rings);
    EXPECT_EQ(svc.home().read(QStringLiteral("Data/Last")), list);

    // The same from the machine's own name works.
    const QByteArray own = "localhost:" + QByteArray::number(svc.port());
    // The same post under localhost is accepted, so the refusals above came from the host name and
    // not from the body.
    EXPECT_EQ(sendRaw(svc.port(), requestWithHost("POST", "/options", own, "Origin: http://" + own + "\r\n",
                                                  "RunAnsweringMachine=Off&NumOfRings=9&GetMessages=No"))
                  .status,
              200);
    EXPECT_EQ(svc.setting(kAnswer, QStringLiteral("txtNumOfRing")), QStringLiteral("9"));
}

// With a password set, the host name no longer matters: a foreign name with the right Basic
// credentials gets 200, and without them it gets 401, not 403.
TEST(WebHardening, WithPasswordAnyHostNameMayAskWithCredentials) {
    WebService svc({QStringLiteral("1"), QStringLiteral("owner"), QStringLiteral("pw123")});
    ASSERT_TRUE(svc.start());
    const QByteArray auth = basicAuth(QStringLiteral("owner"), QStringLiteral("pw123"));
    EXPECT_EQ(sendRaw(svc.port(), requestWithHost("GET", "/calls", "home.example.net", auth)).status, 200);
    EXPECT_EQ(sendRaw(svc.port(), requestWithHost("GET", "/calls", "home.example.net")).status, 401);
}

TEST(WebHardening, TheSettingsDatabaseAndSpecialFilesAreNeverServed) {
    WebService svc;
    const QString db = zolt::settingsDatabasePath(svc.home().path());
    ASSERT_TRUE(svc.start());
    // Hard links in the web folder, under names the static route serves.
    ASSERT_EQ(::link(QFile::encodeName(db).constData(),
                     QFile::encodeName(svc.home().file(QStringLiteral("WWW/settings.htm"))).constData()),
              0);
    // The write-ahead log file exists only at times, so it is linked only when present. Its
    // request below is expected to give 404 either way.
    if (QFile::exists(db + QStringLiteral("-wal"))) {
        ASSERT_EQ(::link(QFile::encodeName(db + QStringLiteral("-wal")).constData(),
                         QFile::encodeName(svc.home().file(QStringLiteral("WWW/wal.htm"))).constData()),
                  0);
    }
    // A named pipe: opening it to read blocks until a writer comes. The 5-second bound below
    // catches a server that tries to serve it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(svc.home().file(QStringLiteral("WWW/pipe.htm"))).constData(), 0600),
              0);

    // An upper-case name and the pipe under a missing subfolder must also give 404.
    for (const QByteArray path : {"/settings.htm", "/SETTINGS.HTM", "/wal.htm", "/pipe.htm", "/a/pipe.htm"}) {
        SCOPED_TRACE(path.constData());
        QElapsedTimer timer;
        timer.start();
        const HttpResult r = get(svc, path);
        EXPECT_EQ(r.status, 404);
        // No reply may carry the SQLite file header, whatever its status.
        EXPECT_FALSE(r.body.contains("SQLite format"));
        EXPECT_LT(timer.elapsed(), 5000);
    }
    // The service's own use of its settings goes on unharmed.
    EXPECT_EQ(
        post(svc, "/options", "RunAnsweringMachine=Off&NumOfRings=7&GetMessages=Yes", ownOrigin(svc)).status,
        200);
    // After the hard links, the settings are still written and read back through the page.
    EXPECT_EQ(svc.setting(kAnswer, QStringLiteral("txtNumOfRing")), QStringLiteral("7"));
    EXPECT_TRUE(get(svc, "/options").body.contains("<option selected>7</option>"));
}

TEST(WebHardening, RefusedHugeRequestsLeaveShortJournalLines) {
    WebService svc;
    ASSERT_TRUE(svc.start());
    // 80 KiB of 'a'; the test expects each oversized case below to be refused with 413.
    const QByteArray fill(80 * 1024, 'a');
    struct Case {
        const char* name;
        QByteArray raw;
        int status;
    };
    // The huge header and huge body cases carry no Host. The last case has two control bytes in
    // its path.
    const Case cases[] = {
        {"huge request line", "GET /" + fill + " HTTP/1.1\r\nHost: x\r\n\r\n", 413},
        {"huge header", "GET /calls HTTP/1.1\r\nX-Fill: " + fill + "\r\n\r\n", 413},
        {"huge body",
         "POST /options HTTP/1.1\r\nContent-Length: " + QByteArray::number(fill.size()) + "\r\n\r\n" + fill,
         413},
        {"control characters",
         "GET /a\x01"
         "b\x1b[31m HTTP/1.1\r\n\r\n",
         404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sendRaw(svc.port(), c.raw).status, c.status);
    }
    const QByteArray journal = svc.journal(QStringLiteral("_WWW.txt"));
    // After four requests the journal stays under 2000 bytes, with each line under 300, so the 80
    // KiB parts are not written out in full.
    EXPECT_LT(journal.size(), 2000) << journal.left(2000).constData();
    for (const QByteArray& line : journal.split('\n'))
        EXPECT_LT(line.size(), 300);
    // Exactly three lines end in 413, one for each oversized case.
    EXPECT_EQ(countOccurrences(journal, "\" 413\r\n"), 3);
    EXPECT_TRUE(journal.contains("127.0.0.1 \"GET /aaaa"));
    // The huge request line is logged by its start and cut with "..." before the closing quote.
    EXPECT_TRUE(journal.contains("aaa...\" 413\r\n"));
    // The two control bytes appear in the journal as '?'.
    EXPECT_TRUE(journal.contains("\"GET /a?b?[31m HTTP/1.1\" 404\r\n"));
    EXPECT_FALSE(journal.contains("X-Fill"));
}

TEST(WebHardening, ClientsThatDropADownloadLeaveTheServiceRunning) {
    WebService svc;
    // 16 MiB, far more than a socket buffers, so the server still has data to send when each
    // client leaves.
    svc.home().write(QStringLiteral("WWW/big.bin"), QByteArray(16 * 1024 * 1024, 'x'));
    ASSERT_TRUE(svc.start());
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(svc.port());
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Some shut both ways first, the others just close with the rest unread;
    // either way the server's next sends meet a connection that is gone.
    for (int i = 0; i < 30; ++i) {
        SCOPED_TRACE(i);
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&server), sizeof server), 0);
        const QByteArray request = "GET /big.bin HTTP/1.0\r\n\r\n";
        ASSERT_EQ(::send(fd, request.constData(), size_t(request.size()), 0), request.size());
        char buffer[64 * 1024];
        // Waits for the first bytes, so the download is under way before the client goes.
        EXPECT_GT(::recv(fd, buffer, sizeof buffer, 0), 0);
        // Every third client (i = 0, 3, 6, …) shuts down both directions before it closes.
        if (i % 3 == 0)
            ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
    EXPECT_EQ(get(svc, "/calls").status, 200);
    // The service still answers and its process still runs after the 30 dropped downloads.
    EXPECT_EQ(svc.process()->state(), QProcess::Running);
}

} // namespace
