/*
 * Builds seconds times sampleRate samples, each a sine scaled by amplitude, with a raised-cosine
 * gain within ramp samples of either end; the result is clamped and scaled to 16 bits.
 */
#include "tools/soundgen/Beep.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zolt::soundgen {

QVector<qint16> tone(int sampleRate, double frequency, double seconds, double amplitude, double rampSeconds) {
    const int count = int(std::lround(sampleRate * seconds));
    // The ramp is at least one sample, so the gain never divides by zero.
    const int ramp = std::max(1, int(std::lround(sampleRate * rampSeconds)));
    QVector<qint16> samples(count);
    for (int i = 0; i < count; ++i) {
        double gain = 1.0;
        const int edge = std::min(i, count - 1 - i);
        if (edge < ramp) {
            gain = 0.5 - 0.5 * std::cos(std::numbers::pi * edge / ramp);
        }
        const double value = amplitude * gain * std::sin(2.0 * std::numbers::pi * frequency * i / sampleRate);
        samples[i] = qint16(std::lround(std::clamp(value, -1.0, 1.0) * 32767.0));
    }
    return samples;
}

} // namespace zolt::soundgen
