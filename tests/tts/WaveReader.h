#pragma once

#include <QString>
#include <QVector>

namespace zolt::tts::test {

// A wave file as libsndfile reads it back.
struct WaveContent {
    bool opened = false;
    int sampleRate = 0;
    int channels = 0;
    int format = 0; // libsndfile's major type | subtype
    QVector<qint16> samples;

    double seconds() const { return sampleRate > 0 ? double(samples.size()) / channels / sampleRate : 0; }
};

WaveContent readWave(const QString& path);
double rms(const QVector<qint16>& samples);

} // namespace zolt::tts::test
