#include "platform/wave/LinePlayback.h"

#include "platform/telephony/LineAudio.h"
#include "platform/wave/AudioDecoder.h"
#include "platform/wave/SampleConvert.h"
#include "platform/wave/WaveResult.h"

#include <algorithm>
#include <vector>

namespace zolt::wave {

LinePlayback::LinePlayback(telephony::LineAudio* line, std::unique_ptr<AudioDecoder> decoder, QObject* parent)
    : PlaybackOutput(parent), line_(line), decoder_(std::move(decoder)) {
    timer_.setInterval(20);
    connect(&timer_, &QTimer::timeout, this, &LinePlayback::pump);
}

LinePlayback::~LinePlayback() = default;

int LinePlayback::start() {
    if (!line_ || !line_->isActive())
        return result::kNoLine;
    connect(line_, &telephony::LineAudio::playbackDrained, this, &LinePlayback::pump);
    connect(line_, &telephony::LineAudio::closed, this, [this] { finish(result::kLineClosed); });
    connect(line_, &QObject::destroyed, this, [this] { finish(result::kLineClosed); });
    running_ = true;
    // A line that tells of each frame it sends refills the queue in its own
    // wake-up; a timer of ours would wake the process once more per frame.
    if (line_->reportsFrames())
        connect(line_, &telephony::LineAudio::frameSent, this, &LinePlayback::pump);
    else
        timer_.start();
    // The first samples go out at once; the rest follows the line's pace.
    QTimer::singleShot(0, this, &LinePlayback::pump);
    return result::kOk;
}

void LinePlayback::stop() {
    if (!running_)
        return;
    running_ = false;
    timer_.stop();
    if (line_)
        line_->clearPlayback();
}

void LinePlayback::pause() {
    if (!running_ || paused_)
        return;
    // Whatever still waits in the line's queue is played again after resume.
    const qint64 heard = playedSourceFrames();
    if (line_)
        line_->clearPlayback();
    decoder_->seek(heard);
    baseSourceFrame_ = heard;
    writtenSamples_ = 0;
    paused_ = true;
}

void LinePlayback::resume() {
    if (!running_ || !paused_)
        return;
    paused_ = false;
    pump();
}

void LinePlayback::seek(qint64 sourceFrame) {
    if (!running_)
        return;
    sourceFrame = std::clamp<qint64>(sourceFrame, 0, decoder_->sourceFrames());
    if (line_)
        line_->clearPlayback();
    decoder_->seek(sourceFrame);
    baseSourceFrame_ = sourceFrame;
    writtenSamples_ = 0;
    if (!paused_)
        pump();
}

qint64 LinePlayback::playedSamples() const {
    const qint64 pending = line_ ? line_->pendingSamples() : 0;
    return std::max<qint64>(0, writtenSamples_ - pending);
}

qint64 LinePlayback::playedSourceFrames() const {
    return std::min(decoder_->sourceFrames(), baseSourceFrame_ + decoder_->toSourceFrames(playedSamples()));
}

qint64 LinePlayback::totalSourceFrames() const {
    return decoder_->sourceFrames();
}

int LinePlayback::sourceRate() const {
    return decoder_->sourceRate();
}

void LinePlayback::pump() {
    if (!running_ || paused_)
        return;
    if (!line_ || !line_->isActive()) {
        finish(result::kLineClosed);
        return;
    }
    // Bounded by what this pass wrote, so a line that reports no queue
    // still gets its samples at a steady rate.
    qint64 queued = line_->pendingSamples();
    std::vector<float> block;
    while (queued < kLeadSamples && !decoder_->atEnd()) {
        block.clear();
        const std::size_t n = decoder_->read(block, kChunkSamples);
        if (n == 0)
            break;
        line_->write(toInt16(block.data(), n));
        writtenSamples_ += static_cast<qint64>(n);
        queued += static_cast<qint64>(n);
        if (!running_ || !line_)
            return;
    }
    if (decoder_->atEnd() && line_->pendingSamples() == 0)
        finish(decoder_->error());
}

void LinePlayback::finish(int code) {
    if (!running_)
        return;
    running_ = false;
    timer_.stop();
    emit finished(code);
}

} // namespace zolt::wave
