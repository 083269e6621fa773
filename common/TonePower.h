#pragma once

#include <QtGlobal>

namespace zolt {

// The power of count samples at one frequency (Goertzel), |X(hz)|²: a
// steady tone of amplitude A there gives about (A·count/2)², anything else
// far less. Callers scale it to the measure they compare.
double tonePower(const qint16* samples, qsizetype count, double hz, int sampleRate);

} // namespace zolt
