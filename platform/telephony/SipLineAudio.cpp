/*
 * Passes call audio between the event-loop thread and the SIP thread. PlaybackQueue is guarded by
 * one mutex and holds outgoing samples, consumed from a moving head. Each write or clear bumps a
 * generation, so a drain reported by take can later be checked by drained. SipLineAudio forwards
 * written samples and received frames, and reports drains, only while it is active.
 */
#include "platform/telephony/SipLineAudio.h"

#include <algorithm>

namespace zolt::telephony::sip {

void PlaybackQueue::write(const QVector<qint16>& samples) {
    std::lock_guard lock(mutex_);
    samples_ += samples;
    ++generation_;
    playing_ = true;
}

qsizetype PlaybackQueue::pending() const {
    std::lock_guard lock(mutex_);
    return samples_.size() - head_;
}

void PlaybackQueue::clear() {
    std::lock_guard lock(mutex_);
    samples_.clear();
    head_ = 0;
    ++generation_;
    playing_ = false;
}

bool PlaybackQueue::take(qint16* frame, int count, quint64* generation) {
    std::lock_guard lock(mutex_);
    // A short queue is padded with silence: asking for 160 samples with 100 queued copies 100 and
    // zeroes the other 60.
    const qsizetype n = std::min<qsizetype>(count, samples_.size() - head_);
    std::copy_n(samples_.constBegin() + head_, n, frame);
    std::fill(frame + n, frame + count, qint16(0));
    head_ += n;
    if (head_ == samples_.size()) {
        samples_.clear();
        head_ = 0;
    } else if (head_ > 8192 && head_ * 2 > samples_.size()) {
        samples_.remove(0, head_);
        head_ = 0;
    }
    if (!playing_ || head_ != samples_.size())
        return false;
    playing_ = false;
    *generation = generation_;
    return true;
}

bool PlaybackQueue::drained(quint64 generation) const {
    std::lock_guard lock(mutex_);
    return generation == generation_ && samples_.size() == head_;
}

SipLineAudio::SipLineAudio(QObject* parent) : LineAudio(parent), queue_(std::make_shared<PlaybackQueue>()) {}

void SipLineAudio::write(const QVector<qint16>& samples) {
    if (active_ && !samples.isEmpty())
        queue_->write(samples);
}

void SipLineAudio::setActive(bool active) {
    if (active_ == active)
        return;
    active_ = active;
    // Going inactive discards queued audio, so the next activation starts with an empty queue.
    if (!active) {
        queue_->clear();
        emit closed();
    }
}

void SipLineAudio::deliver(const QVector<qint16>& frame) {
    if (active_)
        emit received(frame);
}

void SipLineAudio::drainedAt(quint64 generation) {
    if (active_ && queue_->drained(generation))
        emit playbackDrained();
}

} // namespace zolt::telephony::sip
