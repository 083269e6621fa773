// The computer-side paths against a real sound server: PulseAudio with a
// null sink in a private runtime folder. Skipped where pulseaudio is missing.
#include "platform/wave/Wave.h"
#include "tests/platform/wave/FakeLineAudio.h"
#include "tests/platform/wave/WaveTestFiles.h"
#include "tests/support/Programs.h"
#include "tests/support/SoundServer.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sndfile.h>

using namespace zolt;
using namespace zolt::wave;
using namespace zolt::wave::fixtures;
using namespace std::chrono_literals;

namespace {

// One server for the whole binary: Qt reads the device list once per process.
const zolt::test::SoundServer& soundServer() {
    static zolt::test::SoundServer server;
    // Qt lists no monitor as an input; a remapped one it does.
    [[maybe_unused]] static const bool started =
        server.start({{QStringLiteral("zolt_out"), QString()}},
                     {QStringLiteral("module-remap-source source_name=zolt_mic master=zolt_out.monitor")});
    return server;
}

class SoundDevice : public testing::Test {
protected:
    void SetUp() override {
        if (!soundServer().why().isEmpty())
            GTEST_SKIP() << soundServer().why().toStdString();
        ASSERT_TRUE(zolt::test::waitUntil([&] { return wave.DeviceCount() > 0; }, 10s));
    }
    // The null sink's monitor, where what is played can be heard again.
    int monitorInput() const {
        int found = -1;
        zolt::test::waitUntil(
            [&] {
                for (int i = 0; i < wave.InputDeviceCount(); ++i)
                    if (wave.GetInputDeviceCaps(i).szDeviceId == QStringLiteral("zolt_mic"))
                        found = i;
                return found >= 0;
            },
            5s);
        return found;
    }
    QString toneFile(const char* name, double seconds, int rate = 8000) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(writeWave(path, rate, 1, SF_FORMAT_PCM_16, sine(rate, seconds, 1000, 0.5)));
        return path;
    }

    QTemporaryDir dir;
    Wave wave;
};

TEST_F(SoundDevice, TheNullSinkIsListedByName) {
    const WaveDeviceCaps caps = wave.GetDeviceCaps(0);
    EXPECT_FALSE(caps.szPname.isEmpty());
    EXPECT_NE(caps.dwSupport, 0u);
    EXPECT_TRUE(wave.GetDeviceCaps(wave.DeviceCount()).szPname.isEmpty());
}

TEST_F(SoundDevice, PlayRunsToItsEndWithOneEvent) {
    const QString path = toneFile("tone.wav", 1.2);
    QSignalSpy ended(&wave, &Wave::PlayEnded);
    ASSERT_EQ(wave.Play(path, 0, 800), result::kOk);
    EXPECT_TRUE(wave.IsPlaying());
    int highest = 0;
    ASSERT_TRUE(zolt::test::waitUntil(
        [&] {
            highest = std::max(highest, wave.Position());
            return ended.count() > 0;
        },
        10s));
    zolt::test::spin(100ms);
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(wave.LastPlayError(), result::kOk);
    EXPECT_GT(highest, 50);
    EXPECT_EQ(wave.PlayProgress(), 100);
    EXPECT_EQ(wave.Position(), 0);
}

TEST_F(SoundDevice, PauseHoldsThePlaceAndStopEndsOnce) {
    const QString path = toneFile("long.wav", 20.0, 44100);
    QSignalSpy ended(&wave, &Wave::PlayEnded);
    ASSERT_EQ(wave.Play(path, 0, 800), result::kOk);
    wave.Pause();
    EXPECT_TRUE(wave.IsPaused());
    wave.Seek(50);
    zolt::test::spin(300ms);
    EXPECT_EQ(wave.Position(), 50);
    EXPECT_EQ(wave.ElapsedSeconds(), 10);
    wave.Resume();
    EXPECT_FALSE(wave.IsPaused());
    ASSERT_TRUE(
        zolt::test::waitUntil([&] { return wave.ElapsedSeconds() >= 10 && wave.Position() > 50; }, 5s));
    wave.StopPlay();
    ASSERT_TRUE(zolt::test::waitUntil([&] { return !wave.IsPlaying(); }));
    zolt::test::spin(100ms);
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(wave.PlayProgress(), 0);
}

TEST_F(SoundDevice, MicrophoneRecordsWhatTheDevicePlays) {
    const int input = monitorInput();
    ASSERT_GE(input, 0);
    const QString rec = dir.filePath(QStringLiteral("tmpMicGreet.wav"));
    ASSERT_EQ(wave.Record(input, rec, mdlWaveFormats::table().gwfPCM), result::kOk);
    EXPECT_TRUE(wave.IsRecording());
    Wave player;
    QSignalSpy ended(&player, &Wave::PlayEnded);
    ASSERT_EQ(player.Play(toneFile("tone.wav", 1.0), 0), result::kOk);
    ASSERT_TRUE(zolt::test::waitUntil([&] { return ended.count() > 0; }, 10s));
    zolt::test::spin(300ms);
    ASSERT_EQ(wave.StopRecord(), result::kOk);

    const ReadBack back = readWave(rec);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.rate, 8000);
    EXPECT_EQ(back.channels, 1);
    ASSERT_GT(back.samples.size(), 8000u);
    // The tone is in there, at about the level it was played.
    EXPECT_GT(rms(back.samples.data(), back.samples.size()), 2000.0);
    const auto reference = sine(8000, 0.25, 1000, 0.5);
    EXPECT_GT(bestCorrelation(reference, back.samples, static_cast<int>(back.samples.size())), 0.9);
}

TEST_F(SoundDevice, MonitorLetsALineRecordingBeHeard) {
    constexpr int inId = telephony::kLineWaveDeviceBase + 77;
    FakeLineAudio line;
    telephony::registerLineAudio(inId, &line);
    const auto& pcm = mdlWaveFormats::table().gwfPCM;
    ASSERT_EQ(wave.StartRecord(inId, dir.filePath(QStringLiteral("m.wav")), pcm, pcm, 8000, true),
              result::kOk);
    ASSERT_EQ(wave.StartMonitor(pcm, 0), result::kOk);
    EXPECT_TRUE(wave.IsMonitoring());
    EXPECT_EQ(wave.StartMonitor(pcm, 0), result::kBusy);
    line.talk(sine(8000, 0.5, 440, 0.3));
    zolt::test::spin(100ms);
    // The monitor ends with the call's audio.
    line.hangUp();
    EXPECT_FALSE(wave.IsMonitoring());
    EXPECT_FALSE(wave.IsRecording());
    telephony::unregisterLineAudio(inId);
}

} // namespace
