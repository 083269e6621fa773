// The room the answering machine holds back for a caller's message, on
// small real disks of each kind (root only): a call is answered whenever
// the disk can keep it, the room a recording was answered on stays its own,
// and a call left ringing is said to ring for its real cause.
#include "FullDiskSystem.h"

#include "common/ChannelMessage.h"
#include "tests/support/Programs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <ostream>

using namespace std::chrono_literals;

namespace zolt::test {
namespace {

const QByteArray kLeftRinging = "leaves calls ringing";

class FullDiskRoomTest : public FullDiskSystemTest {
protected:
    void mount(SmallDisk::Kind kind) {
        mountDisk(QStringLiteral("Data"), 0, kind);
        if (IsSkipped() || HasFatalFailure())
            return;
        quickAnswering();
        toneFile(6);
    }

    // A caller who talks for six seconds from the answer on: a greeting slow
    // to start on a busy machine still leaves over two of them recorded.
    std::unique_ptr<LinesimRun> call(int n, int rings = 10) {
        return linesim({"call", "--ring-ms", "300", "--rings", QString::number(rings), "--from",
                        QString::number(5550300 + n), "--name", "Ann Lee", "--say-at-answer", "--say",
                        toneFile(6), "--hangup-ms", "6000"});
    }

    std::optional<CallRecord> recordOf(int n) const {
        for (const CallRecord& rec : records()) {
            if (rec.CallerNumber.text() == QString::number(5550300 + n))
                return rec;
        }
        return std::nullopt;
    }

    // The n-th call's message was kept whole: what the caller said after
    // the greeting and the beep, two seconds and more, in the record and in
    // the file (16-bit samples at 8 kHz).
    void expectWholeMessage(int n) {
        const auto rec = recordOf(n);
        ASSERT_TRUE(rec) << sysJournal().constData();
        EXPECT_EQ(rec->CallType.text(), QStringLiteral("2"));
        EXPECT_GE(rec->MsgLength.text(), QStringLiteral("0:00:02"));
        EXPECT_GE(QFileInfo(messagePath(*rec)).size(), 44 + 2 * 16000) << sysJournal().constData();
    }
};

// A message limit longer than the disk could ever hold: the room held back
// is that of a message of ordinary length, so the caller is answered and
// the message kept, with its length in the record.
struct LimitCase {
    SmallDisk::Kind kind;
    const char* minutes;
};

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << SmallDisk::name(c.kind) << " with a limit of " << c.minutes << " minutes";
}

class FullDiskLongLimitTest : public FullDiskRoomTest, public testing::WithParamInterface<LimitCase> {};

TEST_P(FullDiskLongLimitTest, ACallIsAnsweredAndItsMessageKept) {
    mount(GetParam().kind);
    if (IsSkipped() || HasFatalFailure())
        return;
    setAnswering(QStringLiteral("txtRecLong"), QString::fromLatin1(GetParam().minutes));
    startCalls();
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        auto caller = call(n, 4);
        ASSERT_EQ(caller->waitExit(30s), 0) << caller->errors().toStdString();
        EXPECT_EQ(answeredAtRing(*caller), 1) << sysJournal().constData();
        ASSERT_TRUE(waitIdle(n, 30s));
        expectWholeMessage(n);
    }
    EXPECT_FALSE(sysJournal().contains(kLeftRinging)) << sysJournal().constData();
}

INSTANTIATE_TEST_SUITE_P(Disk, FullDiskLongLimitTest,
                         testing::Values(LimitCase{SmallDisk::Kind::Tmpfs, "60"},
                                         LimitCase{SmallDisk::Kind::Tmpfs, "99999"},
                                         LimitCase{SmallDisk::Kind::Ext4, "60"},
                                         LimitCase{SmallDisk::Kind::Xfs, "99999"},
                                         LimitCase{SmallDisk::Kind::Btrfs, "99999"}),
                         [](const testing::TestParamInfo<LimitCase>& param) {
                             return SmallDisk::name(param.param.kind) + "Limit" + param.param.minutes;
                         });

class FullDiskRoomKindTest : public FullDiskRoomTest, public DiskKinds {};

// Once the caller is answered, something else takes all the disk has free
// (the reserve made whole again, another installation on the disk): the
// room the call was answered on is the recording's, and the message is kept
// whole. On btrfs the room is given up a few seconds' worth ahead of the
// message, which a program filling the disk at that moment may take: the
// call is entered all the same.
TEST_P(FullDiskRoomKindTest, TheRoomARecordingWasAnsweredOnStaysItsOwn) {
    mount(GetParam());
    if (IsSkipped() || HasFatalFailure())
        return;
    startCalls();
    const auto recordings = [&] {
        return withKeyword(kChannelCallProgress, QStringLiteral("RecMessage")).size();
    };
    auto caller = call(1);
    ASSERT_TRUE(waitUntil([&] { return recordings() > 0; }, 20s));
    disk().fill();
    ASSERT_EQ(caller->waitExit(30s), 0) << caller->errors().toStdString();
    ASSERT_TRUE(waitIdle(1, 30s));
    disk().free();
    EXPECT_TRUE(waitUntil([&] { return listed() == firstRecords(1); }, 30s)) << sysJournal().constData();
    if (GetParam() == SmallDisk::Kind::Btrfs)
        return;
    expectWholeMessage(1);
    EXPECT_FALSE(sysJournal().contains("failed: No space left on device")) << sysJournal().constData();
}

// On a full disk the file of the next message was made before the answer:
// the first caller is answered into it, whatever the disk says it has free
// (a full xfs counts free files, yet makes none); the next ones ring on.
TEST_P(FullDiskRoomKindTest, OnAFullDiskACallerIsAnsweredOnlyIntoAFileMadeForTheMessage) {
    mount(GetParam());
    if (IsSkipped() || HasFatalFailure())
        return;
    setAnswering(QStringLiteral("txtRecLong"), QStringLiteral("0.1"));
    // An earlier call made the day's folder.
    ASSERT_TRUE(QDir().mkpath(home.file(kDayFolder)));
    startCalls();
    disk().fill();
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        auto caller = call(n, 3);
        ASSERT_EQ(caller->waitExit(30s), 0) << caller->errors().toStdString();
        EXPECT_EQ(answeredAtRing(*caller) > 0, n == 1) << sysJournal().constData();
        ASSERT_TRUE(waitIdle(n, 30s));
    }
    disk().free();
    EXPECT_TRUE(waitUntil([&] { return records().size() == 3; }, 30s)) << sysJournal().constData();
    expectWholeMessage(1);
    EXPECT_FALSE(sysJournal().contains("The wave file cannot be written")) << sysJournal().constData();
}

INSTANTIATE_TEST_SUITE_P(Disk, FullDiskRoomKindTest,
                         testing::Values(SmallDisk::Kind::Tmpfs, SmallDisk::Kind::Ext4, SmallDisk::Kind::Xfs,
                                         SmallDisk::Kind::Btrfs),
                         diskKindName);

// A day folder that cannot be made for another cause than a full disk
// leaves calls ringing, and the owner is told that cause, not a full disk;
// once the folder can be made calls are answered again.
TEST_F(FullDiskRoomTest, ADayFolderThatCannotBeMadeIsNamedAsTheCause) {
    GreetingSystemTest::SetUp();
    quickAnswering();
    toneFile(6);
    // A file where the year's folder goes.
    ASSERT_TRUE(QDir().mkpath(home.file(QStringLiteral("Data/Log"))));
    QFile inPlace(home.file(QStringLiteral("Data/Log/2026")));
    ASSERT_TRUE(inPlace.open(QIODevice::WriteOnly));
    inPlace.close();
    startCalls();
    {
        auto caller = call(1, 3);
        ASSERT_EQ(caller->waitExit(30s), 0) << caller->errors().toStdString();
        EXPECT_EQ(answeredAtRing(*caller), 0);
    }
    const QByteArray cause = "The day folder below " +
                             QFile::encodeName(home.file(QStringLiteral("Data/Log"))) +
                             " cannot be made (a file stands in its place): the answering machine leaves "
                             "calls ringing until it can be made.";
    EXPECT_EQ(sysJournal().count(cause), 1) << sysJournal().constData();
    EXPECT_FALSE(sysJournal().contains("The disk has not the room")) << sysJournal().constData();
    const auto notices = [&](const QByteArray& text) {
        qsizetype n = 0;
        for (const QString& notice : withKeyword(kChannelCallProgress, kServiceNotice))
            n += notice.contains(QString::fromLatin1(text)) ? 1 : 0;
        return n;
    };
    EXPECT_EQ(notices(cause), 1);
    EXPECT_TRUE(waitFor(kChannelCallProgress,
                        msg({"LineStatus", "0", "0", "False", "LeftRinging", QString::fromLatin1(cause)}),
                        10s));

    ASSERT_TRUE(inPlace.remove());
    const QByteArray again = "The day folder can be made again: the answering machine answers calls again.";
    EXPECT_TRUE(waitForJournal(again, 20s));
    EXPECT_TRUE(waitUntil([&] { return notices(again) == 1; }, 10s));
    auto caller = call(2, 4);
    ASSERT_EQ(caller->waitExit(30s), 0) << caller->errors().toStdString();
    EXPECT_EQ(answeredAtRing(*caller), 1);
    ASSERT_TRUE(waitIdle(2, 30s));
    expectWholeMessage(2);
}

} // namespace
} // namespace zolt::test
