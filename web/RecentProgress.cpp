#include "web/RecentProgress.h"

namespace zolt::web {

void RecentProgress::start(qint64 now) {
    begun_ = now;
    lastMoved_ = now;
    counting_ = false;
    countingSince_ = now;
    last_.reset();
    first_ = 0;
    count_ = 0;
}

void RecentProgress::sample(qint64 now, qint64 taken) {
    if (last_ && now - last_->at < kStepNs)
        return;
    const Sample sample{now, taken};
    if (taken > (last_ ? last_->taken : 0))
        lastMoved_ = now;
    if (!counting_) {
        if (last_ && last_->taken == taken) {
            // Its buffers are full: what it took before is what they took.
            counting_ = true;
            countingSince_ = now;
            first_ = 0;
            count_ = 0;
        } else {
            // It took all it was sent for the whole window: that was read.
            counting_ = now - begun_ >= kWindowNs;
            if (counting_)
                countingSince_ = begun_;
        }
    }
    last_ = sample;
    keep(sample);
}

void RecentProgress::keep(const Sample& sample) {
    // Samples older than the window go, but the newest is always kept.
    while (count_ > 0 && (count_ == kSamples || at(0).at < sample.at - kWindowNs)) {
        first_ = (first_ + 1) % kSamples;
        --count_;
    }
    samples_[size_t((first_ + count_) % kSamples)] = sample;
    ++count_;
}

std::optional<qint64> RecentProgress::over(qint64 now, qint64 taken) const {
    if (!counting_ || count_ == 0)
        return std::nullopt;
    // The oldest sample within the window; the newest when samples were
    // missed for longer.
    int i = 0;
    while (i < count_ - 1 && at(i).at < now - kWindowNs)
        ++i;
    const qint64 recent = taken - at(i).taken;
    if (recent <= 0 && now - countingSince_ < kWindowNs)
        return std::nullopt;
    return recent;
}

} // namespace zolt::web
