/*
 * Tests the speech audio helpers: mapping a numeric format type to a StreamFormat, resampling
 * 16-bit samples, converting samples to a device's layout, and a PcmSource that hands queued bytes
 * to a reader. The format types run as a parameterized suite, with each test named after its case.
 * The resampler is checked with a generated sine wave fed in pieces, and PcmSource with a short
 * byte stream read back in whole frames.
 */
#include "platform/speech/AudioFormatType.h"
#include "platform/speech/DeviceOutput.h"
#include "platform/speech/Resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace zolt::speech {
namespace {

struct FormatCase {
    const char* name;
    int type;
    std::optional<StreamFormat> format;
};

// Lets googletest print a case by its name instead of dumping its raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name;
}

class FormatTypes : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatTypes, NameTheirStreamFormat) {
    EXPECT_EQ(streamFormat(GetParam().type), GetParam().format);
}

// Types that name no stream format, including negative ones, must give nullopt.
const FormatCase kFormatCases[] = {
    {"NoFormat", 0, std::nullopt},
    {"Text", 1, std::nullopt},
    {"Pcm8kHz8BitMono", 4, StreamFormat{8000, 1, 8, SampleEncoding::Pcm}},
    {"Pcm8kHz16BitMono", kFormat8kHz16BitMono, StreamFormat{8000, 1, 16, SampleEncoding::Pcm}},
    {"Pcm8kHz16BitStereo", 7, StreamFormat{8000, 2, 16, SampleEncoding::Pcm}},
    {"Pcm11kHz8BitMono", 8, StreamFormat{11025, 1, 8, SampleEncoding::Pcm}},
    {"Pcm22kHz16BitMono", kFormat22kHz16BitMono, StreamFormat{22050, 1, 16, SampleEncoding::Pcm}},
    {"Pcm48kHz16BitStereo", 39, StreamFormat{48000, 2, 16, SampleEncoding::Pcm}},
    {"Unused40", 40, std::nullopt},
    {"ALaw8kHzMono", 41, StreamFormat{8000, 1, 8, SampleEncoding::ALaw}},
    {"ALaw44kHzStereo", 48, StreamFormat{44100, 2, 8, SampleEncoding::ALaw}},
    {"MuLaw8kHzMono", kFormatMuLaw8kHzMono, StreamFormat{8000, 1, 8, SampleEncoding::MuLaw}},
    {"MuLaw22kHzMono", 53, StreamFormat{22050, 1, 8, SampleEncoding::MuLaw}},
    {"Adpcm", 57, std::nullopt},
    {"Negative", -1, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Audio, FormatTypes, testing::ValuesIn(kFormatCases),
                         [](const testing::TestParamInfo<FormatCase>& testCase) {
                             return std::string(testCase.param.name);
                         });

// An amplitude of 10000 keeps every sample well inside qint16. Sample i falls at time i/rate, so a
// count equal to the rate spans one second.
QVector<qint16> sine(double frequency, int rate, int count) {
    QVector<qint16> out(count);
    for (int i = 0; i < count; ++i) {
        out[i] = qint16(10000 * std::sin(2 * std::numbers::pi * frequency * i / rate));
    }
    return out;
}

// Counts each point where a negative sample is followed by one at zero or above; one second of an
// f Hz sine gives about f of them.
int upwardZeroCrossings(const QVector<qint16>& s) {
    int n = 0;
    for (qsizetype i = 1; i < s.size(); ++i) {
        n += (s[i - 1] < 0 && s[i] >= 0) ? 1 : 0;
    }
    return n;
}

TEST(Resampler, KeepsLengthAndPitchAcrossPieces) {
    Resampler r(22050, 8000);
    ASSERT_TRUE(r.ok());
    const QVector<qint16> input = sine(440, 22050, 22050);
    QVector<qint16> out;
    // Feeding 1000-sample pieces checks that state carries over between calls; flush then returns
    // whatever the resampler still holds.
    for (qsizetype at = 0; at < input.size(); at += 1000) {
        out += r.process(input.mid(at, 1000));
    }
    out += r.flush();
    // 22050 input samples taken from 22050 Hz down to 8000 Hz give 22050 × 8000 / 22050 = 8000
    // outputs, with 8 either way allowed.
    EXPECT_NEAR(out.size(), 8000, 8);
    // One second of 440 Hz still crosses zero upwards 440 times.
    EXPECT_NEAR(upwardZeroCrossings(out), 440, 2);
}

TEST(Resampler, EqualRatesPassThrough) {
    Resampler r(8000, 8000);
    const QVector<qint16> input = sine(300, 8000, 500);
    // With equal rates the input comes back unchanged and nothing is held back for flush.
    EXPECT_EQ(r.process(input), input);
    EXPECT_TRUE(r.flush().isEmpty());
}

// Only the rate, channel count and sample format are set; everything else keeps QAudioFormat's
// defaults.
QAudioFormat deviceFormat(int channels, QAudioFormat::SampleFormat sampleFormat) {
    QAudioFormat f;
    f.setSampleRate(8000);
    f.setChannelCount(channels);
    f.setSampleFormat(sampleFormat);
    return f;
}

TEST(DeviceBytes, FollowTheDeviceLayout) {
    const QVector<qint16> samples{0, 16384, -32768};
    {
        // With two channels each mono sample is repeated, so 3 samples become 6 qint16 values,
        // which is 12 bytes.
        const QByteArray b = toDeviceBytes(samples, deviceFormat(2, QAudioFormat::Int16));
        ASSERT_EQ(b.size(), 12);
        qint16 v[6];
        std::memcpy(v, b.constData(), sizeof v);
        EXPECT_EQ(QVector<qint16>(v, v + 6), (QVector<qint16>{0, 0, 16384, 16384, -32768, -32768}));
    }
    {
        const QByteArray b = toDeviceBytes(samples, deviceFormat(1, QAudioFormat::UInt8));
        // UInt8 keeps the high byte moved up by 128: 0 gives 0x80, 16384 gives 64 + 128 = 0xC0,
        // and -32768 gives 0x00.
        EXPECT_EQ(b, QByteArray("\x80\xC0\x00", 3));
    }
    {
        // Float divides by 32768, so 16384 gives 0.5 and -32768 gives -1.
        const QByteArray b = toDeviceBytes(samples, deviceFormat(1, QAudioFormat::Float));
        float v[3];
        ASSERT_EQ(b.size(), int(sizeof v));
        std::memcpy(v, b.constData(), sizeof v);
        EXPECT_FLOAT_EQ(v[0], 0.0F);
        EXPECT_FLOAT_EQ(v[1], 0.5F);
        EXPECT_FLOAT_EQ(v[2], -1.0F);
    }
    {
        // Int32 places each sample in the high 16 bits, so 16384 becomes 16384 × 65536.
        const QByteArray b = toDeviceBytes(samples, deviceFormat(1, QAudioFormat::Int32));
        qint32 v[3];
        ASSERT_EQ(b.size(), int(sizeof v));
        std::memcpy(v, b.constData(), sizeof v);
        EXPECT_EQ(v[1], 16384 << 16);
        EXPECT_EQ(v[2], -32768 * 65536);
    }
}

TEST(PcmSource, FillsGapsWithSilenceUntilTheEnd) {
    // With these arguments frames are 2 bytes, as a 5-byte read returns 4 and "ef" comes out
    // whole, and an empty source hands out 8 bytes of silence.
    PcmSource source(2, 8);
    char buf[64];
    // The 0x55 fill makes the zeros of the silence stand out from whatever was in the buffer
    // before.
    std::memset(buf, 0x55, sizeof buf);
    // Nothing yet and more to come: a little silence, never an end.
    EXPECT_EQ(source.read(buf, sizeof buf), 8);
    EXPECT_EQ(QByteArray(buf, 8), QByteArray(8, '\0'));
    EXPECT_FALSE(source.atEnd());

    source.append(QByteArray("abcdef", 6));
    EXPECT_EQ(source.read(buf, 5), 4) << "whole frames only";
    EXPECT_EQ(QByteArray(buf, 4), QByteArray("abcd"));
    // finish marks that no more bytes will come, yet atEnd stays false until the queued "ef" has
    // been read.
    source.finish();
    EXPECT_FALSE(source.atEnd());
    EXPECT_EQ(source.read(buf, sizeof buf), 2);
    EXPECT_EQ(QByteArray(buf, 2), QByteArray("ef"));
    EXPECT_TRUE(source.atEnd());
    // Once the source is at its end, a read may only return zero or less.
    EXPECT_LE(source.read(buf, sizeof buf), 0);
}

} // namespace
} // namespace zolt::speech
