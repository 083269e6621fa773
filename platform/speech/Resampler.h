#pragma once

#include <QVector>

#include <memory>

struct soxr;

namespace zolt::speech {

// Streaming mono 16-bit sample-rate conversion (libsoxr). Equal rates pass
// samples through unchanged.
class Resampler {
public:
    Resampler(int inputRate, int outputRate);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    bool ok() const { return passThrough_ || handle_ != nullptr; }

    // Converts the next piece of input; the output lags a little behind.
    QVector<qint16> process(const QVector<qint16>& input);
    // The samples still held back at the end of the input.
    QVector<qint16> flush();

private:
    QVector<qint16> run(const qint16* input, qsizetype count);

    double ratio_;
    bool passThrough_;
    soxr* handle_ = nullptr;
};

} // namespace zolt::speech
