#include "GreetingListener.h"

#include "common/TonePower.h"
#include "platform/telephony/LineAudio.h"

#include <cmath>

namespace zolt::linesim {

namespace {

constexpr double kBeepHz = 1000.0;
// Below this level (RMS of 16-bit samples, about -50 dBFS) the line is quiet.
constexpr double kQuietRms = 100.0;
// A frame counts as the beep when it is clearly audible and nearly all its
// power lies at 1 kHz; speech never is that pure.
constexpr double kBeepRms = 300.0;
constexpr double kBeepPurity = 0.8;

constexpr qint64 samplesIn(int ms) {
    return qint64(ms) * telephony::kLineSampleRate / 1000;
}

// The share of a frame's power at one frequency (Goertzel): 1 for a pure
// tone at that frequency, near 0 for anything else.
double powerShareAt(const QVector<qint16>& frame, double hz, double sumOfSquares) {
    if (frame.isEmpty() || sumOfSquares <= 0)
        return 0;
    const double power = tonePower(frame.constData(), frame.size(), hz, telephony::kLineSampleRate);
    return 2 * power / (double(frame.size()) * sumOfSquares);
}

} // namespace

GreetingListener::Heard GreetingListener::hear(const QVector<qint16>& frame) {
    double sumOfSquares = 0;
    for (const qint16 sample : frame)
        sumOfSquares += double(sample) * sample;
    const double rms = frame.isEmpty() ? 0 : std::sqrt(sumOfSquares / double(frame.size()));
    heardSamples_ += frame.size();

    const bool beep = rms >= kBeepRms && powerShareAt(frame, kBeepHz, sumOfSquares) >= kBeepPurity;
    if (beep) {
        beepSamples_ += frame.size();
        if (beepSamples_ >= samplesIn(kBeepMs))
            beepHeard_ = true;
    } else {
        beepSamples_ = 0;
        if (beepHeard_)
            return Heard::BeepEnded;
    }

    if (rms >= kQuietRms) {
        somethingPlayed_ = true;
        quietSamples_ = 0;
    } else {
        quietSamples_ += frame.size();
    }
    if (somethingPlayed_ && quietSamples_ >= samplesIn(kQuietAfterGreetingMs))
        return Heard::QuietAfterGreeting;
    if (!somethingPlayed_ && heardSamples_ >= samplesIn(kNothingPlayedMs))
        return Heard::NothingPlayed;
    return Heard::Listening;
}

} // namespace zolt::linesim
