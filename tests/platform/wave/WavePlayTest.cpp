/*
 * Plays files onto a fake line registered under its own wave id and checks what reaches the line
 * sample by sample, together with the PlayEnded events that go with it. Each test makes its files
 * in the fixture's temporary folder, starts them through StartPlayACM with line PCM, and waits on
 * the event loop until PlayEnded arrives. The tests cover resampling to 8 kHz mono, stop, hang-up,
 * pause and seek, torn files, a bound on length, and one table of starts that must be refused
 * without any event.
 */
#include "platform/wave/Wave.h"
#include "tests/platform/wave/LineCall.h"
#include "tests/platform/wave/WaveTestFiles.h"
#include "tests/support/Programs.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sndfile.h>

using namespace zolt;
using namespace zolt::wave;
using namespace zolt::wave::fixtures;
using namespace std::chrono_literals;

namespace {

// Other test files use other offsets from the same base, so their fake lines never share an id
// with this one.
constexpr int kOutId = telephony::kLineWaveDeviceBase + 52;

class LinePlay : public LineCall<kOutId> {
protected:
    // Writes a tone at half of full scale, with each sample repeated in every channel, so the file
    // decodes to the same mono tone whatever its channel count.
    QString makeFile(const char* name, int rate, int channels, double seconds, double freq = 440) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        const auto tone = sine(rate, seconds, freq, 0.5);
        std::vector<short> frames;
        for (const short s : tone)
            for (int ch = 0; ch < channels; ++ch)
                frames.push_back(s);
        EXPECT_TRUE(writeWave(path, rate, channels, SF_FORMAT_PCM_16, frames));
        return path;
    }
    int play(const QString& path) {
        return wave.StartPlayACM(path, mdlWaveFormats::table().gwfPCM, kOutId, 800);
    }
    bool waitForEnd(QSignalSpy& ended) {
        return zolt::test::waitUntil([&] { return ended.count() > 0; }, 10s);
    }

    QTemporaryDir dir;
};

// Sign changes per second, twice the frequency of a clean tone.
double crossingsPerSecond(const std::vector<qint16>& s, int rate) {
    int crossings = 0;
    for (std::size_t i = 1; i < s.size(); ++i)
        if ((s[i - 1] < 0) != (s[i] < 0))
            ++crossings;
    return crossings * static_cast<double>(rate) / static_cast<double>(s.size());
}

TEST_F(LinePlay, CdStereoFileReachesTheLineAs8kHzMono) {
    const QString path = makeFile("cd.wav", 44100, 2, 1.5, 440);
    QSignalSpy ended(&wave, &Wave::PlayEnded);
    ASSERT_EQ(play(path), result::kOk);
    EXPECT_TRUE(wave.IsPlaying());
    ASSERT_TRUE(waitForEnd(ended));

    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(wave.IsPlaying());
    EXPECT_EQ(wave.LastPlayError(), result::kOk);
    // 1.5 s at 8 kHz is 12000 samples, with a small allowance for the rate conversion.
    ASSERT_NEAR(static_cast<double>(line.played.size()), 12000.0, 2.0);
    // The tone survives: 440 Hz, half scale.
    const std::vector<qint16> middle(line.played.begin() + 800, line.played.end() - 800);
    EXPECT_NEAR(crossingsPerSecond(middle, 8000), 880.0, 10.0);
    // The RMS of a sine at half scale is 0.5 times 32767 divided by the square root of 2, about
    // 11585.
    EXPECT_NEAR(rms(middle.data(), middle.size()), 0.5 * 32767 / std::sqrt(2.0), 300.0);
}

TEST_F(LinePlay, LineRateFileIsPlayedSampleForSample) {
    const QString path = dir.filePath(QStringLiteral("line.wav"));
    const auto tone = sine(8000, 0.75, 1000, 0.3);
    ASSERT_TRUE(writeWave(path, 8000, 1, SF_FORMAT_PCM_16, tone));
    QSignalSpy ended(&wave, &Wave::PlayEnded);
    ASSERT_EQ(play(path), result::kOk);
    ASSERT_TRUE(waitForEnd(ended));
    // A file already at 8 kHz mono must reach the line unchanged, so the samples are compared one
    // by one.
    EXPECT_EQ(line.played, std::vector<qint16>(tone.begin(), tone.end()));
}

TEST_F(LinePlay, StopEndsWithOneEventAfterIsPlayingStillHeld) {
    const QString path = makeFile("long.wav", 8000, 1, 30.0);
    QSignalSpy ended(&wave, &Wave::PlayEnded);
    ASSERT_EQ(play(path), result::kOk);
    zolt::test::spin(60ms);
    wave.StopPlay();
    // Until the event is delivered, the control still counts as playing.
    EXPECT_TRUE(wave.IsPlaying());
    EXPECT_EQ(ended.count(), 0);
    // While the stop is pending the control is busy, so a new start is refused, and the second
    // StopPlay must not add another event.
    EXPECT_EQ(play(path), result::kBusy);
    wave.StopPlay();
    ASSERT_TRUE(zolt::test::waitUntil([&] { return !wave.IsPlaying(); }));
    zolt::test::spin(100ms);
    EXPECT_EQ(ended.count(), 1);
    // Stopping must also throw away what the line still holds, which the fake counts as clears.
    EXPECT_GE(line.clears, 1);
    EXPECT_LT(line.played.size(), 8000u * 30);
    const auto written = line.played.size();
    zolt::test::spin(100ms);
    EXPECT_EQ(line.played.size(), written) << "nothing more after the stop";
}

TEST_F(LinePlay, HangUpEndsPlaybackWithOneEventAndItsCode) {
    const QString path = makeFile("long.wav", 8000, 1, 30.0);
    QSignalSpy ended(&wave, &Wave::PlayEnded);
    ASSERT_EQ(play(path), result::kOk);
    zolt::test::spin(40ms);
    line.hangUp();
    ASSERT_TRUE(waitForEnd(ended));
    zolt::test::spin(100ms);
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(wave.LastPlayError(), result::kLineClosed);
    EXPECT_FALSE(Wave::ErrorText(wave.LastPlayError()).isEmpty());
    EXPECT_FALSE(wave.IsPlaying());
}

TEST_F(LinePlay, LineGoneBeforeTheEventIsStillOneEvent) {
    const QString path = makeFile("long.wav", 8000, 1, 30.0);
    QSignalSpy ended(&wave, &Wave::PlayEnded);
    {
        // This line exists only inside the block, and it is unregistered while playing, so the
        // playback loses its line before its end event can be delivered.
        FakeLineAudio shortLived;
        telephony::registerLineAudio(kOutId + 1, &shortLived);
        ASSERT_EQ(wave.StartPlayACM(path, mdlWaveFormats::table().gwfPCM, kOutId + 1, 800), result::kOk);
        zolt::test::spin(30ms);
        telephony::unregisterLineAudio(kOutId + 1);
    }
    ASSERT_TRUE(waitForEnd(ended));
    zolt::test::spin(60ms);
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(wave.LastPlayError(), result::kLineClosed);
}

TEST_F(LinePlay, EveryPlaybackHasItsOwnEvent) {
    const QString path = makeFile("short.wav", 8000, 1, 0.2);
    QSignalSpy ended(&wave, &Wave::PlayEnded);
    for (int i = 1; i <= 3; ++i) {
        ASSERT_EQ(play(path), result::kOk) << i;
        ASSERT_TRUE(zolt::test::waitUntil([&] { return ended.count() == i; })) << i;
    }
    zolt::test::spin(60ms);
    EXPECT_EQ(ended.count(), 3);
    // 0.2 s at 8 kHz is 1600 samples per playback, so 4800 in all, with no sample lost or repeated
    // between runs.
    EXPECT_EQ(line.played.size(), 3u * 1600);
    EXPECT_EQ(wave.PlayProgress(), 100);
}

// One start that must be refused: the file content (null for none), the wave id, whether line PCM
// or mu-law is asked for, and the code expected.
struct RefusedPlay {
    const char* name;
    QByteArray content; // null: no file
    int device;
    bool linePcm;
    int expected;
};

// Takes the LinePlay fixture along with the parameter, so every refused start also has the
// registered fake line and the folder.
class RefusedPlays : public LinePlay, public testing::WithParamInterface<RefusedPlay> {};

TEST_P(RefusedPlays, StartNothingAndRaiseNoEvent) {
    const RefusedPlay& c = GetParam();
    QString path = dir.filePath(QStringLiteral("x.wav"));
    if (c.content.isNull()) {
        // For rows with no content that test something other than a missing file, a good file is
        // written, so the refusal can only come from the device or the format.
        if (c.expected != result::kFileNotFound)
            path = makeFile("ok.wav", 8000, 1, 0.2);
    } else {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
    }
    QSignalSpy ended(&wave, &Wave::PlayEnded);
    const auto& format = c.linePcm ? mdlWaveFormats::table().gwfPCM : mdlWaveFormats::table().gwfMuLaw;
    EXPECT_EQ(wave.StartPlayACM(path, format, c.device, 800), c.expected);
    EXPECT_FALSE(wave.IsPlaying());
    zolt::test::spin(60ms);
    EXPECT_EQ(ended.count(), 0);
    EXPECT_TRUE(line.played.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedPlays,
    testing::Values(
        RefusedPlay{"missing", QByteArray(), kOutId, true, result::kFileNotFound},
        RefusedPlay{"empty", QByteArray(""), kOutId, true, result::kBadFile},
        RefusedPlay{"text", QByteArray("RING\r\nNMBR = 5551234\r\n"), kOutId, true, result::kBadFile},
        RefusedPlay{"truespeech", rawWave(34, 1, 8000, 1067, 32, 1, QByteArray(2134, '\x11')), kOutId, true,
                    result::kUnsupportedFormat},
        // 2.4 KB that would play for 20 minutes.
        RefusedPlay{"one_hertz", rawWave(1, 1, 1, 2, 2, 16, QByteArray(2400, '\0')), kOutId, true,
                    result::kRateOutOfRange},
        RefusedPlay{"above_192_kHz", rawWave(1, 1, 192001, 384002, 2, 16, QByteArray(2400, '\0')), kOutId,
                    true, result::kRateOutOfRange},
        RefusedPlay{"no_line", QByteArray(), telephony::kLineWaveDeviceBase + 9, true, result::kNoLine},
        RefusedPlay{"line_takes_pcm_only", QByteArray(), kOutId, false, result::kBadFormat}),
    [](const testing::TestParamInfo<RefusedPlay>& testCase) { return std::string(testCase.param.name); });

// The rates at the ends of the range play; a bound on the length refuses
// only what plays longer.
TEST_F(LinePlay, TheLengthBoundRefusesOnlyALongerFile) {
    // 4000 Hz and 192000 Hz are meant as the two ends of the accepted rate range; the rows in the
    // table just past them are refused.
    const QString lowest = makeFile("low.wav", 4000, 1, 2.0);
    const QString highest = makeFile("high.wav", 192000, 1, 0.1);
    // With a bound of 1 the 2 s file is too long; with a bound of 2 below, the same file plays, so
    // a file exactly as long as the bound passes.
    EXPECT_EQ(wave.StartPlayACM(lowest, mdlWaveFormats::table().gwfPCM, kOutId, 800, 1), result::kTooLong);
    EXPECT_FALSE(wave.IsPlaying());
    QSignalSpy ended(&wave, &Wave::PlayEnded);
    for (const QString& path : {lowest, highest}) {
        ASSERT_EQ(wave.StartPlayACM(path, mdlWaveFormats::table().gwfPCM, kOutId, 800, 2), result::kOk);
        ASSERT_TRUE(waitForEnd(ended));
        ended.clear();
    }
    // 2.0 s and 0.1 s at 8 kHz come to 16000 plus 800 samples.
    EXPECT_NEAR(static_cast<double>(line.played.size()), 16800.0, 4.0);
}

TEST_F(LinePlay, TornFilePlaysWhatIsThereAndEndsOnce) {
    const QString path = dir.filePath(QStringLiteral("torn.wav"));
    const auto tone = sine(8000, 0.5, 440, 0.4);
    QByteArray data(reinterpret_cast<const char*>(tone.data()), static_cast<qsizetype>(tone.size() * 2));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The header claims 20 s while only 0.5 s of data follows; playback must stop where the data
    // ends and give exactly those 4000 samples.
    f.write(rawWave(1, 1, 8000, 16000, 2, 16, data, 16000 * 20));
    f.close();
    QSignalSpy ended(&wave, &Wave::PlayEnded);
    ASSERT_EQ(play(path), result::kOk);
    ASSERT_TRUE(waitForEnd(ended));
    zolt::test::spin(60ms);
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(line.played, std::vector<qint16>(tone.begin(), tone.end()));
}

TEST_F(LinePlay, PauseSeekAndResumeContinueFromTheChosenPlace) {
    const QString path = dir.filePath(QStringLiteral("ramp.wav"));
    // Each sample tells where it stands in the file.
    std::vector<short> ramp(16000);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<short>(i);
    ASSERT_TRUE(writeWave(path, 8000, 1, SF_FORMAT_PCM_16, ramp));
    QSignalSpy ended(&wave, &Wave::PlayEnded);
    ASSERT_EQ(play(path), result::kOk);
    wave.Pause();
    EXPECT_TRUE(wave.IsPaused());
    // Position is in percent: 75 of 16000 samples is sample 12000, which is 1.5 s, reported as 1
    // whole second.
    wave.Seek(75);
    EXPECT_EQ(wave.Position(), 75);
    EXPECT_EQ(wave.ElapsedSeconds(), 1);
    zolt::test::spin(60ms);
    // Whatever the line got before the resume is set aside, so only the samples played after the
    // seek are checked.
    const auto before = line.played.size();
    wave.Resume();
    EXPECT_FALSE(wave.IsPaused());
    ASSERT_TRUE(waitForEnd(ended));
    const std::vector<qint16> after(line.played.begin() + static_cast<std::ptrdiff_t>(before),
                                    line.played.end());
    // From sample 12000 to the end is 4000 samples, 12000 through 15999.
    ASSERT_EQ(after.size(), 4000u);
    EXPECT_EQ(after.front(), 12000);
    EXPECT_EQ(after.back(), 15999);
    EXPECT_EQ(ended.count(), 1);
}

TEST_F(LinePlay, CloseStopsPlaybackAndRecording) {
    const QString path = makeFile("long.wav", 8000, 1, 30.0);
    const int inId = kOutId + 2;
    // The same fake line is registered a second time under another id, as the input, so that one
    // call both plays and records.
    telephony::registerLineAudio(inId, &line);
    QSignalSpy ended(&wave, &Wave::PlayEnded);
    ASSERT_EQ(wave.Open(), result::kOk);
    ASSERT_EQ(play(path), result::kOk);
    const QString rec = dir.filePath(QStringLiteral("rec.wav"));
    ASSERT_EQ(wave.StartRecord(inId, rec, mdlWaveFormats::table().gwfPCM, mdlWaveFormats::table().gwfPCM,
                               8000, true),
              result::kOk);
    line.talk(sine(8000, 0.5, 440, 0.3));
    EXPECT_EQ(wave.Close(), result::kOk);
    // Close ends the recording at once, but playback ends through its event, which is why the test
    // waits for it.
    EXPECT_FALSE(wave.IsRecording());
    ASSERT_TRUE(waitForEnd(ended));
    EXPECT_EQ(ended.count(), 1);
    // Only the 0.5 s talked before Close is in the file: 4000 samples.
    EXPECT_EQ(readWave(rec).samples.size(), 4000u);
    telephony::unregisterLineAudio(inId);
}

} // namespace
