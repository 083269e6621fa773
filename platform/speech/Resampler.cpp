#include "platform/speech/Resampler.h"

#include <soxr.h>

#include <cmath>

namespace zolt::speech {

Resampler::Resampler(int inputRate, int outputRate)
    : ratio_(double(outputRate) / double(inputRate)), passThrough_(inputRate == outputRate) {
    if (passThrough_ || inputRate <= 0 || outputRate <= 0) {
        return;
    }
    soxr_error_t error = nullptr;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    handle_ = soxr_create(inputRate, outputRate, 1, &error, &io, &quality, nullptr);
    if (error != nullptr) {
        soxr_delete(handle_);
        handle_ = nullptr;
    }
}

Resampler::~Resampler() {
    soxr_delete(handle_);
}

QVector<qint16> Resampler::process(const QVector<qint16>& input) {
    if (passThrough_) {
        return input;
    }
    if (input.isEmpty()) {
        return {};
    }
    return run(input.constData(), input.size());
}

QVector<qint16> Resampler::flush() {
    if (passThrough_) {
        return {};
    }
    return run(nullptr, 0);
}

QVector<qint16> Resampler::run(const qint16* input, qsizetype count) {
    QVector<qint16> out;
    if (handle_ == nullptr) {
        return out;
    }
    // A flush may hand out the filter's delay in several rounds.
    const qsizetype room = qsizetype(std::ceil(double(count) * ratio_)) + 1024;
    qsizetype consumed = 0;
    while (true) {
        const qsizetype have = out.size();
        out.resize(have + room);
        size_t used = 0;
        size_t done = 0;
        const qint16* in = input != nullptr ? input + consumed : nullptr;
        const size_t inCount = input != nullptr ? size_t(count - consumed) : 0;
        const soxr_error_t error =
            soxr_process(handle_, in, inCount, &used, out.data() + have, size_t(room), &done);
        out.resize(have + qsizetype(done));
        consumed += qsizetype(used);
        if (error != nullptr) {
            break;
        }
        const bool inputLeft = input != nullptr && consumed < count;
        if (!inputLeft && qsizetype(done) < room) {
            break;
        }
        if (done == 0 && used == 0) {
            break;
        }
    }
    return out;
}

} // namespace zolt::speech
