#pragma once

#include "platform/telephony/LineAudio.h"
#include "platform/telephony/LineTypes.h"

#include <QVector>

#include <cmath>
#include <numbers>

namespace zolt::test {

// The far end of a connected call, as the line's audio, for a line engine run
// inside the process: the caller's voice (a 440 Hz tone) arrives in 20 ms
// frames; what the line plays goes nowhere.
class CallerAudio : public telephony::LineAudio {
public:
    void write(const QVector<qint16>&) override {}
    qsizetype pendingSamples() const override { return 0; }
    void clearPlayback() override {}
    bool isActive() const override { return true; }

    void talk(double seconds) {
        QVector<qint16> frame(telephony::kLineFrameSamples);
        const int frames = int(seconds * telephony::kLineSampleRate) / telephony::kLineFrameSamples;
        for (int f = 0, n = 0; f < frames; ++f) {
            for (qint16& sample : frame)
                sample = qint16(std::lround(8000 * std::sin(2 * std::numbers::pi * 440 * n++ / 8000.0)));
            emit received(frame);
        }
    }
};

} // namespace zolt::test
