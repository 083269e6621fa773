#pragma once

#include "platform/telephony/LineAudio.h"

#include <QVector>

#include <cstdint>
#include <memory>
#include <mutex>

namespace zolt::telephony::sip {

// Samples on their way to the far end: written on the event-loop thread,
// taken one frame at a time by the SIP thread's pacer.
class PlaybackQueue {
public:
    void write(const QVector<qint16>& samples);
    qsizetype pending() const;
    void clear();

    // SIP thread: the next frame, silence where nothing is queued. True when
    // this frame emptied a queue that was playing; *generation then names the
    // writes it drained.
    bool take(qint16* frame, int count, quint64* generation);
    // Event-loop thread: whether the drain of that generation still stands
    // (nothing was written or cleared since).
    bool drained(quint64 generation) const;

private:
    mutable std::mutex mutex_;
    QVector<qint16> samples_;
    qsizetype head_ = 0;
    quint64 generation_ = 0;
    bool playing_ = false;
};

// The call audio of the SIP line, seen from the event-loop thread.
class SipLineAudio : public LineAudio {
    Q_OBJECT
public:
    explicit SipLineAudio(QObject* parent = nullptr);

    void write(const QVector<qint16>& samples) override;
    qsizetype pendingSamples() const override { return queue_->pending(); }
    void clearPlayback() override { queue_->clear(); }
    bool isActive() const override { return active_; }

    // The line's side.
    std::shared_ptr<PlaybackQueue> queue() const { return queue_; }
    void setActive(bool active);
    void deliver(const QVector<qint16>& frame);
    void drainedAt(quint64 generation);

private:
    std::shared_ptr<PlaybackQueue> queue_;
    bool active_ = false;
};

} // namespace zolt::telephony::sip
