// Recording onto a small real file system filled to its last block.
#include "platform/wave/Wave.h"
#include "tests/platform/wave/LineCall.h"
#include "tests/platform/wave/WaveTestFiles.h"
#include "tests/support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace zolt;
using namespace zolt::wave;
using namespace zolt::wave::fixtures;

namespace {

constexpr int kInId = telephony::kLineWaveDeviceBase + 43;

class WaveFullDisk : public LineCall<kInId> {
protected:
    void SetUp() override {
        if (!disk.ok())
            GTEST_SKIP() << disk.reason().toStdString();
        LineCall::SetUp();
    }
    QString path() const { return disk.path() + QStringLiteral("/Ann_555_12-13-2026_10-15-30 PM.wav"); }
    int start() {
        const auto format = mdlWaveFormats::answeringRecordingFormat(0);
        return wave.StartRecord(kInId, path(), mdlWaveFormats::table().gwfPCM, format.record,
                                format.bufferSize, true);
    }

    test::SmallDisk disk{256 * 1024};
};

// The disk takes not even the header: the start fails, says why, and leaves
// no empty file named like a message.
TEST_F(WaveFullDisk, AMessageTheDiskTakesNothingOfLeavesNoFile) {
    disk.fill();
    QSignalSpy failed(&wave, &Wave::RecordFailed);
    EXPECT_EQ(start(), result::kWriteFailed);
    EXPECT_FALSE(QFileInfo::exists(path()));
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files), QStringList());
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0][0].toString(), path());
    EXPECT_EQ(failed[0][1].toInt(), result::kWriteFailed);
    EXPECT_EQ(failed[0][2].toString(), QStringLiteral("No space left on device"));
}

// The disk fills while the caller talks: the recording ends there and then,
// says why, before anyone stops it, and keeps what the disk took.
TEST_F(WaveFullDisk, ARecordingTheDiskRunsOutUnderSaysWhyWhenItFails) {
    ASSERT_EQ(start(), result::kOk);
    QSignalSpy failed(&wave, &Wave::RecordFailed);
    QSignalSpy ended(&wave, &Wave::RecordEnded);
    disk.fill();
    line.talk(sine(8000, 2.0, 440, 0.5));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0][0].toString(), path());
    EXPECT_EQ(failed[0][2].toString(), QStringLiteral("No space left on device"));
    ASSERT_EQ(ended.size(), 1);
    EXPECT_EQ(ended[0][0].toInt(), result::kWriteFailed);
    EXPECT_FALSE(wave.IsRecording());
    // What the disk took is kept whole, its header counting just that.
    const ReadBack back = readWave(path());
    ASSERT_TRUE(back.ok);
    EXPECT_GT(back.samples.size(), 0u);
    EXPECT_EQ(44 + 2 * qint64(back.samples.size()), QFileInfo(path()).size());
}

// The message's file was made with room set aside past its end before the
// answer; the disk then fills: the recording writes into that room and is
// kept whole.
TEST_F(WaveFullDisk, ARecordingKeepsTheRoomSetAsideInItsFile) {
    constexpr qint64 kRoom = 64 * 1024;
    {
        const QByteArray native = QFile::encodeName(path());
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, kRoom), 0);
        ::close(fd);
    }
    ASSERT_EQ(start(), result::kOk);
    disk.fill();
    // 1.5 s of 16-bit samples: 24,000 bytes.
    line.talk(sine(8000, 1.5, 440, 0.5));
    EXPECT_TRUE(wave.IsRecording());
    EXPECT_EQ(wave.StopRecord(), result::kOk);
    EXPECT_EQ(wave.LastRecordSeconds(), 1);
    const ReadBack back = readWave(path());
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.samples.size(), 12000u);
    EXPECT_EQ(QFileInfo(path()).size(), 44 + 24000);
}

} // namespace
