#pragma once

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <functional>

struct dtmf_rx_state_s;

namespace zolt::wave {

// Level, silence and touch tones of 8 kHz line audio, measured in blocks of
// 100 ms (the silence timer of the line engine ticks at that rate too).
inline constexpr int kLevelBlockSamples = 800;

// The level of a block on the scale 0 to 100 of the silence slider: its RMS
// from -60 dBFS (0) to full scale (100), linear in decibels. Empty or
// all-zero blocks are 0.
int levelOf(const qint16* samples, std::size_t count);

// Whether a block is written while silence is cut: a level below the
// silence level counts as silent (a silence level of 0 makes nothing silent);
// the first half second of every silent stretch is kept as a natural pause,
// the rest is dropped until sound comes back.
class SilenceCutter {
public:
    static constexpr int kKeptSilentBlocks = 5;

    bool keep(int level, int silenceLevel);
    void reset() { silentBlocks_ = 0; }

private:
    int silentBlocks_ = 0;
};

// In-band touch-tone detection (spandsp's DTMF receiver).
class ToneDetector {
public:
    using DigitHandler = std::function<void(QChar digit)>;

    explicit ToneDetector(DigitHandler onDigit);
    ~ToneDetector();
    ToneDetector(const ToneDetector&) = delete;
    ToneDetector& operator=(const ToneDetector&) = delete;

    void feed(const qint16* samples, std::size_t count);
    // Forgets a tone half heard (detection switched off and on again).
    void reset();

private:
    static void digitsReceived(void* self, const char* digits, int len);

    DigitHandler onDigit_;
    dtmf_rx_state_s* state_ = nullptr;
};

} // namespace zolt::wave
