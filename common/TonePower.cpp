/*
 * Goertzel recurrence over 16-bit samples: one pass, two running states, one frequency's power.
 */
#include "common/TonePower.h"

#include <cmath>
#include <numbers>

namespace zolt {

double tonePower(const qint16* samples, qsizetype count, double hz, int sampleRate) {
    const double coefficient = 2 * std::cos(2 * std::numbers::pi * hz / sampleRate);
    double previous = 0;
    double beforePrevious = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const double current = samples[i] + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    // From the final two states; with count 0 both stay zero and the power is 0.
    return previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
}

} // namespace zolt
