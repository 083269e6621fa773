#pragma once

#include "platform/speech/SpeechEngine.h"
#include "platform/telephony/LineAudio.h"

#include <QList>
#include <QString>
#include <QTimer>
#include <QVector>

#include <utility>

namespace zolt::speech::test {

// A wave file as libsndfile reads it back.
struct WaveContent {
    bool opened = false;
    int sampleRate = 0;
    int channels = 0;
    int format = 0; // libsndfile's major | subtype
    QVector<qint16> samples;

    double seconds() const { return sampleRate > 0 ? double(samples.size()) / channels / sampleRate : 0; }
};

WaveContent readWave(const QString& path);
double rms(const QVector<qint16>& samples, qsizetype from = 0, qsizetype count = -1);
// How alike the loudness contours of a and b are, frame by frame of
// frameSamples (Pearson correlation, 1: the same contour). espeak varies pitch
// and noise a little between renderings, so two renderings of one text are
// compared by contour rather than sample by sample.
double envelopeCorrelation(const QVector<qint16>& a, const QVector<qint16>& b, qsizetype frameSamples);

// A telephone line's audio that records what is written. Its queue drains
// when pump() runs, or by itself every few milliseconds when autoPump is on.
class FakeLineAudio : public telephony::LineAudio {
public:
    explicit FakeLineAudio(bool autoPump);

    void write(const QVector<qint16>& samples) override;
    qsizetype pendingSamples() const override { return queue.size(); }
    void clearPlayback() override;
    bool isActive() const override { return active; }

    void pump();
    void hangUp();

    QList<qsizetype> writeSizes;
    QVector<qint16> written;
    QVector<qint16> queue;
    int clears = 0;
    bool active = true;

private:
    QTimer timer_;
};

// Records the engine's end and failure signals.
struct EndLog {
    explicit EndLog(SpeechEngine& engine);

    QList<std::pair<long, EndReason>> ends;
    QList<std::pair<long, ErrorCode>> failures;
};

} // namespace zolt::speech::test
