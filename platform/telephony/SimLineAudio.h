#pragma once

#include "platform/telephony/LineAudio.h"

#include <QVector>

namespace zolt::telephony::sim {

// The call audio of a simulated line: a queue of samples the line's pacer
// takes one frame at a time, and the far end's frames handed on as they come.
class SimLineAudio : public LineAudio {
    Q_OBJECT
public:
    using LineAudio::LineAudio;

    void write(const QVector<qint16>& samples) override;
    qsizetype pendingSamples() const override { return queue_.size() - head_; }
    void clearPlayback() override;
    bool isActive() const override { return active_; }
    bool reportsFrames() const override { return true; }

    // The line's side.
    void setActive(bool active);
    // The next frame to send: queued samples, silence where none are left.
    QVector<qint16> takeFrame();
    void deliver(const QVector<qint16>& frame);

private:
    QVector<qint16> queue_;
    qsizetype head_ = 0;
    bool active_ = false;
    bool playing_ = false;
};

} // namespace zolt::telephony::sim
