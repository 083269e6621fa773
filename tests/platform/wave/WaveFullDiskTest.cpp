// Recording onto a small real file system filled to its last block.
#include "platform/wave/Wave.h"
#include "tests/platform/wave/LineCall.h"
#include "tests/platform/wave/WaveTestFiles.h"
#include "tests/support/SmallDisk.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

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
// and says why, before anyone stops it.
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
}

} // namespace
