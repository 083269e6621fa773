/*
 * Feeds synthesized speech into a telephone line's playback queue in whole frames. start() ties
 * the output to the line's drained and closed signals. write() passes on the largest whole-frame
 * part of what it holds and keeps the rest in partial_. finish() pads that rest to a frame and
 * waits for the queue to empty. done_ lets only the first of drained, failed or stop count, and
 * finished_ keeps a queue that runs dry during synthesis from ending the speech.
 */
#include "platform/speech/LineOutput.h"

#include "platform/telephony/LineAudio.h"

namespace zolt::speech {

using telephony::kLineFrameSamples;
using telephony::kLineSampleRate;

LineOutput::LineOutput(telephony::LineAudio* line, QObject* parent) : SpeechOutput(parent), line_(line) {}

int LineOutput::sampleRate() const {
    return kLineSampleRate;
}

Result LineOutput::start() {
    if (line_.isNull() || !line_->isActive()) {
        return Result::failure(ErrorCode::NoLine, QStringLiteral("The telephone line has no call"));
    }
    connect(line_, &telephony::LineAudio::playbackDrained, this, &LineOutput::onPlaybackDrained);
    connect(line_, &telephony::LineAudio::closed, this, &LineOutput::onClosed);
    return Result::success();
}

void LineOutput::write(const QVector<qint16>& samples) {
    if (done_ || line_.isNull()) {
        return;
    }
    partial_ += samples;
    // With F samples per frame and 2F+7 samples held, 2F go to the line and 7 wait for the next
    // write or for finish().
    const qsizetype whole = partial_.size() - partial_.size() % kLineFrameSamples;
    if (whole > 0) {
        line_->write(partial_.first(whole));
        partial_.remove(0, whole);
    }
}

void LineOutput::finish() {
    if (done_) {
        return;
    }
    finished_ = true;
    if (line_.isNull()) {
        // A line that is gone by now is reported as closed, a failure, not as drained.
        onClosed();
        return;
    }
    if (!partial_.isEmpty()) {
        partial_.resize(kLineFrameSamples, 0); // the last frame is filled with silence
        line_->write(partial_);
        partial_.clear();
    }
    // With nothing left queued, the end is signalled here instead of waiting for the line's
    // playbackDrained.
    if (line_->pendingSamples() == 0) {
        done_ = true;
        emit drained();
    }
}

void LineOutput::stop() {
    if (done_) {
        return;
    }
    done_ = true;
    partial_.clear();
    if (!line_.isNull()) {
        // Discards audio already queued on the line so speech stops at once. No signal is emitted
        // for a stop.
        line_->clearPlayback();
    }
}

void LineOutput::onPlaybackDrained() {
    // The queue may also run dry while speech is still being made.
    if (!finished_ || done_) {
        return;
    }
    done_ = true;
    emit drained();
}

void LineOutput::onClosed() {
    if (done_) {
        return;
    }
    done_ = true;
    emit failed(Result::failure(ErrorCode::LineClosed, QStringLiteral("The telephone line was closed")));
}

} // namespace zolt::speech
