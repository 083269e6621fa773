/*
 * Measures block levels, decides which silent blocks to keep, and runs a spandsp DTMF receiver.
 * The receiver's callback hands each detected digit to the handler.
 */
#include "platform/wave/LineAnalysis.h"

#include <algorithm>
#include <cmath>

#include <spandsp.h>

namespace zolt::wave {

int levelOf(const qint16* samples, std::size_t count) {
    if (count == 0)
        return 0;
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    // RMS of the samples, as a fraction of full scale.
    const double rms = std::sqrt(sum / static_cast<double>(count)) / 32768.0;
    if (rms <= 0)
        return 0;
    const double db = 20.0 * std::log10(rms);
    // Maps -60 dBFS to 0 and 0 dBFS to 100. An RMS of 0.1 is -20 dB, giving 40 * 100 / 60 ≈ 66.7,
    // which rounds to 67.
    const double level = (db + 60.0) * 100.0 / 60.0;
    return static_cast<int>(std::lround(std::clamp(level, 0.0, 100.0)));
}

bool SilenceCutter::keep(int level, int silenceLevel) {
    if (level >= silenceLevel) {
        silentBlocks_ = 0;
        return true;
    }
    ++silentBlocks_;
    // With five kept blocks, the first through fifth silent blocks in a row return true and the
    // sixth on return false.
    return silentBlocks_ <= kKeptSilentBlocks;
}

ToneDetector::ToneDetector(DigitHandler onDigit) : onDigit_(std::move(onDigit)) {
    // this is passed as the user data so the static callback can reach onDigit_. A null state_
    // makes feed() do nothing.
    state_ = dtmf_rx_init(nullptr, &ToneDetector::digitsReceived, this);
}

ToneDetector::~ToneDetector() {
    if (state_)
        dtmf_rx_free(state_);
}

void ToneDetector::feed(const qint16* samples, std::size_t count) {
    if (!state_)
        return;
    // The receiver takes a mutable pointer in older headers; it does not write.
    dtmf_rx(state_, const_cast<int16_t*>(samples), static_cast<int>(count));
}

void ToneDetector::reset() {
    // The receiver is rebuilt rather than cleared.
    if (state_)
        dtmf_rx_free(state_);
    state_ = dtmf_rx_init(nullptr, &ToneDetector::digitsReceived, this);
}

void ToneDetector::digitsReceived(void* self, const char* digits, int len) {
    auto* detector = static_cast<ToneDetector*>(self);
    for (int i = 0; i < len; ++i)
        if (detector->onDigit_)
            detector->onDigit_(QChar::fromLatin1(digits[i]));
}

} // namespace zolt::wave
