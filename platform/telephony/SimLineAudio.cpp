/*
 * Queues the samples written for the far end and hands them back one frame at a time, padding with
 * silence. playing_ marks queued audio that has not yet drained, so playbackDrained fires once
 * after each run of writes. Deactivating the line empties the queue and emits closed.
 */
#include "platform/telephony/SimLineAudio.h"

#include <algorithm>

namespace zolt::telephony::sim {

void SimLineAudio::write(const QVector<qint16>& samples) {
    if (!active_ || samples.isEmpty())
        return;
    queue_ += samples;
    playing_ = true;
}

void SimLineAudio::clearPlayback() {
    queue_.clear();
    head_ = 0;
    playing_ = false;
}

void SimLineAudio::setActive(bool active) {
    if (active_ == active)
        return;
    active_ = active;
    if (!active) {
        clearPlayback();
        emit closed();
    }
}

QVector<qint16> SimLineAudio::takeFrame() {
    QVector<qint16> frame(kLineFrameSamples, 0);
    const qsizetype n = std::min<qsizetype>(kLineFrameSamples, pendingSamples());
    std::copy_n(queue_.constBegin() + head_, n, frame.begin());
    head_ += n;
    if (head_ == queue_.size()) {
        queue_.clear();
        head_ = 0;
    } else if (head_ > 8192 && head_ * 2 > queue_.size()) {
        queue_.remove(0, head_);
        head_ = 0;
    }
    // The frame that empties the queue reports the drain instead of frameSent.
    if (playing_ && pendingSamples() == 0) {
        playing_ = false;
        emit playbackDrained();
    } else if (active_) {
        emit frameSent();
    }
    return frame;
}

void SimLineAudio::deliver(const QVector<qint16>& frame) {
    if (active_)
        emit received(frame);
}

} // namespace zolt::telephony::sim
