/*
 * Converts between float samples and 16-bit integers, and changes the channel count of interleaved
 * frames. The array forms apply the single-sample conversions to each element, so they round and
 * clip in the same way.
 */
#include "platform/wave/SampleConvert.h"

#include <algorithm>
#include <cmath>

namespace zolt::wave {

qint16 toInt16(float sample) {
    // Scaling by 32768 maps -1.0 to exactly -32768. +1.0 rounds to 32768, which the clamp holds at
    // 32767.
    const float scaled = std::round(sample * 32768.0f);
    return static_cast<qint16>(std::clamp(scaled, -32768.0f, 32767.0f));
}

float fromInt16(qint16 sample) {
    // The inverse scale gives -32768 → -1.0 and 32767 → just under 1.0.
    return static_cast<float>(sample) / 32768.0f;
}

QVector<qint16> toInt16(const float* samples, std::size_t count) {
    QVector<qint16> out(static_cast<qsizetype>(count));
    for (std::size_t i = 0; i < count; ++i)
        out[static_cast<qsizetype>(i)] = toInt16(samples[i]);
    return out;
}

std::vector<float> fromInt16(const qint16* samples, std::size_t count) {
    std::vector<float> out(count);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = fromInt16(samples[i]);
    return out;
}

std::vector<float> remapChannels(const float* in, std::size_t frames, int inChannels, int outChannels) {
    const auto inCh = static_cast<std::size_t>(inChannels);
    const auto outCh = static_cast<std::size_t>(outChannels);
    if (inCh == outCh)
        return std::vector<float>(in, in + frames * inCh);
    std::vector<float> out(frames * outCh);
    for (std::size_t f = 0; f < frames; ++f) {
        const float* frame = in + f * inCh;
        if (outCh == 1) {
            float sum = 0;
            for (std::size_t c = 0; c < inCh; ++c)
                sum += frame[c];
            // Example: the stereo frame (0.5, -0.1) becomes 0.2.
            out[f] = sum / static_cast<float>(inCh);
        } else {
            for (std::size_t c = 0; c < outCh; ++c)
                out[f * outCh + c] = frame[c % inCh];
        }
    }
    return out;
}

} // namespace zolt::wave
