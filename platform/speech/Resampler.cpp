/*
 * Runs 16-bit mono speech through the wave layer's float converter. Each chunk is widened to
 * float, converted and narrowed back. process() may be called any number of times before a single
 * flush() at the end. With no converter, or when the converter reports failure, both return an
 * empty vector, and that piece of audio is lost.
 */
#include "platform/speech/Resampler.h"

#include "platform/wave/Resampler.h"
#include "platform/wave/SampleConvert.h"

#include <vector>

namespace zolt::speech {

Resampler::Resampler(int inputRate, int outputRate)
    : converter_(wave::Resampler::create(inputRate, outputRate, 1)) {}

Resampler::~Resampler() = default;

QVector<qint16> Resampler::process(const QVector<qint16>& input) {
    if (!converter_ || input.isEmpty())
        return {};
    const std::vector<float> in = wave::fromInt16(input.constData(), std::size_t(input.size()));
    std::vector<float> out;
    if (!converter_->process(in.data(), in.size(), out))
        return {};
    return wave::toInt16(out.data(), out.size());
}

QVector<qint16> Resampler::flush() {
    std::vector<float> out;
    if (!converter_ || !converter_->flush(out))
        return {};
    return wave::toInt16(out.data(), out.size());
}

} // namespace zolt::speech
