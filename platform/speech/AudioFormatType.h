#pragma once

#include <optional>

namespace zolt::speech {

// Audio format type numbers, as the programs pass them through from their
// messages and settings.
constexpr int kFormat8kHz16BitMono = 6;
constexpr int kFormat22kHz16BitMono = 22;
constexpr int kFormatMuLaw8kHzMono = 49;

enum class SampleEncoding { Pcm, MuLaw, ALaw };

struct StreamFormat {
    int sampleRate = 0;
    int channels = 1;
    int bitsPerSample = 16; // 8 or 16 for PCM, 8 for the companded encodings
    SampleEncoding encoding = SampleEncoding::Pcm;

    bool operator==(const StreamFormat&) const = default;
};

// The format a type number stands for: PCM types 4..39 (8 to 48 kHz, 8 or 16
// bits, mono or stereo), A-law 41..48 and mu-law 49..56 (8, 11, 22, 44 kHz,
// mono or stereo). nullopt for every other number.
std::optional<StreamFormat> streamFormat(int formatType);

} // namespace zolt::speech
