#pragma once

#include <QVector>

#include <memory>

namespace zolt::wave {
class Resampler;
}

namespace zolt::speech {

// Streaming mono 16-bit sample-rate conversion, on the wave layer's
// converter. Equal rates pass samples through unchanged.
class Resampler {
public:
    Resampler(int inputRate, int outputRate);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    bool ok() const { return converter_ != nullptr; }

    // Converts the next piece of input; the output lags a little behind.
    QVector<qint16> process(const QVector<qint16>& input);
    // The samples still held back at the end of the input.
    QVector<qint16> flush();

private:
    std::unique_ptr<wave::Resampler> converter_;
};

} // namespace zolt::speech
