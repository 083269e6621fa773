#include "platform/telephony/RtpJitterBuffer.h"

#include "platform/telephony/LineAudio.h"

#include <algorithm>

namespace zolt::telephony::sip {

namespace {

constexpr int kSamplesPerMs = kLineSampleRate / 1000;
// A packet whose time lies further than this from the play position has left
// the stream, until the packet after it shows the stream moved there.
constexpr int64_t kFarSamples = kLineSampleRate;
// Sequence numbers further ahead or behind than these leave the stream too
// (the usual dropout and misorder limits).
constexpr int kMaxDropout = 3000;
constexpr int kMaxMisorder = 100;
constexpr int kSeenBits = 64;

int sequenceStep(uint16_t from, uint16_t to) {
    return int16_t(uint16_t(to - from));
}

} // namespace

RtpJitterBuffer::RtpJitterBuffer(int delayMs, int capacityMs)
    : delay_(std::max(0, delayMs) * kSamplesPerMs),
      capacity_(std::max(capacityMs * kSamplesPerMs, delay_ + kLineFrameSamples)), ring_(size_t(capacity_)),
      filled_(size_t(capacity_)) {}

int64_t RtpJitterBuffer::position(uint32_t ts) const {
    // The nearest unwrapping of ts to the play position.
    return next_ + int32_t(ts - uint32_t(next_));
}

size_t RtpJitterBuffer::slot(int64_t position) const {
    const int64_t r = position % capacity_;
    return size_t(r < 0 ? r + capacity_ : r);
}

void RtpJitterBuffer::drop() {
    std::fill(filled_.begin(), filled_.end(), false);
    held_ = 0;
}

void RtpJitterBuffer::anchor(int64_t position) {
    drop();
    next_ = position - delay_;
}

void RtpJitterBuffer::clear(int64_t from, int64_t to) {
    for (int64_t p = from; p < std::min(to, from + capacity_); ++p) {
        const size_t s = slot(p);
        if (filled_[s]) {
            filled_[s] = false;
            --held_;
        }
    }
}

void RtpJitterBuffer::place(int64_t position, const qint16* samples, int count) {
    for (int i = 0; i < count; ++i) {
        const int64_t p = position + i;
        if (p < next_)
            continue;
        if (p >= next_ + capacity_)
            break;
        const size_t s = slot(p);
        // The first copy of a time counts.
        if (!filled_[s]) {
            ring_[s] = samples[i];
            filled_[s] = true;
            ++held_;
        }
    }
}

bool RtpJitterBuffer::see(uint16_t seq) {
    const int step = sequenceStep(maxSeq_, seq);
    if (step > 0) {
        seen_ = step >= kSeenBits ? 1 : (seen_ << step) | 1;
        maxSeq_ = seq;
        return true;
    }
    if (-step >= kSeenBits)
        return true; // too old to tell: its timestamp decides
    const uint64_t bit = uint64_t(1) << -step;
    if (seen_ & bit)
        return false;
    seen_ |= bit;
    return true;
}

RtpJitterBuffer::Put RtpJitterBuffer::stray(uint16_t seq, uint32_t ts, const qint16* samples, int count) {
    if (strayed_ && seq == uint16_t(straySeq_ + 1)) {
        const int32_t step = int32_t(ts - strayTs_);
        if (step > 0 && step <= capacity_) {
            // Two in a row: the sender moved its stream; play on from there.
            strayed_ = false;
            anchor(position(strayTs_));
            place(position(strayTs_), straySamples_.data(), int(straySamples_.size()));
            place(position(ts), samples, count);
            maxSeq_ = seq;
            seen_ = 0b11;
            return Put::Taken;
        }
    }
    strayed_ = true;
    straySeq_ = seq;
    strayTs_ = ts;
    straySamples_.assign(samples, samples + count);
    return Put::Stray;
}

RtpJitterBuffer::Put RtpJitterBuffer::begin(uint16_t seq, uint32_t ts, const qint16* samples, int count) {
    fresh_ = false;
    strayed_ = false;
    maxSeq_ = seq;
    seen_ = 1;
    anchor(int64_t(ts));
    place(position(ts), samples, count);
    return Put::Taken;
}

void RtpJitterBuffer::restart() {
    fresh_ = true;
    drop();
}

RtpJitterBuffer::Put RtpJitterBuffer::put(uint16_t seq, uint32_t ts, const qint16* samples, int count,
                                          uint64_t nowMs) {
    if (count <= 0 || !samples)
        return Put::Stray;
    if (!started_) {
        started_ = true;
        startMs_ = nowMs;
    }
    if (fresh_)
        return begin(seq, ts, samples, count);
    const int step = sequenceStep(maxSeq_, seq);
    const int64_t at = position(ts);
    const int64_t offset = at - next_;
    if (step >= kMaxDropout || step < -kMaxMisorder || offset >= kFarSamples + capacity_ ||
        offset < -kFarSamples)
        return stray(seq, ts, samples, count);
    if (!see(seq))
        return Put::Duplicate;
    strayed_ = false;
    if (offset < 0) {
        // Its time was played. The newest packet finding nothing held means
        // the sender runs behind this clock: play on from it.
        if (step > 0 && held_ == 0) {
            anchor(at);
            place(at, samples, count);
            return Put::Taken;
        }
        return Put::Late;
    }
    if (offset + count > capacity_) {
        // More than the buffer holds: the oldest held audio gives way, so a
        // burst never plays longer than the time it took.
        const int64_t from = at + count - capacity_;
        clear(next_, from);
        next_ = from;
    }
    place(at, samples, count);
    return Put::Taken;
}

QVector<qint16> RtpJitterBuffer::take(uint64_t nowMs) {
    QVector<qint16> out;
    if (!started_ || nowMs < startMs_)
        return out;
    const uint64_t due = (nowMs - startMs_) * kSamplesPerMs;
    if (played_ + kLineFrameSamples > due)
        return out;
    out.reserve(qsizetype((due - played_) / kLineFrameSamples * kLineFrameSamples));
    while (played_ + kLineFrameSamples <= due) {
        for (int i = 0; i < kLineFrameSamples; ++i) {
            const size_t s = slot(next_ + i);
            if (filled_[s]) {
                out.append(ring_[s]);
                filled_[s] = false;
                --held_;
            } else {
                out.append(0);
            }
        }
        next_ += kLineFrameSamples;
        played_ += kLineFrameSamples;
    }
    return out;
}

} // namespace zolt::telephony::sip
