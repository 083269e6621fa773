/*
 * Wraps a soxr converter for interleaved float audio. create() checks the rates and channel count,
 * and makes a converter only when the rates differ. With equal rates, process() copies the input
 * through and flush() adds nothing. run() calls soxr_process repeatedly into room grown at the end
 * of out, trimming out to what was made.
 */
#include "platform/wave/Resampler.h"

#include <soxr.h>

#include <cmath>

namespace zolt::wave {

std::unique_ptr<Resampler> Resampler::create(double inRate, double outRate, int channels) {
    // Rejects zero, negative and NaN rates (the negated comparisons are false for NaN) and channel
    // counts outside 1 to 32.
    if (!(inRate > 0) || !(outRate > 0) || channels < 1 || channels > 32)
        return nullptr;
    soxr_t handle = nullptr;
    if (inRate != outRate) {
        soxr_error_t error = nullptr;
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        handle =
            soxr_create(inRate, outRate, static_cast<unsigned>(channels), &error, &io, &quality, nullptr);
        if (error || !handle)
            return nullptr;
    }
    return std::unique_ptr<Resampler>(new Resampler(inRate, outRate, channels, handle));
}

Resampler::Resampler(double inRate, double outRate, int channels, soxr* handle)
    : inRate_(inRate), outRate_(outRate), channels_(channels), handle_(handle) {}

Resampler::~Resampler() {
    if (handle_)
        soxr_delete(handle_);
}

bool Resampler::process(const float* in, std::size_t frames, std::vector<float>& out) {
    if (!handle_) {
        out.insert(out.end(), in, in + frames * static_cast<std::size_t>(channels_));
        return true;
    }
    // Zero frames return at once; only flush() signals the end of input.
    if (frames == 0)
        return true;
    return run(in, frames, out);
}

bool Resampler::flush(std::vector<float>& out) {
    if (!handle_)
        return true;
    // A null input tells soxr the input has ended, so it releases what its filter held back.
    return run(nullptr, 0, out);
}

bool Resampler::run(const float* in, std::size_t frames, std::vector<float>& out) {
    const auto ch = static_cast<std::size_t>(channels_);
    // Room for this input's share plus the filter's delay; loop until all is taken.
    const std::size_t room = static_cast<std::size_t>(std::ceil(frames * outRate_ / inRate_)) + 1024;
    std::size_t offset = 0;
    for (;;) {
        const std::size_t start = out.size();
        out.resize(start + room * ch);
        std::size_t used = 0;
        std::size_t made = 0;
        const soxr_error_t error =
            soxr_process(handle_, in ? in + offset * ch : nullptr, in ? frames - offset : 0, &used,
                         out.data() + start, room, &made);
        // out is trimmed to the frames actually made, even when soxr reports an error.
        out.resize(start + made * ch);
        if (error)
            return false;
        offset += used;
        if (in && offset >= frames)
            return true;
        // At the end of input, drain until the converter has nothing left.
        if (!in && made == 0)
            return true;
        // Taking nothing and making nothing ends the loop, so it cannot spin forever.
        if (in && used == 0 && made == 0)
            return true;
    }
}

void Resampler::reset() {
    // Clears the converter's buffered samples.
    if (handle_)
        soxr_clear(handle_);
}

} // namespace zolt::wave
