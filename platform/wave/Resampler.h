#pragma once

#include <cstddef>
#include <memory>
#include <vector>

struct soxr;

namespace zolt::wave {

// The sample rates a file may have to be played: what the converter takes.
inline constexpr int kLowestRate = 4000;
inline constexpr int kHighestRate = 192000;

// A streaming rate converter for interleaved float samples (libsoxr). Equal
// rates pass the samples through untouched.
class Resampler {
public:
    // nullptr when the converter cannot be set up (rates out of range).
    static std::unique_ptr<Resampler> create(double inRate, double outRate, int channels);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // Converts frames interleaved frames and appends the result to out;
    // false when the converter failed.
    bool process(const float* in, std::size_t frames, std::vector<float>& out);
    // Ends the input: appends what the converter still holds.
    bool flush(std::vector<float>& out);
    // Ready for a fresh signal (after a seek).
    void reset();

    double inRate() const { return inRate_; }
    double outRate() const { return outRate_; }
    int channels() const { return channels_; }

private:
    Resampler(double inRate, double outRate, int channels, soxr* handle);
    bool run(const float* in, std::size_t frames, std::vector<float>& out);

    double inRate_;
    double outRate_;
    int channels_;
    soxr* handle_;
};

} // namespace zolt::wave
