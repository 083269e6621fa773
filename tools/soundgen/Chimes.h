#pragma once

#include <QString>
#include <QVector>

#include <vector>

namespace zolt::soundgen {

// The short sounds an installation offers for call events: a struck bell, a
// two-note door chime and a soft telephone ring, made from decaying sine
// partials so they start and end without a click.
struct NamedSound {
    QString fileName; // "Bell.wav"
    QVector<qint16> samples;
};

constexpr int kEventSoundRate = 16000;

std::vector<NamedSound> eventSounds();

} // namespace zolt::soundgen
