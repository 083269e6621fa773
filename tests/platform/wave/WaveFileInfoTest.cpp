/*
 * Builds sound files on disk and checks what the wave layer reports about them without playing
 * them: format tag, channels, rate and whole seconds, for good files, torn ones and ones it must
 * refuse. Cases come from two parameter tables, each row named by its first field, and each run
 * writes its file into a temporary folder of its own. Helper checks cover the time text and the
 * error texts that go with the result codes.
 */
#include "platform/wave/Wave.h"
#include "tests/platform/wave/WaveTestFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sndfile.h>

using namespace zolt::wave;
using namespace zolt::wave::fixtures;

namespace {

// One format to write and what FileInfo must then report; expectedLength is whole seconds, cut
// down rather than rounded.
struct FileCase {
    const char* name;
    int rate;
    int channels;
    int subtype;
    double seconds;
    int expectedTag;
    unsigned expectedLength;
};

class FileInfoFormats : public testing::TestWithParam<FileCase> {};

TEST_P(FileInfoFormats, ReportsTagAndWholeSeconds) {
    const FileCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.wav"));
    const auto tone = sine(c.rate, c.seconds, 440, 0.3);
    // Every mono sample is repeated once per channel, so the file holds interleaved frames; at 1.5
    // s and 44100 Hz in stereo that is 66150 frames of two samples each.
    std::vector<short> frames;
    for (const short s : tone)
        for (int ch = 0; ch < c.channels; ++ch)
            frames.push_back(s);
    ASSERT_TRUE(writeWave(path, c.rate, c.channels, c.subtype, frames));

    Wave wave;
    WaveFileInfo info;
    ASSERT_EQ(wave.FileInfo(path, info), result::kOk);
    EXPECT_EQ(info.FormatTag, c.expectedTag);
    EXPECT_EQ(info.Channels, c.channels);
    EXPECT_EQ(info.SamplesPerSec, static_cast<unsigned>(c.rate));
    // Length drops the fraction: 3.9 s gives 3, and 0.9 s gives 0.
    EXPECT_EQ(info.Length, c.expectedLength);
}

// The pcm, mulaw, gsm and ima rows give each encoding its own expected tag, and the last two rows
// test more channels, another rate and a file shorter than a second.
INSTANTIATE_TEST_SUITE_P(Formats, FileInfoFormats,
                         testing::Values(FileCase{"pcm", 8000, 1, SF_FORMAT_PCM_16, 3.9, 1, 3},
                                         FileCase{"mulaw", 8000, 1, SF_FORMAT_ULAW, 2.5, 7, 2},
                                         FileCase{"gsm", 8000, 1, SF_FORMAT_GSM610, 4.0, 49, 4},
                                         FileCase{"ima", 8000, 1, SF_FORMAT_IMA_ADPCM, 5.2, 17, 5},
                                         FileCase{"cd_stereo", 44100, 2, SF_FORMAT_PCM_16, 1.5, 1, 1},
                                         FileCase{"under_a_second", 8000, 1, SF_FORMAT_PCM_16, 0.9, 1, 0}),
                         [](const testing::TestParamInfo<FileCase>& testCase) {
                             return std::string(testCase.param.name);
                         });

TEST(FileInfo, TrueSpeechHeaderIsReportedThoughItCannotBeDecoded) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ts.wav"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Seven seconds at the record's 1067 bytes a second.
    f.write(rawWave(34, 1, 8000, 1067, 32, 1, QByteArray(1067 * 7, '\x11')));
    f.close();

    Wave wave;
    WaveFileInfo info;
    // The header alone is enough to report the tag and the length, although the play tests refuse
    // this same format.
    ASSERT_EQ(wave.FileInfo(path, info), result::kOk);
    EXPECT_EQ(info.FormatTag, 34);
    EXPECT_EQ(info.Length, 7u);
}

// The free reader is called directly here; 16000 bytes a second over the 32000 bytes present gives
// 2 s and 16000 frames of 2 bytes, not the ten seconds the header claims.
TEST(FileInfo, TornDataCountsOnlyWhatIsThere) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("torn.wav"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The header claims ten seconds; two are in the file.
    f.write(rawWave(1, 1, 8000, 16000, 2, 16, QByteArray(16000 * 2, '\0'), 16000 * 10));
    f.close();

    WaveFileInfo info;
    ASSERT_EQ(readWaveFileInfo(path, info), result::kOk);
    EXPECT_EQ(info.Length, 2u);
    EXPECT_EQ(info.Frames, 16000u);
}

struct BadFile {
    const char* name;
    QByteArray content; // null: the file does not exist
    int expected;
};

class BadFiles : public testing::TestWithParam<BadFile> {};

TEST_P(BadFiles, FileInfoAndPlaybackGiveTheCodeAndItsText) {
    const BadFile& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.wav"));
    if (!c.content.isNull()) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
    }
    Wave wave;
    WaveFileInfo info;
    // A stale value is set first, so the check below proves that a failed FileInfo clears the
    // record instead of leaving it as it was.
    info.Length = 99;
    EXPECT_EQ(wave.FileInfo(path, info), c.expected);
    EXPECT_EQ(info.Length, 0u);
    EXPECT_EQ(info.FormatTag, 0);
    // The same file refused by playback on a sound device, whether one exists or not.
    EXPECT_EQ(wave.Play(path, 0, 800), c.expected);
    EXPECT_FALSE(wave.IsPlaying());
    EXPECT_FALSE(Wave::ErrorText(c.expected).isEmpty());
    EXPECT_NE(Wave::ErrorText(c.expected), Wave::ErrorText(result::kOk));
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadFiles,
    testing::Values(BadFile{"missing", QByteArray(), result::kFileNotFound},
                    BadFile{"empty", QByteArray(""), result::kBadFile},
                    BadFile{"text", QByteArray("This is a note, not a sound.\r\n"), result::kBadFile},
                    BadFile{"header_cut_short", QByteArray("RIFF\x24\x00\x00\x00WAVEfmt ", 16),
                            result::kBadFile},
                    BadFile{"no_data_chunk", QByteArray("RIFF\x04\x00\x00\x00WAVE", 12), result::kBadFile}),
    [](const testing::TestParamInfo<BadFile>& testCase) { return std::string(testCase.param.name); });

// Hours are not padded to two digits, and a negative count shows as zero.
TEST(SecondsToText, HoursMinutesSeconds) {
    const std::pair<long long, const char*> cases[] = {{0, "0:00:00"},      {59, "0:00:59"},
                                                       {61, "0:01:01"},     {3600, "1:00:00"},
                                                       {36061, "10:01:01"}, {-5, "0:00:00"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(Wave::SecondsToText(seconds), QString::fromLatin1(text)) << seconds;
}

TEST(ErrorText, EveryCodeHasItsOwnText) {
    QStringList seen;
    // The codes from kOk to kTooLong are taken to be consecutive, and every text must differ from
    // all those before it.
    for (int code = result::kOk; code <= result::kTooLong; ++code) {
        const QString text = Wave::ErrorText(code);
        EXPECT_FALSE(seen.contains(text)) << code;
        seen << text;
    }
    // A code outside the table still gets a text, and that text carries the number.
    EXPECT_TRUE(Wave::ErrorText(999).contains(QStringLiteral("999")));
}

} // namespace
