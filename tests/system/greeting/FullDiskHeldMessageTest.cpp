// The file a caller's message is recorded into, on small real disks of each
// kind (root only): it is made in the day folder under its names before the
// caller is answered, so a folder that takes no further name leaves callers
// ringing rather than greeted into nothing; and a kept message is an
// ordinary file holding the disk's room for its own length only.
#include "FullDiskSystem.h"

#include "common/ChannelMessage.h"
#include "tests/support/Programs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <optional>

using namespace std::chrono_literals;

namespace zolt::test {
namespace {

class FullDiskHeldMessageTest : public FullDiskSystemTest, public DiskKinds {
protected:
    void SetUp() override {
        mountDisk(QStringLiteral("Data"), 0, GetParam());
        if (IsSkipped() || HasFatalFailure())
            return;
        quickAnswering();
        toneFile(3.5);
    }

    // A caller who talks for three and a half seconds from the answer on.
    std::unique_ptr<LinesimRun> call(int n, int rings) {
        return linesim({"call", "--ring-ms", "300", "--rings", QString::number(rings), "--from",
                        QString::number(5550400 + n), "--name", "Bo Lind", "--say-at-answer", "--say",
                        toneFile(3.5), "--hangup-ms", "3500"});
    }

    std::optional<CallRecord> recordOf(int n) const {
        for (const CallRecord& rec : records()) {
            if (rec.CallerNumber.text() == QString::number(5550400 + n))
                return rec;
        }
        return std::nullopt;
    }

    // Bytes the disk holds for everything on it, once settled.
    qint64 usedBytes() {
        const QByteArray path = QFile::encodeName(disk().path());
        if (const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
            ::syncfs(fd);
            ::close(fd);
        }
        struct statvfs st {};
        if (::statvfs(path.constData(), &st) != 0)
            return -1;
        return qint64(st.f_blocks - st.f_bfree) * qint64(st.f_frsize);
    }
};

// The day's earlier calls have filled the day folder's block on a full disk:
// a caller is answered only when the message is kept, the others ring on
// and are entered once the disk has room. Without priming, a full xfs takes
// no further name in a folder kept in its inode.
TEST_P(FullDiskHeldMessageTest, ADayFolderThatTakesNoFurtherNameGreetsNoCallerIntoNothing) {
    const QString day = home.file(kDayFolder);
    ASSERT_TRUE(QDir().mkpath(day));
    startCalls();
    disk().fill();
    for (int n = 0; n < 3000; ++n) {
        const QByteArray name = QFile::encodeName(
            day + QStringLiteral("Earlier caller %1_5550100_12-13-2026_9-00-00 AM.wav").arg(n));
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            break;
        ::close(fd);
    }
    constexpr int kCalls = 4;
    std::vector<bool> answered;
    for (int n = 1; n <= kCalls; ++n) {
        SCOPED_TRACE(n);
        auto caller = call(n, 3);
        ASSERT_EQ(caller->waitExit(30s), 0) << caller->errors().toStdString();
        answered.push_back(answeredAtRing(*caller) > 0);
        ASSERT_TRUE(waitIdle(n, 30s));
    }
    disk().free();
    ASSERT_TRUE(waitUntil([&] { return records().size() == size_t(kCalls); }, 60s))
        << sysJournal().constData();
    for (int n = 1; n <= kCalls; ++n) {
        SCOPED_TRACE(n);
        const auto rec = recordOf(n);
        ASSERT_TRUE(rec);
        if (!answered[size_t(n - 1)])
            continue;
        // What the caller said after the greeting and the beep.
        EXPECT_EQ(rec->CallType.text(), QStringLiteral("2")) << sysJournal().constData();
        EXPECT_GE(rec->MsgLength.text(), QStringLiteral("0:00:02"));
        EXPECT_GE(QFileInfo(messagePath(*rec)).size(), 44 + 2 * 16000);
    }
    // No file was left under a name held for a message.
    EXPECT_TRUE(QDir(day).entryList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden).isEmpty());
}

// The room of a message of ordinary length goes back to the disk once the
// message is kept, beside it or out of it: the disk holds no more than the
// messages for them, and each is an ordinary file, with the disk's checksums
// where it keeps them.
TEST_P(FullDiskHeldMessageTest, AKeptMessageIsAnOrdinaryFileHoldingOnlyItsOwnLength) {
    // Three minutes' room where the disk has it.
    const bool large = GetParam() == SmallDisk::Kind::Xfs || GetParam() == SmallDisk::Kind::Btrfs;
    if (large)
        setAnswering(QStringLiteral("txtRecLong"), QStringLiteral("60"));
    startCalls();
    const auto answer = [&](int n) {
        SCOPED_TRACE(n);
        auto caller = call(n, 2);
        ASSERT_EQ(caller->waitExit(30s), 0) << caller->errors().toStdString();
        ASSERT_TRUE(waitIdle(n, 30s));
        ASSERT_TRUE(waitUntil([&] { return recordOf(n).has_value(); }, 20s));
    };
    answer(1);
    if (HasFatalFailure())
        return;
    const qint64 before = usedBytes();
    constexpr int kCalls = 4;
    for (int n = 2; n <= kCalls; ++n) {
        answer(n);
        if (HasFatalFailure())
            return;
    }
    qint64 messages = 0;
    for (int n = 2; n <= kCalls; ++n) {
        SCOPED_TRACE(n);
        const auto rec = recordOf(n);
        ASSERT_TRUE(rec);
        EXPECT_EQ(rec->CallType.text(), QStringLiteral("2")) << sysJournal().constData();
        const QString path = messagePath(*rec);
        messages += QFileInfo(path).size();
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            EXPECT_FALSE(flags & FS_NOCOW_FL) << "the message is not copied on write";
        }
        ::close(fd);
    }
    // Each message, its record and list line, and the disk's own blocks for them.
    const qint64 grown = usedBytes() - before;
    EXPECT_LT(grown, messages + (kCalls - 1) * 96 * 1024)
        << grown << " bytes taken for " << messages << " bytes of messages";
}

// A caller who hangs up during the greeting, and a service killed during
// it: the file held for the message leaves no name behind in the day
// folder, each call is entered once without a message, and the reserve
// holds the room of the next message again.
TEST_P(FullDiskHeldMessageTest, AFileHeldForAMessageNeverRecordedLeavesNothingBehind) {
    // A greeting long enough to hang up, or end the service, in.
    writeSound(QStringLiteral("Greets/Long.wav"), sweep(8 * 8000));
    setAnswering(QStringLiteral("CmbGreetsMessages"), QStringLiteral("Long"));
    startCalls();
    const QString day = home.file(kDayFolder);
    const QString room = home.file(QStringLiteral("Data/.Reserve/message"));
    const auto held = [&] {
        QStringList names = QDir(day).entryList(QDir::Files | QDir::Hidden);
        names.removeAll(QStringLiteral("Data"));
        names.removeAll(QStringLiteral(".Data.lock"));
        return names.filter(QStringLiteral("Bo Lind"));
    };
    const auto greetings = [&] {
        return withKeyword(kChannelCallProgress, QStringLiteral("PlayGreet")).size();
    };
    {
        auto caller = linesim(
            {"call", "--ring-ms", "300", "--from", "5550401", "--name", "Bo Lind", "--hangup-ms", "1500"});
        ASSERT_EQ(caller->waitExit(30s), 0) << caller->errors().toStdString();
        ASSERT_TRUE(waitIdle(1, 30s));
    }
    EXPECT_TRUE(waitUntil([&] { return held().isEmpty(); }, 10s)) << held().join(' ').toStdString();
    EXPECT_TRUE(waitUntil([&] { return QFileInfo(room).isFile(); }, 10s));

    auto caller = linesim(
        {"call", "--ring-ms", "300", "--from", "5550402", "--name", "Bo Lind", "--hangup-ms", "9000"});
    ASSERT_TRUE(waitUntil([&] { return greetings() >= 2; }, 20s));
    svc->kill();
    ASSERT_TRUE(svc->waitForFinished(5000));
    caller->waitExit(20s);
    forget();
    startCalls();
    EXPECT_TRUE(waitUntil([&] { return records().size() == 2; }, 20s)) << sysJournal().constData();
    for (const CallRecord& rec : records())
        EXPECT_EQ(rec.MsgLength.text(), QStringLiteral("0:00:00"));
    EXPECT_TRUE(held().isEmpty()) << held().join(' ').toStdString();
    EXPECT_TRUE(QDir(home.file(QStringLiteral("Data/Recycle"))).isEmpty());
    EXPECT_TRUE(waitUntil([&] { return QFileInfo(room).isFile(); }, 10s));
}

INSTANTIATE_TEST_SUITE_P(Disk, FullDiskHeldMessageTest,
                         testing::Values(SmallDisk::Kind::Tmpfs, SmallDisk::Kind::Ext4, SmallDisk::Kind::Xfs,
                                         SmallDisk::Kind::Btrfs),
                         diskKindName);

} // namespace
} // namespace zolt::test
