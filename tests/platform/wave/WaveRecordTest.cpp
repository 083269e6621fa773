/*
 * Tests recording a call's line audio through Wave into files: each case starts a recording on the
 * wave-in id held by LineFixture, feeds samples with line.talk, stops or hangs up, then reads the
 * file back with libsndfile and the fixtures to check its format, length and content. The
 * parameter tables cover the answering-machine formats, the frame and second counts the control
 * reports, refused starts, and silence cutting. Other tests switch on level reporting, touch-tone
 * detection and monitoring during a recording and check their signals. Every recording here takes
 * line PCM as its source, and StartRecord must succeed before talk has any effect.
 */
#include "platform/wave/Wave.h"
#include "tests/platform/wave/LineCall.h"
#include "tests/platform/wave/WaveTestFiles.h"
#include "tests/support/Programs.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sndfile.h>
#include <spandsp.h>

#include <cmath>

using namespace zolt;
using namespace zolt::wave;
using namespace zolt::wave::fixtures;

namespace {

// The id the fixture's call runs on; the unknown_line case uses a different offset from the same
// base to get an id with no call.
constexpr int kInId = telephony::kLineWaveDeviceBase + 41;

// A call on the wave-in id for the length of a test.
class LineFixture : public LineCall<kInId> {
protected:
    // Builds a path inside the fixture's temporary folder, so each test's files are removed when
    // the fixture is destroyed.
    QString file(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
};

// The source format for nearly every StartRecord below; the source_not_line_pcm case shows that
// any other source is refused with kBadFormat.
const WaveFormatRecord& pcm() {
    return mdlWaveFormats::table().gwfPCM;
}

struct RecordCase {
    const char* name;
    // Passed to answeringRecordingFormat, which gives both the destination record and the buffer
    // size handed to StartRecord.
    long formatIndex; // cmbAnsweringFormatRec
    int expectedSubtype;
    // kOk for most formats; the TrueSpeech index yields kRecordedAsPcm, and the file is then
    // written as 16-bit PCM.
    int expectedResult;
    // How close the decoded samples must stay to what was sent.
    double minCorrelation;
    // For GSM this is 320, one codec block, because the last block is filled out past the audio
    // that was sent.
    int extraFrames; // a codec block may pad the end
};

class RecordFormats : public LineFixture, public testing::WithParamInterface<RecordCase> {};

TEST_P(RecordFormats, LineAudioBecomesAValidFileOfThatFormat) {
    const RecordCase& c = GetParam();
    const auto format = mdlWaveFormats::answeringRecordingFormat(c.formatIndex);
    const QString path = file("msg.wav");
    // The last argument allows overwriting; ExistingFileIsKeptWithoutOverwrite shows that false
    // fails on an existing file.
    ASSERT_EQ(wave.StartRecord(kInId, path, pcm(), format.record, format.bufferSize, true), c.expectedResult);
    ASSERT_TRUE(wave.IsRecording());

    // 2 s at 8000 Hz gives 16000 samples, which is what the length checks below are measured
    // against.
    const auto sent = sine(8000, 2.0, 440, 0.5);
    line.talk(sent);
    ASSERT_EQ(wave.StopRecord(), result::kOk);
    EXPECT_FALSE(wave.IsRecording());

    const ReadBack back = readWave(path);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.format, SF_FORMAT_WAV | c.expectedSubtype);
    EXPECT_EQ(back.rate, 8000);
    EXPECT_EQ(back.channels, 1);
    // The file must hold at least every sample sent, and at most extraFrames more, which is the
    // codec's block padding.
    ASSERT_GE(back.samples.size(), sent.size());
    EXPECT_LE(back.samples.size(), sent.size() + static_cast<std::size_t>(c.extraFrames));
    // Only the first sent.size() samples are compared, so block padding cannot affect the level or
    // correlation checks.
    std::vector<short> body(back.samples.begin(),
                            back.samples.begin() + static_cast<std::ptrdiff_t>(sent.size()));
    // Fails if the codec path loses or badly attenuates the signal, which a correlation check
    // alone would not catch.
    EXPECT_GT(rms(body.data(), body.size()), 0.5 * rms(sent.data(), sent.size()));
    // A value of 1.0 marks the lossless cases (PCM and the TrueSpeech fallback), where every
    // sample must come back exactly.
    if (c.minCorrelation >= 1.0)
        EXPECT_EQ(body, sent);
    else
        EXPECT_GT(bestCorrelation(sent, body, 40), c.minCorrelation);

    WaveFileInfo info;
    ASSERT_EQ(wave.FileInfo(path, info), result::kOk);
    // 16000 frames at 8000 Hz is 2 whole seconds, whatever padding the codec added.
    EXPECT_EQ(info.Length, 2u);
}

INSTANTIATE_TEST_SUITE_P(Formats, RecordFormats,
                         testing::Values(RecordCase{"pcm", 0, SF_FORMAT_PCM_16, result::kOk, 1.0, 0},
                                         RecordCase{"mulaw", 1, SF_FORMAT_ULAW, result::kOk, 0.999, 0},
                                         RecordCase{"gsm", 2, SF_FORMAT_GSM610, result::kOk, 0.8, 320},
                                         RecordCase{"truespeech_falls_back_to_pcm", 3, SF_FORMAT_PCM_16,
                                                    result::kRecordedAsPcm, 1.0, 0}),
                         [](const testing::TestParamInfo<RecordCase>& testCase) {
                             return std::string(testCase.param.name);
                         });

struct LengthCase {
    std::string name;
    WaveFormatRecord format;
    std::size_t samples;
    // False for IMA ADPCM, whose last block is filled, so the frame count cannot be reported
    // without reading the file.
    bool known; // the writer tells the length without reading the file
};

class RecordedLength : public LineFixture, public testing::WithParamInterface<LengthCase> {};

// The control knows the length of what it recorded without reading the file
// back, and the file's header says the same, up to the sample.
TEST_P(RecordedLength, IsTheLengthTheFileReports) {
    const LengthCase& c = GetParam();
    const QString path = file("len.wav");
    // recordingStarted also accepts kRecordedAsPcm, so the TrueSpeech row counts as started;
    // buffer size 0 is passed here.
    ASSERT_TRUE(recordingStarted(wave.StartRecord(kInId, path, pcm(), c.format, 0, true)));
    // -1 means no length is known yet, because nothing has been stopped.
    EXPECT_EQ(wave.LastRecordFrames(), -1);
    line.talk(sine(8000, double(c.samples) / 8000.0, 440, 0.5));
    ASSERT_EQ(wave.StopRecord(), result::kOk);
    // For formats whose length is unknown, both counts stay -1 after the stop, and no file info is
    // compared.
    if (!c.known) {
        EXPECT_EQ(wave.LastRecordFrames(), -1);
        EXPECT_EQ(wave.LastRecordSeconds(), -1);
        return;
    }
    WaveFileInfo info;
    ASSERT_EQ(wave.FileInfo(path, info), result::kOk);
    EXPECT_EQ(wave.LastRecordFrames(), qint64(info.Frames));
    EXPECT_EQ(wave.LastRecordSeconds(), qint64(info.Length));
}

// Crosses 5 formats with 5 lengths to give 25 cases, named by joining the two parts, e.g. "gsm" +
// "_just_over_2s" gives "gsm_just_over_2s".
std::vector<LengthCase> lengthCases() {
    const auto& t = mdlWaveFormats::table();
    const struct {
        const char* name;
        WaveFormatRecord record;
        bool known;
    } formats[] = {{"pcm", t.gwfPCM, true},
                   {"mulaw", t.gwfMuLaw, true},
                   {"gsm", t.gwfGSM610, true},
                   {"ima_fills_its_last_block", t.gwfIMAADPCM, false},
                   {"truespeech_as_pcm", t.gwfTrueSpeech, true}};
    // The lengths sit on and just beside whole-second counts, plus an empty recording, to test how
    // frames and seconds are rounded in the file header.
    const std::pair<const char*, std::size_t> lengths[] = {{"_nothing", 0},
                                                           {"_just_under_1s", 7999},
                                                           {"_2s", 16000},
                                                           {"_just_over_2s", 16001},
                                                           {"_2s_and_a_bit", 16321}};
    std::vector<LengthCase> cases;
    for (const auto& format : formats) {
        for (const auto& [length, samples] : lengths)
            cases.push_back({std::string(format.name) + length, format.record, samples, format.known});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Formats, RecordedLength, testing::ValuesIn(lengthCases()),
                         [](const testing::TestParamInfo<LengthCase>& testCase) {
                             return testCase.param.name;
                         });

// A hang-up ends the recording without StopRecord, yet the count is still known: 1.25 s at 8000 Hz
// gives 10000 frames.
TEST_F(LineFixture, ARecordingCutOffByTheHangUpKnowsItsLength) {
    ASSERT_EQ(wave.StartRecord(kInId, file("cut.wav"), pcm(), mdlWaveFormats::table().gwfMuLaw, 8000, true),
              result::kOk);
    line.talk(sine(8000, 1.25, 440, 0.5));
    line.hangUp();
    EXPECT_EQ(wave.LastRecordError(), result::kLineClosed);
    EXPECT_EQ(wave.LastRecordFrames(), 10000);
}

// The IMA ADPCM table entry is accepted with buffer size 0 and produces a real IMA ADPCM file.
TEST_F(LineFixture, ImaAdpcmFromTheTableIsWritten) {
    const QString path = file("ima.wav");
    ASSERT_EQ(wave.StartRecord(kInId, path, pcm(), mdlWaveFormats::table().gwfIMAADPCM, 0, true),
              result::kOk);
    const auto sent = sine(8000, 1.0, 700, 0.4);
    line.talk(sent);
    ASSERT_EQ(wave.StopRecord(), result::kOk);
    const ReadBack back = readWave(path);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.format, SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM);
    ASSERT_GE(back.samples.size(), sent.size());
    // Padding must stay under 505 frames, which is the frames per block that the repair test gives
    // for IMA ADPCM.
    EXPECT_LT(back.samples.size(), sent.size() + 505);
    std::vector<short> body(back.samples.begin(),
                            back.samples.begin() + static_cast<std::ptrdiff_t>(sent.size()));
    // ADPCM follows the signal closely, so only 4 samples of lag are searched and 0.95 is
    // required.
    EXPECT_GT(bestCorrelation(sent, body, 4), 0.95);
}

TEST_F(LineFixture, TrueSpeechFallbackIsToldAndTheFileIsPcm) {
    const QString path = file("ts.wav");
    // The TrueSpeech destination is replaced by PCM; the code tells the caller, yet still counts
    // as a started recording.
    const int code = wave.StartRecord(kInId, path, pcm(), mdlWaveFormats::table().gwfTrueSpeech, 4800, true);
    EXPECT_EQ(code, result::kRecordedAsPcm);
    EXPECT_TRUE(recordingStarted(code));
    EXPECT_TRUE(Wave::ErrorText(code).contains(QStringLiteral("TrueSpeech")));
    // After the fallback, the control reports the format it is actually writing, not the one it
    // was asked for.
    EXPECT_EQ(wave.RecordFormatTag(), mdlWaveFormats::kTagPCM);
    line.talk(sine(8000, 0.5, 300, 0.2));
    EXPECT_EQ(wave.StopRecord(), result::kOk);
    WaveFileInfo info;
    ASSERT_EQ(wave.FileInfo(path, info), result::kOk);
    EXPECT_EQ(info.FormatTag, mdlWaveFormats::kTagPCM);
    // 0.5 s at 8000 Hz gives 4000 frames, with no padding because PCM has no blocks.
    EXPECT_EQ(info.Frames, 4000u);
}

TEST_F(LineFixture, HangUpMidRecordingClosesAValidFile) {
    const QString path = file("cut.wav");
    // The spy is attached before the start, so a RecordEnded emitted by the hang-up cannot be
    // missed.
    QSignalSpy ended(&wave, &Wave::RecordEnded);
    ASSERT_EQ(wave.StartRecord(kInId, path, pcm(), mdlWaveFormats::table().gwfMuLaw, 8000, true),
              result::kOk);
    line.talk(sine(8000, 1.25, 440, 0.5));
    // The hang-up alone must end the recording: RecordEnded fires once with kLineClosed, and
    // StopRecord then has nothing to stop.
    line.hangUp();

    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended.at(0).at(0).toInt(), result::kLineClosed);
    EXPECT_EQ(wave.LastRecordError(), result::kLineClosed);
    EXPECT_FALSE(wave.IsRecording());
    EXPECT_EQ(wave.StopRecord(), result::kNotRecording);
    // More audio after the hang-up goes nowhere.
    line.talk(sine(8000, 1.0, 440, 0.5));
    // Lets pending events run, so any audio after the hang-up would have had time to reach the
    // file before it is read.
    zolt::test::spin(std::chrono::milliseconds(50));

    const ReadBack back = readWave(path);
    ASSERT_TRUE(back.ok);
    // Only the 1.25 s (10000 samples) sent before the hang-up are in the file.
    EXPECT_EQ(back.samples.size(), 10000u);
    // A new recording can start on the same control.
    line.active = true;
    EXPECT_EQ(wave.StartRecord(kInId, file("next.wav"), pcm(), pcm(), 8000, true), result::kOk);
    EXPECT_EQ(wave.StopRecord(), result::kOk);
}

struct RefusedCase {
    const char* name;
    int device;
    const char* fileName; // relative to the temporary folder
    WaveFormatRecord source;
    WaveFormatRecord destination;
    int expected;
};

class RefusedRecordings : public LineFixture, public testing::WithParamInterface<RefusedCase> {};

// For every refused start, no recording is left running, so StopRecord reports kNotRecording.
TEST_P(RefusedRecordings, GiveTheirCodeAndRecordNothing) {
    const RefusedCase& c = GetParam();
    const QString path = file(c.fileName);
    EXPECT_EQ(wave.StartRecord(c.device, path, c.source, c.destination, 8000, true), c.expected);
    EXPECT_FALSE(wave.IsRecording());
    EXPECT_EQ(wave.StopRecord(), result::kNotRecording);
}

// Destination formats that StartRecord refuses with kBadFormat, one for the writable_format case
// and one for the stereo case; they are defined at namespace scope so the table can use them.
const WaveFormatRecord kMsAdpcm(2, 1, 8000, 4096, 256, 4, 0, {}, 10);
const WaveFormatRecord kStereoPcm(1, 2, 8000, 32000, 4, 16, 0, {}, 10);

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedRecordings,
    testing::Values(RefusedCase{"unknown_line", telephony::kLineWaveDeviceBase + 7, "a.wav", pcm(), pcm(),
                                result::kNoLine},
                    RefusedCase{"folder_missing", kInId, "no/such/folder/a.wav", pcm(), pcm(),
                                result::kWriteFailed},
                    RefusedCase{"unwritable_format", kInId, "a.wav", pcm(), kMsAdpcm, result::kBadFormat},
                    RefusedCase{"stereo_destination", kInId, "a.wav", pcm(), kStereoPcm, result::kBadFormat},
                    RefusedCase{"source_not_line_pcm", kInId, "a.wav", mdlWaveFormats::table().gwfMuLaw,
                                pcm(), result::kBadFormat}),
    [](const testing::TestParamInfo<RefusedCase>& testCase) { return std::string(testCase.param.name); });

TEST_F(LineFixture, LineWithoutCallIsRefused) {
    line.active = false;
    EXPECT_EQ(wave.StartRecord(kInId, file("a.wav"), pcm(), pcm(), 8000, true), result::kNoLine);
    // A refused start must not leave an empty file behind.
    EXPECT_FALSE(QFile::exists(file("a.wav")));
}

TEST_F(LineFixture, ExistingFileIsKeptWithoutOverwrite) {
    const QString path = file("keep.wav");
    ASSERT_TRUE(writeWave(path, 8000, 1, SF_FORMAT_PCM_16, sine(8000, 0.1, 440, 0.1)));
    // With overwrite false, an existing file makes the start fail with kWriteFailed, and its 0.1 s
    // (800 samples) are left intact.
    EXPECT_EQ(wave.StartRecord(kInId, path, pcm(), pcm(), 8000, false), result::kWriteFailed);
    EXPECT_EQ(readWave(path).samples.size(), 800u);
}

TEST_F(LineFixture, LevelFollowsTheAudioWhileSilenceDetectIsOn) {
    QSignalSpy levels(&wave, &Wave::Level);
    ASSERT_EQ(wave.StartRecord(kInId, file("lvl.wav"), pcm(), pcm(), 8000, true), result::kOk);
    line.talk(sine(8000, 0.5, 440, 0.5));
    // The first 0.5 s is recorded with SilenceDetect off, so it must emit no Level signal.
    EXPECT_EQ(levels.count(), 0) << "no level before SilenceDetect";
    wave.setSilenceDetect(true);
    line.talk(sine(8000, 1.0, 440, 0.5));
    line.talk(std::vector<qint16>(8000, 0));
    line.talk(sine(8000, 1.0, 440, 0.01));
    ASSERT_EQ(wave.StopRecord(), result::kOk);

    // Ten levels for each 8000-sample talk after SilenceDetect is on, so 30 in all: ten for the
    // loud sine, ten for silence, ten for the quiet sine.
    ASSERT_EQ(levels.count(), 30);
    // Half scale sine: -9 dBFS RMS; 1 % scale: -43 dBFS.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(levels.at(i).at(0).toInt(), 85) << i;
    for (int i = 10; i < 20; ++i)
        EXPECT_EQ(levels.at(i).at(0).toInt(), 0) << i;
    for (int i = 20; i < 30; ++i)
        EXPECT_EQ(levels.at(i).at(0).toInt(), 28) << i;
}

struct CutCase {
    const char* name;
    bool cut;
    int silenceLevel;
    // Samples expected in the file: 8000 speech, the 24000 silence (or 4000 when cut), 8000
    // speech, and the 4000 tail.
    std::size_t expectedSamples;
};

class CutSilence : public LineFixture, public testing::WithParamInterface<CutCase> {};

TEST_P(CutSilence, SilentStretchesBeyondHalfASecondAreDropped) {
    const CutCase& c = GetParam();
    wave.setSilenceDetect(true);
    wave.setCutSilence(c.cut);
    wave.setSilenceLevel(c.silenceLevel);
    const QString path = file("cut.wav");
    ASSERT_EQ(wave.StartRecord(kInId, path, pcm(), pcm(), 8000, true), result::kOk);
    const auto speech = sine(8000, 1.0, 440, 0.5);
    line.talk(speech);
    // 3 s of silence, well past half a second, so with cutting on only the first half second (4000
    // samples) is kept.
    line.talk(std::vector<qint16>(3 * 8000, 0));
    line.talk(speech);
    // A trailing half second is not beyond the limit, so it stays in the file in every case.
    line.talk(std::vector<qint16>(4000, 0));
    ASSERT_EQ(wave.StopRecord(), result::kOk);

    const ReadBack back = readWave(path);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.samples.size(), c.expectedSamples);
    // The speech itself is untouched.
    EXPECT_TRUE(std::equal(speech.begin(), speech.end(), back.samples.begin()));
    // The second speech starts after the first 8000 samples plus whatever silence is left, e.g.
    // on: 24000 − 16000 − 4000 = 4000 kept, so it starts at 12000.
    EXPECT_TRUE(std::equal(speech.begin(), speech.end(),
                           back.samples.begin() + 8000 + (c.expectedSamples - 16000 - 4000)));
}

INSTANTIATE_TEST_SUITE_P(
    Table, CutSilence,
    testing::Values(CutCase{"off", false, 50, 8000 + 24000 + 8000 + 4000},
                    CutCase{"on", true, 50, 8000 + 4000 + 8000 + 4000},
                    CutCase{"level_zero_cuts_nothing", true, 0, 8000 + 24000 + 8000 + 4000}),
    [](const testing::TestParamInfo<CutCase>& testCase) { return std::string(testCase.param.name); });

// Renders the digits as spandsp DTMF tones at 8000 Hz; the string is null-terminated, so -1 is
// passed as its length.
std::vector<qint16> touchTones(const char* digits) {
    dtmf_tx_state_t* tx = dtmf_tx_init(nullptr);
    dtmf_tx_put(tx, digits, -1);
    std::vector<qint16> out;
    int16_t block[160];
    for (;;) {
        // Pulls 160-sample blocks until the generator returns no more samples; the last block may
        // be short, so only n samples are appended.
        const int n = dtmf_tx(tx, block, 160);
        if (n <= 0)
            break;
        out.insert(out.end(), block, block + n);
    }
    dtmf_tx_free(tx);
    // Room after the last tone so the receiver sees it end.
    out.insert(out.end(), 800, 0);
    return out;
}

// Tones sent before ToneDetect is on are ignored; DetectedTones collects digits only while it is
// on, keeps them when switched off, and is cleared when switched on again.
TEST_F(LineFixture, ToneDetectHearsTouchTonesOnlyWhileOn) {
    QSignalSpy tones(&wave, &Wave::ToneDetected);
    ASSERT_EQ(wave.StartRecord(kInId, file("tones.wav"), pcm(), pcm(), 8000, true), result::kOk);
    line.talk(touchTones("55"));
    EXPECT_EQ(tones.count(), 0);

    wave.setToneDetect(true);
    line.talk(touchTones("123#"));
    EXPECT_EQ(wave.DetectedTones(), QStringLiteral("123#"));
    ASSERT_EQ(tones.count(), 4);
    // Each digit emits its own ToneDetected, in order, so the fourth carries '#'.
    EXPECT_EQ(tones.at(3).at(0).value<QChar>(), QLatin1Char('#'));

    wave.setToneDetect(false);
    line.talk(touchTones("9"));
    EXPECT_EQ(wave.DetectedTones(), QStringLiteral("123#"));
    // Switched on again, the count starts afresh.
    wave.setToneDetect(true);
    line.talk(touchTones("*0"));
    EXPECT_EQ(wave.DetectedTones(), QStringLiteral("*0"));
    EXPECT_EQ(wave.StopRecord(), result::kOk);
}

TEST_F(LineFixture, SpeechIsNoTouchTone) {
    wave.setToneDetect(true);
    ASSERT_EQ(wave.StartRecord(kInId, file("speech.wav"), pcm(), pcm(), 8000, true), result::kOk);
    line.talk(sine(8000, 2.0, 440, 0.5));
    // A single 1209 Hz tone is one of the two frequencies of a DTMF digit, but on its own it must
    // not be taken as a digit.
    line.talk(sine(8000, 2.0, 1209, 0.5));
    EXPECT_EQ(wave.DetectedTones(), QString());
    wave.StopRecord();
}

// StartMonitor fails with kNotRecording when nothing is recording, kBadFormat for GSM output, and
// kNoDevice for an index past DeviceCount(); after these failures, StopMonitor is harmless and the
// recording still stops with kOk.
TEST_F(LineFixture, MonitorNeedsARecordingAndADevice) {
    EXPECT_EQ(wave.StartMonitor(pcm(), 0), result::kNotRecording);
    ASSERT_EQ(wave.StartRecord(kInId, file("m.wav"), pcm(), pcm(), 8000, true), result::kOk);
    EXPECT_EQ(wave.StartMonitor(mdlWaveFormats::table().gwfGSM610, 0), result::kBadFormat);
    EXPECT_EQ(wave.StartMonitor(pcm(), wave.DeviceCount() + 3), result::kNoDevice);
    EXPECT_FALSE(wave.IsMonitoring());
    wave.StopMonitor();
    EXPECT_EQ(wave.StopRecord(), result::kOk);
}

// Runs only on a machine with no output or input devices; there, playing and recording fail with
// kNoDevice, and device 0 reports empty capabilities.
TEST(WaveDevices, NoSoundDeviceFailsCleanly) {
    Wave wave;
    if (wave.DeviceCount() > 0 || wave.InputDeviceCount() > 0)
        GTEST_SKIP() << "this machine has sound devices";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.wav"));
    ASSERT_TRUE(writeWave(path, 8000, 1, SF_FORMAT_PCM_16, sine(8000, 0.5, 440, 0.3)));
    EXPECT_EQ(wave.Play(path, 0, 800), result::kNoDevice);
    EXPECT_FALSE(wave.IsPlaying());
    EXPECT_EQ(wave.Record(0, dir.filePath(QStringLiteral("mic.wav")), pcm()), result::kNoDevice);
    EXPECT_FALSE(wave.IsRecording());
    EXPECT_TRUE(wave.GetDeviceCaps(0).szPname.isEmpty());
    EXPECT_EQ(wave.GetDeviceCaps(0).dwSupport, 0u);
}

} // namespace
