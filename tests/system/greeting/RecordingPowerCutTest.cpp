// A power cut in the middle of a message, on small real disks of each kind
// that keeps what its device was handed (root only): the service is killed
// and the disk image mounted as the device held it, unsynced. What the
// caller said up to a few seconds before the cut is kept, and the call
// entered with it, as an ordinary file of its own length.
#include "FullDiskSystem.h"

#include "common/ChannelMessage.h"
#include "platform/wave/WaveFileInfo.h"
#include "tests/platform/telephony/LineTestSupport.h"
#include "tests/support/Programs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <ostream>
#include <tuple>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace zolt::test {
namespace {

class RecordingPowerCutTest : public FullDiskSystemTest, public DiskKinds {
protected:
    // The message being recorded, once it holds more than seconds of audio.
    bool waitRecorded(int seconds) {
        const QString dayFolder = home.file(kDayFolder);
        return waitUntil(
            [&] {
                const QStringList parts = QDir(dayFolder).entryList({".*.part"}, QDir::Files | QDir::Hidden);
                return !parts.isEmpty() &&
                       QFileInfo(dayFolder + parts.first()).size() > 44 + qint64(seconds) * 16000;
            },
            30s);
    }
};

TEST_P(RecordingPowerCutTest, AMessageCutByAPowerCutKeepsAllButItsLastMoments) {
    mountDisk(QStringLiteral("Data"), 0, GetParam());
    if (IsSkipped() || HasFatalFailure())
        return;
    quickAnswering();
    // Half a minute of message; the caller talks on past the cut.
    setAnswering(QStringLiteral("txtRecLong"), QStringLiteral("0.5"));
    startCalls();
    auto caller = linesim({"call", "--ring-ms", "300", "--from", "5550301", "--name", "Ann Lee",
                           "--say-at-answer", "--say", toneFile(25.0), "--hangup-ms", "26000"});
    ASSERT_TRUE(waitFor(kChannelCallProgress, msg({"RecMessage", "0"}), 20s));
    ASSERT_TRUE(waitRecorded(7)) << pendingFiles().join(' ').toStdString();
    svc->kill();
    ASSERT_TRUE(svc->waitForFinished(5000));
    ASSERT_TRUE(disk().powerCut()) << disk().reason().toStdString();
    caller->kill();
    forget();
    startCalls();

    const std::vector<CallRecord> recs = records();
    ASSERT_EQ(recs.size(), 1u) << sysJournal().constData();
    EXPECT_EQ(recs[0].CallType.text(), QStringLiteral("2"));
    // Of the seven seconds and more, at most the last few are lost.
    EXPECT_GE(recs[0].MsgLength.text(), QStringLiteral("0:00:04")) << sysJournal().constData();
    const QString path = messagePath(recs[0]);
    wave::WaveFileInfo info;
    ASSERT_EQ(wave::readWaveFileInfo(path, info), 0) << path.toStdString();
    EXPECT_EQ(recs[0].MsgLength.text(), wave::SecondsToText(info.Length));
    // The caller's voice, not zeros of a file longer than what reached the disk.
    const QVector<qint16> samples = readWave(path).samples;
    ASSERT_GE(samples.size(), 4 * 8000);
    const QVector<qint16> last = samples.mid(samples.size() - 8000);
    EXPECT_GT(tonePower(last, 440), 1e6);
    // An ordinary file of its own length: the room it was recorded into
    // that it did not take went back to the disk.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_LE(qint64(st.st_blocks) * 512, st.st_size + 64 * 1024) << st.st_size;
    // Nothing set aside as unreadable.
    EXPECT_EQ(
        QDir(home.file(QStringLiteral("Data/Recycle"))).entryList({QStringLiteral("*.wav")}, QDir::Files),
        QStringList());
    EXPECT_EQ(pendingFiles(), QStringList());
    EXPECT_EQ(
        sysJournal().count("RecoverMessages->Recovered the call of Ann Lee (5550301) on 12/13/2026 at "), 1)
        << sysJournal().constData();
    EXPECT_TRUE(sysJournal().contains(", cut off when the service ended, with its message of "))
        << sysJournal().constData();
}

// What a cut left of a recording that reached the disk empty (cut before its
// first sync) or unreadable, in the room set aside for a message: the call
// is entered, and no file holds that room past its own length, in the day
// folder or in the Recycle folder.
struct LeftCase {
    const char* name;
    QByteArray bytes;
    bool recycled;
};

void PrintTo(const LeftCase& c, std::ostream* os) {
    *os << c.name;
}

class CutRecordingRoomTest : public FullDiskSystemTest,
                             public testing::WithParamInterface<std::tuple<SmallDisk::Kind, LeftCase>> {};

TEST_P(CutRecordingRoomTest, HoldsNoRoomPastItsLength) {
    const auto& [kind, c] = GetParam();
    mountDisk(QStringLiteral("Data"), 0, kind);
    if (IsSkipped() || HasFatalFailure())
        return;
    quickAnswering();
    ASSERT_TRUE(QDir().mkpath(home.file(kDayFolder)));
    const QString message = MessageFileName(writePendingCall(home, QStringLiteral("2")));
    const QString working = home.file(kDayFolder + QLatin1Char('.') + message + QStringLiteral(".part"));
    {
        // As the room of a message becomes the recording's: blocks held past its end.
        const int fd = ::open(QFile::encodeName(working).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, 1024 * 1024), 0) << std::strerror(errno);
        ASSERT_EQ(::pwrite(fd, c.bytes.constData(), size_t(c.bytes.size()), 0), c.bytes.size());
        ::close(fd);
    }
    startCalls();

    const std::vector<CallRecord> recs = records();
    ASSERT_EQ(recs.size(), 1u) << sysJournal().constData();
    EXPECT_EQ(recs[0].CallerNumber.text(), QStringLiteral("5550142"));
    EXPECT_EQ(pendingFiles(), QStringList());
    EXPECT_FALSE(QFileInfo::exists(home.file(kDayFolder + message)));
    const QString recycled = home.file(QStringLiteral("Data/Recycle/") + message);
    EXPECT_EQ(QFileInfo::exists(recycled), c.recycled) << sysJournal().constData();
    if (c.recycled) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(recycled).constData(), &st), 0);
        EXPECT_EQ(st.st_size, c.bytes.size());
        EXPECT_LE(qint64(st.st_blocks) * 512, st.st_size + 64 * 1024);
    }
}

INSTANTIATE_TEST_SUITE_P(Disk, CutRecordingRoomTest,
                         testing::Combine(testing::Values(SmallDisk::Kind::Tmpfs, SmallDisk::Kind::Ext4,
                                                          SmallDisk::Kind::Xfs, SmallDisk::Kind::Btrfs),
                                          testing::Values(LeftCase{"Empty", QByteArray(), false},
                                                          LeftCase{"Unreadable", QByteArray("RIFF\x10"),
                                                                   true})),
                         [](const testing::TestParamInfo<std::tuple<SmallDisk::Kind, LeftCase>>& param) {
                             return SmallDisk::name(std::get<0>(param.param)) + std::get<1>(param.param).name;
                         });

INSTANTIATE_TEST_SUITE_P(Disk, RecordingPowerCutTest,
                         testing::Values(SmallDisk::Kind::Ext4, SmallDisk::Kind::Xfs, SmallDisk::Kind::Btrfs),
                         diskKindName);

} // namespace
} // namespace zolt::test
