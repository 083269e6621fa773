// The computer-side paths against a real sound server: PulseAudio with a
// null sink in a private runtime folder. Skipped where pulseaudio is missing.
#include "common/TonePower.h"
#include "platform/wave/Wave.h"
#include "tests/platform/wave/FakeLineAudio.h"
#include "tests/platform/wave/WaveTestFiles.h"
#include "tests/support/Programs.h"
#include "tests/support/SoundServer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <numbers>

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

// Seconds of the recording (8 kHz) in which hz rules a 50 ms window.
double toneSeconds(const QVector<qint16>& audio, double hz) {
    constexpr qsizetype block = 400;
    double seconds = 0;
    for (qsizetype at = 0; at + block <= audio.size(); at += block) {
        double energy = 0;
        for (qsizetype i = at; i < at + block; ++i)
            energy += double(audio[i]) * audio[i];
        const double power = zolt::tonePower(audio.constData() + at, block, hz, 8000) / double(block);
        if (energy / double(block) > 300.0 * 300.0 && power > 0.3 * energy)
            seconds += 0.05;
    }
    return seconds;
}

// A busy machine lets the service's event loop fall behind the line for a
// while: the device starves, then the caller's words arrive in a burst and
// flow on as they are spoken. The owner goes on hearing them.
TEST_F(SoundDevice, MonitorIsHeardAgainAfterTheEventLoopFellBehind) {
    if (!zolt::test::MonitorRecorder::available())
        GTEST_SKIP() << "parec is not installed";
    constexpr int inId = telephony::kLineWaveDeviceBase + 78;
    FakeLineAudio line;
    telephony::registerLineAudio(inId, &line);
    const auto& pcm = mdlWaveFormats::table().gwfPCM;
    ASSERT_EQ(wave.StartRecord(inId, dir.filePath(QStringLiteral("late.wav")), pcm, pcm, 8000, true),
              result::kOk);
    ASSERT_EQ(wave.StartMonitor(pcm, 0), result::kOk);
    const QString heard = dir.filePath(QStringLiteral("heard.raw"));
    zolt::test::MonitorRecorder recorder(QStringLiteral("zolt_out"), heard, 8000);

    // The far end speaks in real time: every frame that is due by now, of
    // the tone asked for.
    double hz = 600;
    double phase = 0;
    qint64 sent = 0;
    QElapsedTimer clock;
    clock.start();
    const auto talkDue = [&] {
        for (; (sent + telephony::kLineFrameSamples) / 8 <= clock.elapsed();
             sent += telephony::kLineFrameSamples) {
            QVector<qint16> frame(telephony::kLineFrameSamples);
            for (qint16& sample : frame) {
                sample = qint16(10000 * std::sin(phase));
                phase = std::fmod(phase + 2 * std::numbers::pi * hz / 8000, 2 * std::numbers::pi);
            }
            emit line.received(frame);
        }
    };
    const auto heardSeconds = [&](double tone) {
        talkDue();
        return toneSeconds(zolt::test::recordedSamples(heard), tone);
    };
    // The device plays what comes in.
    ASSERT_TRUE(zolt::test::waitUntil([&] { return heardSeconds(hz) >= 0.5; }, 20s));
    // Then the event loop is held up, for less and for more than the
    // device holds, and the caller goes on with another tone each time.
    const int stallsMs[] = {50, 80, 120, 150, 200, 250, 40, 60, 100, 150, 300, 70};
    for (std::size_t i = 0; i < std::size(stallsMs); ++i) {
        SCOPED_TRACE(stallsMs[i]);
        QThread::msleep(stallsMs[i]);
        hz = 1000 + 150 * double(i);
        const qint64 switched = clock.elapsed();
        EXPECT_TRUE(zolt::test::waitUntil([&] { return heardSeconds(hz) >= 0.5; }, 10s))
            << "heard " << heardSeconds(hz) << " s of " << (clock.elapsed() - switched) / 1000.0 << " s";
    }
    recorder.stop();
    line.hangUp();
    telephony::unregisterLineAudio(inId);
}

} // namespace
