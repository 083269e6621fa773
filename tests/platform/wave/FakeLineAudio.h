#pragma once

#include "platform/telephony/LineAudio.h"

#include <QVector>

#include <vector>

namespace zolt::wave::fixtures {

// A line whose far end is the test: what the wave layer plays is kept
// sample by sample, and the test sends the far end's audio in 20 ms frames.
// The queue empties at once (the line never holds samples back).
class FakeLineAudio : public telephony::LineAudio {
    Q_OBJECT
public:
    using LineAudio::LineAudio;

    void write(const QVector<qint16>& samples) override {
        played.insert(played.end(), samples.begin(), samples.end());
    }
    qsizetype pendingSamples() const override { return 0; }
    void clearPlayback() override { ++clears; }
    bool isActive() const override { return active; }

    // Sends samples as the far end would, one frame at a time.
    void talk(const std::vector<qint16>& samples) {
        for (std::size_t at = 0; at < samples.size(); at += telephony::kLineFrameSamples) {
            const std::size_t n = std::min<std::size_t>(telephony::kLineFrameSamples, samples.size() - at);
            emit received(QVector<qint16>(samples.begin() + static_cast<std::ptrdiff_t>(at),
                                          samples.begin() + static_cast<std::ptrdiff_t>(at + n)));
        }
    }
    void hangUp() {
        active = false;
        emit closed();
    }

    std::vector<qint16> played;
    int clears = 0;
    bool active = true;
};

} // namespace zolt::wave::fixtures
