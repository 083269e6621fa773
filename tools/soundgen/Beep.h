#pragma once

#include <QVector>

namespace zolt::soundgen {

// A sine tone with short raised-cosine ramps at both ends, so it starts and
// stops without a click.
QVector<qint16> tone(int sampleRate, double frequency, double seconds, double amplitude, double rampSeconds);

} // namespace zolt::soundgen
