#pragma once

#include <QVector>
#include <QtGlobal>

#include <cstddef>
#include <vector>

namespace zolt::wave {

// Float samples run from -1 to 1; 16-bit samples are clipped and rounded.
qint16 toInt16(float sample);
float fromInt16(qint16 sample);

QVector<qint16> toInt16(const float* samples, std::size_t count);
std::vector<float> fromInt16(const qint16* samples, std::size_t count);

// Maps interleaved frames from one channel count to another: many to one
// averages, fewer to more repeats the channels in turn.
std::vector<float> remapChannels(const float* in, std::size_t frames, int inChannels, int outChannels);

} // namespace zolt::wave
