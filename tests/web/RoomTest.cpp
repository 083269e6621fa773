// Room for what a few hundred addresses can open: the table of connections is
// sized by the open-file limit, one address holds a bounded share of it,
// requests that change nothing keep no slot waiting, and a flood of requests
// adds a few journal lines a second, the rest counted.
#include "tests/web/WebFixture.h"

#include "tests/support/Programs.h"
#include "tests/web/Crowds.h"
#include "web/JournalBudget.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace zolt::test;
using namespace std::chrono_literals;
using zolt::web::JournalBudget;

namespace {

// count loopback addresses of their own, none of them 127.0.0.1..4.
QStringList addresses(int count, int block = 1) {
    QStringList list;
    for (int a = 0; a < count; ++a)
        list.append(QStringLiteral("127.%1.%2.%3").arg(block).arg(a / 250).arg(a % 250 + 1));
    return list;
}

QByteArray requestOf(const WebService& svc, const QByteArray& path, const QByteArray& headers = {}) {
    return "GET " + path + " HTTP/1.1\r\nHost: " + svc.hostHeader().toLatin1() + "\r\n" + headers + "\r\n";
}

// The owner's page, asked for times times: each answered, within bound.
void expectOwnerAnswered(const WebService& svc, int times, qint64 boundMs = 5000) {
    for (int i = 0; i < times; ++i) {
        QElapsedTimer timer;
        timer.start();
        const HttpResult page = get(svc, "/calls");
        EXPECT_EQ(page.status, 200) << i << svc.state();
        EXPECT_LT(timer.elapsed(), boundMs) << i;
    }
}

TEST(WebRoom, DeletesThatNameNoCallKeepNoSlotWaiting) {
    raiseDescriptorLimit();
    WebService svc;
    for (int i = 0; i < 100; ++i)
        addCall(svc.home(),
                makeCall(QStringLiteral("2"), QStringLiteral("Caller %1").arg(i), QStringLiteral("1")));
    ASSERT_TRUE(svc.start());
    const QList<QByteArray> links = deleteLinks(get(svc, "/calls").body);
    ASSERT_FALSE(links.isEmpty());

    // Far more deletes at once than the old table of 256 held, each sent
    // again as soon as it is answered.
    RequestLoop deletes(svc.port(), requestOf(svc, "/del?call=1&id=1%3A%5CData%5CLog%5C", ownReferer(svc)),
                        addresses(12), 12 * 25);
    ASSERT_TRUE(waitUntil([&] { return deletes.answered() >= 3000; }, 120s)) << deletes.answered();
    expectOwnerAnswered(svc, 20);
    EXPECT_EQ(deletes.cut(), 0);
    // Nothing was deleted, and the journals name such deletes once, then
    // count them.
    EXPECT_EQ(deleteLinks(get(svc, "/calls").body), links);
    EXPECT_LE(countOccurrences(svc.journal(QStringLiteral("_WWW.txt")),
                               "The delete link names no entry of the list"),
              3);
    EXPECT_LE(countOccurrences(svc.journal(QStringLiteral("_Sys.txt")),
                               "The delete link names no entry of the list"),
              3);
}

// The lines of the web journal that tell of one request each, and the
// requests the notices count instead.
struct JournalCount {
    int lines = 0;
    int counted = 0;
};

JournalCount countRequests(const QByteArray& journal, const QByteArray& requestLine) {
    JournalCount count;
    static const QRegularExpression times(QStringLiteral("\\((\\d+) times? in the last minute\\)"));
    for (const QByteArray& line : journal.split('\n')) {
        if (line.contains(requestLine)) {
            ++count.lines;
        } else if (line.contains("requests not journalled one by one")) {
            const auto match = times.match(QString::fromLatin1(line));
            count.counted += match.hasMatch() ? match.captured(1).toInt() : 1;
        }
    }
    return count;
}

TEST(WebRoom, ARequestFloodAddsAFewJournalLinesASecondAndCountsTheRest) {
    raiseDescriptorLimit();
    WebService svc;
    ASSERT_TRUE(svc.start());
    const QByteArray calls = "\"GET /calls HTTP/1.1\" 200";
    const qint64 before = svc.journal(QStringLiteral("_WWW.txt")).size();

    QElapsedTimer timer;
    timer.start();
    int sent = 0;
    int answered = 0;
    {
        RequestLoop flood(svc.port(), requestOf(svc, "/calls"), addresses(100), 100 * 4);
        EXPECT_TRUE(waitUntil([&] { return flood.answered() >= 4000; }, 120s)) << flood.answered();
        // Stopped before it is counted: the replies under way are done
        // then, or never read.
        flood.stop();
        sent = flood.sent();
        answered = flood.answered();
        EXPECT_EQ(flood.cut(), 0);
    }
    const qint64 seconds = timer.elapsed() / 1000 + 1;
    // Whatever the machine's speed: the burst, then the lines of a second.
    const QByteArray during = svc.journal(QStringLiteral("_WWW.txt")).mid(before);
    const int lines = countOccurrences(during, calls);
    EXPECT_LE(lines, JournalBudget::kBurstOverall + JournalBudget::kLinesOverall * seconds) << seconds;
    EXPECT_GE(lines, 20);

    // A page and its six files a moment later are journalled whole.
    waitUntil([] { return false; }, 1500ms);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(get(svc, "/calls", {}, QStringLiteral("127.0.0.4")).status, 200);
    EXPECT_EQ(countOccurrences(svc.journal(QStringLiteral("_WWW.txt")), "127.0.0.4 " + calls), 7);

    // The stop writes the counts held back: every request answered is a
    // line or counted.
    svc.stop();
    const JournalCount count = countRequests(svc.journal(QStringLiteral("_WWW.txt")).mid(before), calls);
    EXPECT_GE(count.lines + count.counted, answered + 7);
    EXPECT_LE(count.lines + count.counted, sent + 7);
}

TEST(WebRoom, APartialRequestFloodLeavesEveryRequestSentWholeAnswered) {
    raiseDescriptorLimit();
    WebSettings settings;
    settings.openFiles = openFilesForSlots(2048);
    if (!openFilesAllowed(settings.openFiles))
        GTEST_SKIP() << "the system allows fewer open files than the test needs";
    WebService svc(settings, {{"ZOLT_WEB_IDLE_MS", "120000"}});
    ASSERT_TRUE(svc.start());
    // Two hundred addresses of eight connections that send part of a request
    // and stall.
    TrickleReaders partial(svc.port(), "GET /calls HTTP/1.1\r\nHost: x\r\n", addresses(200), 200 * 8, 0);
    ASSERT_TRUE(waitUntil([&] { return partial.connections() >= 1600; }, 60s));
    RequestLoop whole(svc.port(), requestOf(svc, "/calls"), addresses(20, 2), 20, 40);
    expectOwnerAnswered(svc, 20);
    ASSERT_TRUE(waitUntil([&] { return whole.answered() >= 100; }, 60s)) << whole.answered();
    EXPECT_EQ(whole.cut(), 0);
    // The flood's connections are all still held: none had to give way.
    EXPECT_EQ(partial.ended(), 0);
}

TEST(WebRoom, OneAddressHoldsAShareOfTheTableSizedByTheOpenFileLimit) {
    raiseDescriptorLimit();
    WebSettings settings;
    settings.openFiles = openFilesForSlots(64);
    WebService svc(settings, {{"ZOLT_WEB_IDLE_MS", "120000"}});
    ASSERT_TRUE(svc.start());
    // A sixty-four slot table: an address holds sixteen of it.
    constexpr int kPerPeer = 16;
    SilentFlood one(svc.port(), {kOtherPeer}, kPerPeer + 8);
    EXPECT_TRUE(waitUntil(
        [&] { return svc.journal(QStringLiteral("_WWW.txt")).contains("127.0.0.2 refused: too many"); },
        30s));
    // Four addresses fill the rest of it with connections that send nothing;
    // the owner's page still finds a slot that gives way.
    SilentFlood three(svc.port(), {kThirdPeer, QStringLiteral("127.0.0.5"), QStringLiteral("127.0.0.6")},
                      kPerPeer);
    waitUntil([] { return false; }, 1500ms);
    expectOwnerAnswered(svc, 5);
    EXPECT_TRUE(svc.journal(QStringLiteral("_WWW.txt")).contains(" gave way to a new connection"));
}

TEST(WebRoom, ABrowsersParallelRequestsAreAnsweredBesideSlowReadersOfTwoAddresses) {
    raiseDescriptorLimit();
    WebService svc({}, {{"ZOLT_WEB_IDLE_MS", "120000"}});
    const zolt::CallRecord call = makeCall(QStringLiteral("2"), QStringLiteral("Ann"), QStringLiteral("555"));
    addCall(svc.home(), call);
    writeMessageFile(svc.home(), call, QByteArray(2 * 1024 * 1024, 'w'));
    ASSERT_TRUE(svc.start());
    TrickleReaders readers(
        svc.port(), requestOf(svc, "/messages/Data/Log/2026/12/13/Ann_555_12-13-2026_10-15-30%20PM.wav"),
        {kOtherPeer, kThirdPeer}, 256, 1024);
    ASSERT_TRUE(waitUntil([&] { return readers.connections() >= 256; }, 60s));
    spin(std::chrono::milliseconds(500));
    // A page and six files at once, on connections of their own, again and
    // again: every one is answered.
    for (int round = 0; round < 10; ++round) {
        std::vector<std::unique_ptr<PendingGet>> page;
        for (int i = 0; i < 7; ++i)
            page.push_back(std::make_unique<PendingGet>(svc, "/calls"));
        for (int i = 0; i < 7; ++i) {
            EXPECT_TRUE(waitUntil([&] { return page[size_t(i)]->received.contains("</html>"); }, 30s))
                << round << " " << i;
            EXPECT_EQ(parseHttp(page[size_t(i)]->received).status, 200) << round << " " << i;
        }
    }
    // The two addresses hold their share, the rest of theirs refused.
    EXPECT_TRUE(svc.journal(QStringLiteral("_WWW.txt")).contains("127.0.0.3 refused: too many"));
}

} // namespace
