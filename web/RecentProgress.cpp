#include "web/RecentProgress.h"

namespace zolt::web {

void RecentProgress::start(qint64 now) {
    begun_ = now;
    counting_ = false;
    last_.reset();
    first_ = 0;
    count_ = 0;
}

void RecentProgress::sample(qint64 now, qint64 taken) {
    if (last_ && now - last_->at < kStepNs)
        return;
    const Sample sample{now, taken};
    if (!counting_)
        counting_ = (last_ && last_->taken == taken) || now - begun_ >= kWindowNs;
    last_ = sample;
    if (counting_)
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
    if (count_ == 0)
        return std::nullopt;
    // The oldest sample within the window; the newest when samples were
    // missed for longer.
    int i = 0;
    while (i < count_ - 1 && at(i).at < now - kWindowNs)
        ++i;
    return taken - at(i).taken;
}

} // namespace zolt::web
