// Lines about a repeated event per address: the first at once, then one a
// minute at most, with the count of those held back.
#include "web/PeerNotices.h"

#include <QStringList>

#include <gtest/gtest.h>

using zolt::web::PeerNotices;

namespace {

constexpr qint64 kMinute = PeerNotices::kQuietMs;

struct Journal {
    QStringList lines;
    PeerNotices notices{QStringLiteral("refused: too many connections from it"),
                        [this](const QString& line) { lines.append(line); }};
};

TEST(WebPeerNotices, FirstEventAtOnceThenOneCountedLineAMinute) {
    Journal j;
    for (qint64 t = 0; t < 3 * kMinute; t += 100)
        j.notices.note(QStringLiteral("10.0.0.1"), t);
    // At 0, then at 1 and 2 minutes, each with the tries since the line before.
    EXPECT_EQ(j.lines, QStringList({
                           QStringLiteral("10.0.0.1 refused: too many connections from it"),
                           QStringLiteral("10.0.0.1 refused: too many connections from it (600 times in the "
                                          "last minute)"),
                           QStringLiteral("10.0.0.1 refused: too many connections from it (600 times in the "
                                          "last minute)"),
                       }));
}

TEST(WebPeerNotices, AddressesAreCountedApart) {
    Journal j;
    j.notices.note(QStringLiteral("10.0.0.1"), 0);
    j.notices.note(QStringLiteral("10.0.0.2"), 10);
    j.notices.note(QStringLiteral("10.0.0.1"), 20);
    ASSERT_EQ(j.lines.size(), 2);
    EXPECT_TRUE(j.lines[1].startsWith(QStringLiteral("10.0.0.2 refused")));
}

TEST(WebPeerNotices, FlushWritesWhatWasHeldBackAndForgetsQuietAddresses) {
    Journal j;
    j.notices.note(QStringLiteral("10.0.0.1"), 0);
    j.notices.note(QStringLiteral("10.0.0.1"), 1000);
    j.notices.flush(kMinute - 1);
    EXPECT_EQ(j.lines.size(), 1);
    j.notices.flush(kMinute);
    ASSERT_EQ(j.lines.size(), 2);
    EXPECT_EQ(j.lines[1],
              QStringLiteral("10.0.0.1 refused: too many connections from it (1 time in the last minute)"));
    EXPECT_TRUE(j.notices.holding());
    // A quiet minute later nothing is held, and the address is forgotten.
    j.notices.flush(2 * kMinute);
    EXPECT_EQ(j.lines.size(), 2);
    EXPECT_FALSE(j.notices.holding());
    // So its next refusal is a first one again.
    j.notices.note(QStringLiteral("10.0.0.1"), 2 * kMinute + 5);
    EXPECT_EQ(j.lines.last(), QStringLiteral("10.0.0.1 refused: too many connections from it"));
}

TEST(WebPeerNotices, ManyAddressesShareOneCountPastTheLimit) {
    Journal j;
    for (int i = 0; i < PeerNotices::kMaxPeers + 50; ++i)
        j.notices.note(QStringLiteral("fd00::%1").arg(i, 0, 16), 0);
    EXPECT_EQ(j.lines.size(), PeerNotices::kMaxPeers + 1);
    EXPECT_EQ(j.lines.last(), QStringLiteral("(other addresses) refused: too many connections from it"));
}

} // namespace
