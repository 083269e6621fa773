/*
 * Turns a format type number into its stream format by arithmetic on the number's offset into one
 * of three ranges: PCM, A-law and mu-law. Each range is laid out rate after rate, with the
 * variants of one rate side by side.
 */
#include "platform/speech/AudioFormatType.h"

#include <array>

namespace zolt::speech {

namespace {

constexpr int kFirstPcm = 4;
constexpr int kLastPcm = 39;
constexpr int kFirstALaw = 41;
constexpr int kFirstMuLaw = 49;
constexpr int kCompandedCount = 8;

constexpr std::array<int, 9> kPcmRates{8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
constexpr std::array<int, 4> kCompandedRates{8000, 11025, 22050, 44100};

} // namespace

std::optional<StreamFormat> streamFormat(int formatType) {
    if (formatType >= kFirstPcm && formatType <= kLastPcm) {
        // Four types per rate: 8-bit mono, 8-bit stereo, 16-bit mono, 16-bit stereo.
        const int offset = formatType - kFirstPcm;
        StreamFormat f;
        // E.g. type 22: offset 18, rate index 4 gives 22050 Hz, 18 % 4 = 2 gives 16 bits, and an
        // even offset gives mono.
        f.sampleRate = kPcmRates[static_cast<std::size_t>(offset / 4)];
        f.bitsPerSample = (offset % 4) < 2 ? 8 : 16;
        f.channels = (offset % 2) == 0 ? 1 : 2;
        return f;
    }
    const auto companded = [](int offset, SampleEncoding encoding) {
        StreamFormat f;
        // Two types per rate: mu-law 49 (offset 0) is 8000 Hz mono, and 56 (offset 7) is 44100 Hz
        // stereo.
        f.sampleRate = kCompandedRates[static_cast<std::size_t>(offset / 2)];
        f.channels = (offset % 2) == 0 ? 1 : 2;
        f.bitsPerSample = 8;
        f.encoding = encoding;
        return f;
    };
    if (formatType >= kFirstALaw && formatType < kFirstALaw + kCompandedCount) {
        return companded(formatType - kFirstALaw, SampleEncoding::ALaw);
    }
    if (formatType >= kFirstMuLaw && formatType < kFirstMuLaw + kCompandedCount) {
        return companded(formatType - kFirstMuLaw, SampleEncoding::MuLaw);
    }
    return std::nullopt;
}

} // namespace zolt::speech
