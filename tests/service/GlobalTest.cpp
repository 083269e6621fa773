/*
 * Tests small helpers in mdlGlobal. These are the Yes/No text, making year/month/day folders for
 * today under a base path, a wait counted in tenths of a second against a tick counter, and
 * looking up sound devices by name or index. The clock and the tick source are replaced by fakes
 * so that days and time are fixed. DateFoldersTest restores the real clock after each test.
 */
#include "service/mdlGlobal.h"

#include "common/Clock.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

using namespace zolt;

TEST(GlobalTest, YesNo) {
    EXPECT_EQ(mdlGlobal::YesNo(true), QStringLiteral("Yes"));
    EXPECT_EQ(mdlGlobal::YesNo(false), QStringLiteral("No"));
}

namespace {

class DateFoldersTest : public testing::Test {
protected:
    // An empty function puts the real clock back, so later tests are not stuck on the fixed day.
    void TearDown() override { setClockForTesting({}); }
    void setToday(const QDate& day) {
        // Every read of the clock returns the same instant, five seconds into the given day.
        setClockForTesting([day] { return QDateTime(day, QTime(0, 0, 5)); });
    }
    QStringList tree() const {
        QStringList entries;
        QDirIterator it(base_.path(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            entries << it.next().mid(base_.path().size());
        entries.sort();
        return entries;
    }
    QTemporaryDir base_;
};

TEST_F(DateFoldersTest, NewYearCreatesYearMonthAndDay) {
    setToday(QDate(2026, 12, 31));
    // The first call passes a trailing slash and the later calls do not, and the tree comes out
    // the same. Month and day are zero-padded, as in "01".
    EXPECT_TRUE(mdlGlobal::MakeDateFolders(base_.path() + QLatin1Char('/')));
    setToday(QDate(2027, 1, 1));
    EXPECT_TRUE(mdlGlobal::MakeDateFolders(base_.path()));
    EXPECT_TRUE(mdlGlobal::MakeDateFolders(base_.path())) << "existing folders are fine";
    EXPECT_EQ(tree(), (QStringList{QStringLiteral("/2026"), QStringLiteral("/2026/12"),
                                   QStringLiteral("/2026/12/31"), QStringLiteral("/2027"),
                                   QStringLiteral("/2027/01"), QStringLiteral("/2027/01/01")}));
}

TEST_F(DateFoldersTest, AFolderThatCannotBeMadeIsReported) {
    setToday(QDate(2026, 12, 13));
    // A plain file named 2026 sits where the year folder must go, so making it fails.
    // MakeDateFolders reports false and leaves the file as it was.
    QFile blocker(base_.path() + QStringLiteral("/2026"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(mdlGlobal::MakeDateFolders(base_.path()));
    EXPECT_TRUE(QFileInfo(blocker.fileName()).isFile());
}

// A tick counter that only moves when the wait sleeps.
struct FakeTicks {
    // now has no default, so every FakeTicks gets its start value by aggregate initialisation.
    std::uint32_t now;
    std::uint64_t slept = 0;
    // Both lambdas capture this, so the FakeTicks must outlive every use of the returned source.
    service::TickSource source() {
        return {[this] { return now; },
                [this](std::uint32_t ms) {
                    now += ms;
                    slept += ms;
                }};
    }
};

TEST(WaitTenthsTest, LastsTheRequestedTenthsAcrossTheWrap) {
    struct Case {
        const char* name;
        std::uint32_t start;
        long tenths;
    } cases[] = {
        {"At zero", 0, 5},
        {"Late in a tenth", 99, 5},
        {"Spanning the wrap", 0xFFFFFF00u, 20},
        {"Just before the wrap", 0xFFFFFFFFu, 10},
        {"Zero tenths", 1234, 0},
    };
    for (const auto& c : cases) {
        FakeTicks ticks{c.start};
        mdlGlobal::WaitTenths(c.tenths, ticks.source());
        // The wait must sleep more than tenths * 100 ms and at most one tenth more. For example,
        // start 0xFFFFFF00 with 20 tenths must sleep within (2000, 2100] even though the 32-bit
        // counter rolls over.
        EXPECT_GT(ticks.slept, std::uint64_t(c.tenths) * 100) << c.name;
        EXPECT_LE(ticks.slept, std::uint64_t(c.tenths + 1) * 100) << c.name;
    }
    FakeTicks negative{500};
    // Negative tenths sleep not at all.
    mdlGlobal::WaitTenths(-3, negative.source());
    EXPECT_EQ(negative.slept, 0u);
}

TEST(WaitTenthsTest, RealWaitStandsStill) {
    const auto start = std::chrono::steady_clock::now();
    // Without a source the real ticks and sleep are used, so only a lower bound can be checked.
    mdlGlobal::WaitTenths(2);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
}

// Offers only DeviceCount and GetDeviceCaps with szPname, the members the lookups call.
struct FakeWave {
    struct Caps {
        QString szPname;
    };
    QStringList names;
    int DeviceCount() const { return int(names.size()); }
    // QStringList::value gives an empty name for an index out of range.
    Caps GetDeviceCaps(int index) const { return {names.value(index)}; }
};

TEST(SoundDevicesTest, NamesAndIndexes) {
    const FakeWave wave{{QStringLiteral("Speakers"), QStringLiteral("Headset"), QStringLiteral("Speakers")}};
    EXPECT_EQ(mdlGlobal::GetSoundDeviceName(wave, 1), QStringLiteral("Headset"));
    EXPECT_EQ(mdlGlobal::GetSoundDeviceIndex(wave, QStringLiteral("Headset")), 1);
    // With equal names the last index wins. The match is case-sensitive, and a name not found
    // gives 0.
    EXPECT_EQ(mdlGlobal::GetSoundDeviceIndex(wave, QStringLiteral("Speakers")), 2)
        << "the last of equal names";
    EXPECT_EQ(mdlGlobal::GetSoundDeviceIndex(wave, QStringLiteral("speakers")), 0);
    EXPECT_EQ(mdlGlobal::GetSoundDeviceIndex(wave, QStringLiteral("Monitor")), 0);
    EXPECT_EQ(mdlGlobal::GetSoundDeviceIndex(FakeWave{}, QStringLiteral("Speakers")), 0);
}

} // namespace
