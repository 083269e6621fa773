#pragma once

#include <QtGlobal>

#include <array>
#include <optional>

namespace zolt::web {

// What the client of a reply took over the last few seconds, from samples of
// its progress: a reply that keeps moving is told apart from one that took
// much once and nothing since. What the system's buffers take at once when a
// reply starts is no sign of a reader, and the buffers of a client that does
// not read may take it for seconds on a busy server: progress counts only
// from the first moment the client took nothing (its buffers are full, so it
// takes only what it reads), or once the reply has gone on for the whole
// window without such a moment (a client that reads as fast as it gets,
// whose window then holds all it took). And a client is judged to take
// nothing only once it has taken nothing for the whole window: a reader's
// window may open only now and then (64 KB at a time over the loopback
// device, every two seconds for a reader of 32 KB a second), and between
// those it takes nothing, just like a client whose buffers are full and
// that never reads.
// Times in ns on the server's clock.
class RecentProgress {
public:
    static constexpr qint64 kWindowNs = 5'000'000'000;
    static constexpr qint64 kStepNs = 200'000'000;

    // A reply starts; what came before it no longer counts.
    void start(qint64 now);
    // The client has taken taken bytes in all by now.
    void sample(qint64 now, qint64 taken);
    // What the client took within the window, up to taken by now; none while
    // its progress does not count yet, or has counted for less than the
    // window with nothing taken since.
    std::optional<qint64> over(qint64 now, qint64 taken) const;
    // Since when its progress counts.
    qint64 countingSince() const { return countingSince_; }
    // When a sample last found that the client had taken more (the start
    // before it ever did).
    qint64 lastMoved() const { return lastMoved_; }

private:
    struct Sample {
        qint64 at = 0;
        qint64 taken = 0;
    };
    static constexpr int kSamples = int(kWindowNs / kStepNs) + 2;

    const Sample& at(int i) const { return samples_[size_t((first_ + i) % kSamples)]; }
    void keep(const Sample& sample);

    qint64 begun_ = 0;
    qint64 lastMoved_ = 0;
    bool counting_ = false;
    qint64 countingSince_ = 0;
    std::optional<Sample> last_;
    std::array<Sample, kSamples> samples_{};
    int first_ = 0;
    int count_ = 0;
};

} // namespace zolt::web
