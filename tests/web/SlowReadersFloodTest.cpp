// Hundreds of replies read at a trickle, from a few addresses, while
// hundreds of addresses open connection after connection that send nothing:
// the server has room for them all and goes on taking connections off the
// system's queue, so the owner's pages are answered at once.
#include "tests/web/WebFixture.h"

#include "tests/support/Programs.h"
#include "tests/web/Crowds.h"

#include <QElapsedTimer>
#include <QStringList>

#include <gtest/gtest.h>

using namespace zolt::test;
using namespace std::chrono_literals;

namespace {

constexpr int kReaders = 256;

QByteArray waveRequest(const WebService& svc) {
    return "GET /messages/Data/Log/2026/12/13/Ann_555_12-13-2026_10-15-30%20PM.wav HTTP/1.1\r\nHost: " +
           svc.hostHeader().toLatin1() + "\r\n\r\n";
}

TEST(WebSlowReadersAndSilentFlood, TheOwnersPagesAreAnswered) {
    raiseDescriptorLimit();
    // A table with room for the readers and the flood.
    WebSettings settings;
    settings.openFiles = openFilesForSlots(8192);
    if (!openFilesAllowed(settings.openFiles))
        GTEST_SKIP() << "the system allows fewer open files than the test needs";
    WebService svc(settings);
    const zolt::CallRecord call = makeCall(QStringLiteral("2"), QStringLiteral("Ann"), QStringLiteral("555"));
    addCall(svc.home(), call);
    // Far more than the system's buffers hold for a connection.
    writeMessageFile(svc.home(), call, QByteArray(6 * 1024 * 1024, 'w'));
    ASSERT_TRUE(svc.start());

    // Replies read at a kilobyte a second (too fast for the cut of a reply
    // that is hardly taken), from eight addresses, each holding its share.
    QStringList readerPeers;
    for (int a = 0; a < 8; ++a)
        readerPeers.append(QStringLiteral("127.0.1.%1").arg(a + 1));
    TrickleReaders readers(svc.port(), waveRequest(svc), readerPeers, kReaders, 1024);
    ASSERT_TRUE(waitUntil([&] { return readers.connections() >= kReaders; }, 120s)) << svc.state();

    QStringList flooders;
    for (int a = 0; a < 500; ++a)
        flooders.append(QStringLiteral("127.0.%1.%2").arg(2 + a / 250).arg(a % 250 + 1));
    SilentFlood silent(svc.port(), flooders, 8);

    const QByteArray request = "GET /calls HTTP/1.1\r\nHost: " + svc.hostHeader().toLatin1() + "\r\n\r\n";
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        const HttpResult page = sendRaw(svc.port(), request, 60000);
        const qint64 ms = timer.elapsed();
        EXPECT_EQ(page.status, 200) << i;
        // The server takes thousands of connections a second; the bound
        // leaves a wide margin for a busy machine.
        EXPECT_LT(ms, 5000) << i;
        ::testing::Test::RecordProperty("page_ms_" + std::to_string(i), int(ms));
    }
    // Every connection found its place: none was turned away, no reader
    // gave way.
    EXPECT_FALSE(svc.journal(QStringLiteral("_WWW.txt")).contains("turned away"));
    EXPECT_EQ(readers.ended(), 0);
}

} // namespace
