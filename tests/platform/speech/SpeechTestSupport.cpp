/*
 * Helpers shared by the speech tests. readWave loads a file through libsndfile as 16-bit samples;
 * rms and envelopeCorrelation measure loudness and how alike two contours are; FakeLineAudio keeps
 * every write and a queue of unplayed samples that pump() drains; EndLog appends the engine's end
 * and failure signals in the order they are emitted.
 */
#include "tests/platform/speech/SpeechTestSupport.h"

#include <QFile>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace zolt::speech::test {

// Any open failure returns opened false with zero rate and no samples. Samples are interleaved,
// and the vector is shrunk to the frames actually read times the channel count.
WaveContent readWave(const QString& path) {
    WaveContent content;
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (file == nullptr) {
        return content;
    }
    content.opened = true;
    content.sampleRate = info.samplerate;
    content.channels = info.channels;
    content.format = info.format;
    content.samples.resize(qsizetype(info.frames) * info.channels);
    const sf_count_t read = sf_readf_short(file, content.samples.data(), info.frames);
    content.samples.resize(qsizetype(read) * info.channels);
    sf_close(file);
    return content;
}

// A negative count, or one running past the end, is clamped to the end: from 6000 in 8000 samples
// gives 2000. An empty range gives 0.
double rms(const QVector<qint16>& samples, qsizetype from, qsizetype count) {
    if (count < 0 || from + count > samples.size()) {
        count = samples.size() - from;
    }
    if (count <= 0) {
        return 0;
    }
    double sum = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        sum += double(samples[i]) * samples[i];
    }
    return std::sqrt(sum / double(count));
}

// Trailing samples that do not fill a frame are dropped: 16000 and 17000 samples in 400-sample
// frames give 40 frames. Fewer than two frames, or a contour with no variance, gives 0.
double envelopeCorrelation(const QVector<qint16>& a, const QVector<qint16>& b, qsizetype frameSamples) {
    const qsizetype frames = std::min(a.size(), b.size()) / frameSamples;
    if (frames < 2) {
        return 0;
    }
    std::vector<double> x(static_cast<size_t>(frames));
    std::vector<double> y(static_cast<size_t>(frames));
    for (qsizetype f = 0; f < frames; ++f) {
        x[size_t(f)] = rms(a, f * frameSamples, frameSamples);
        y[size_t(f)] = rms(b, f * frameSamples, frameSamples);
    }
    const double mx = std::accumulate(x.begin(), x.end(), 0.0) / double(frames);
    const double my = std::accumulate(y.begin(), y.end(), 0.0) / double(frames);
    double xy = 0;
    double xx = 0;
    double yy = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        xy += (x[i] - mx) * (y[i] - my);
        xx += (x[i] - mx) * (x[i] - mx);
        yy += (y[i] - my) * (y[i] - my);
    }
    return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
}

FakeLineAudio::FakeLineAudio(bool autoPump) {
    // Pumps every 5 ms, and only while an event loop runs.
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { pump(); });
    if (autoPump) {
        timer_.start();
    }
}

// written keeps everything ever written and queue only what has not been played; writeSizes keeps
// each call's size for the frame check.
void FakeLineAudio::write(const QVector<qint16>& samples) {
    writeSizes.append(samples.size());
    written += samples;
    queue += samples;
}

void FakeLineAudio::clearPlayback() {
    queue.clear();
    ++clears;
}

// Drains the whole queue at once; an empty queue emits nothing, so repeated pumps signal no
// further drains.
void FakeLineAudio::pump() {
    if (queue.isEmpty()) {
        return;
    }
    queue.clear();
    emit playbackDrained();
}

// Marks the line inactive and drops queued audio before emitting closed, so a handler reacting to
// closed sees an inactive, empty line.
void FakeLineAudio::hangUp() {
    active = false;
    queue.clear();
    emit closed();
}

EndLog::EndLog(SpeechEngine& engine) {
    // Connected with the engine as context, so the connections go away when the engine is
    // destroyed; failures keep only the error code.
    QObject::connect(&engine, &SpeechEngine::EndStream, &engine, [this](long number, EndReason reason) {
        ends.append({number, reason});
    });
    QObject::connect(&engine, &SpeechEngine::StreamFailed, &engine, [this](long number, const Result& error) {
        failures.append({number, error.code});
    });
}

} // namespace zolt::speech::test
