// Renaming a call folder: on disk, never onto an existing entry, with the
// recent-calls lines under it re-keyed under the list's lock.
#include "calldata/mdlCalls.h"

#include "common/RecordFile.h"
#include "tests/support/TempInstall.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace zolt;

namespace {

// Folder keys are relative to the installation, written with backslashes, and end in a backslash.
const QString kWork = QStringLiteral("\\Data\\Saved\\Work\\");
const QString kJobs = QStringLiteral("\\Data\\Saved\\Jobs\\");
const QString kDay = QStringLiteral("\\Data\\Log\\2026\\12\\13\\");

// SetUp creates Work with a subfolder, a sibling named Work2, and a day folder. It puts one
// record-sized Data file in Work, which a rename must carry along.
class FolderRename : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(install_.ok());
        for (const char* dir : {"Data/Saved/Work/Sub", "Data/Saved/Work2", "Data/Log/2026/12/13"})
            ASSERT_TRUE(QDir().mkpath(install_.file(QString::fromLatin1(dir))));
        install_.write(QStringLiteral("Data/Saved/Work/Data"), QByteArray(CallRecord::kSize, ' '));
    }
    // Reads the recent-calls list back as the lines that splitLastLines makes of it.
    QStringList last() const { return splitLastLines(install_.read(QStringLiteral("Data/Last"))); }
    void setLast(const QStringList& lines) const {
        install_.write(QStringLiteral("Data/Last"), joinLastLines(lines));
    }
    bool isDir(const char* relative) const {
        return QFileInfo(install_.file(QString::fromLatin1(relative))).isDir();
    }

    test::TempInstall install_;
};

// RekeyLastLines is tested on its own, with no files involved.
TEST(RekeyLastLines, OnlyLinesOfTheFolderAndBelowChange) {
    const QString w = kWork;
    const QString j = kJobs;
    struct Case {
        const char* name;
        QStringList lines;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"the folder itself", {"3:" + w}, {"3:" + j}},
        {"a folder below it", {"1:" + w + "Sub\\"}, {"1:" + j + "Sub\\"}},
        {"a sibling sharing the name's start", {"2:\\Data\\Saved\\Work2\\"}, {"2:\\Data\\Saved\\Work2\\"}},
        {"other folders and order kept",
         {"5:" + kDay, "4:" + w, "9:\\Data\\Saved\\"},
         {"5:" + kDay, "4:" + j, "9:\\Data\\Saved\\"}},
        {"another letter case is another folder", {"1:\\Data\\Saved\\work\\"}, {"1:\\Data\\Saved\\work\\"}},
        {"lines naming no record stay", {"junk", "0:" + w}, {"junk", "0:" + w}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mdlCalls::RekeyLastLines(c.lines, kWork, kJobs), c.expected) << c.name;
}

TEST_F(FolderRename, RenamesOnDiskAndRekeysTheRecentCalls) {
    // Lines under the folder and below it are rekeyed, while the day folder's line and the
    // sibling's line stay the same and stay in place.
    setLast({"2:" + kDay, "1:" + kWork, "4:" + kWork + "Sub\\", "1:\\Data\\Saved\\Work2\\"});
    ASSERT_TRUE(mdlCalls::RenameFolder(kWork, kJobs));
    EXPECT_FALSE(isDir("Data/Saved/Work"));
    EXPECT_TRUE(isDir("Data/Saved/Jobs/Sub"));
    EXPECT_EQ(install_.read(QStringLiteral("Data/Saved/Jobs/Data")).size(), CallRecord::kSize);
    EXPECT_EQ(last(),
              (QStringList{"2:" + kDay, "1:" + kJobs, "4:" + kJobs + "Sub\\", "1:\\Data\\Saved\\Work2\\"}));
}

TEST_F(FolderRename, NeverOntoAnExistingEntry) {
    setLast({"1:" + kWork});
    // An empty folder of the new name would be replaced by a plain rename.
    ASSERT_TRUE(QDir().mkpath(install_.file(QStringLiteral("Data/Saved/Jobs"))));
    // Each refused rename must leave the folder, the entry in the way and the list untouched.
    EXPECT_FALSE(mdlCalls::RenameFolder(kWork, kJobs));
    install_.write(QStringLiteral("Data/Saved/Memo"), "x");
    EXPECT_FALSE(mdlCalls::RenameFolder(kWork, QStringLiteral("\\Data\\Saved\\Memo\\")));
    EXPECT_TRUE(isDir("Data/Saved/Work/Sub"));
    EXPECT_TRUE(isDir("Data/Saved/Jobs"));
    EXPECT_EQ(install_.read(QStringLiteral("Data/Saved/Memo")), "x");
    EXPECT_EQ(last(), QStringList{"1:" + kWork});
}

TEST_F(FolderRename, RefusedKeys) {
    setLast({"1:" + kWork});
    struct Case {
        const char* name;
        QString from;
        QString to;
    };
    const std::vector<Case> cases = {
        {"a missing folder", "\\Data\\Saved\\Nothing\\", kJobs},
        {"out of the installation", kWork, "\\..\\Jobs\\"},
        {"the installation folder itself", "\\", kJobs},
        {"onto the installation folder", kWork, "\\"},
        {"into itself", kWork, kWork + "Sub\\Inner\\"},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(mdlCalls::RenameFolder(c.from, c.to)) << c.name;
    EXPECT_TRUE(isDir("Data/Saved/Work/Sub"));
    EXPECT_EQ(last(), QStringList{"1:" + kWork});
}

TEST_F(FolderRename, WaitsForTheRecentCallsListsLock) {
    setLast({"1:" + kWork});
    // Another rewriter of the list holds its turn.
    auto turn =
        records::LockedFile::open(records::rewriteLockPath(install_.file(QStringLiteral("Data/Last"))),
                                  records::LockedFile::Open::Create, records::LockedFile::Lock::Exclusive);
    ASSERT_TRUE(turn);
    std::atomic<bool> done = false;
    std::thread renamer([&] {
        mdlCalls::RenameFolder(kWork, kJobs);
        done = true;
    });
    // After 150 ms the rename has neither finished nor moved the folder, so it waits for the lock
    // before touching the disk.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_FALSE(done);
    EXPECT_TRUE(isDir("Data/Saved/Work"));
    // Releasing the lock lets the rename go on; join waits for it to end.
    turn.reset();
    renamer.join();
    EXPECT_TRUE(isDir("Data/Saved/Jobs"));
    EXPECT_EQ(last(), QStringList{"1:" + kJobs});
}

} // namespace
