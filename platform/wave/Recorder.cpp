/*
 * Runs one recording. Each delivery from the source is re-emitted as captured(), fed to the tone
 * detector when enabled, and cut into 800-sample blocks. Each full block is measured, possibly
 * dropped by the silence cutter, then written. finish() writes the last partial block, closes the
 * writer and records framesWritten_ on success. A failed write stops the source and emits
 * ended(kWriteFailed).
 */
#include "platform/wave/Recorder.h"

#include "platform/wave/CaptureSource.h"
#include "platform/wave/WaveResult.h"
#include "platform/wave/WaveWriter.h"

#include <algorithm>

namespace zolt::wave {

Recorder::Recorder(std::unique_ptr<CaptureSource> source, std::unique_ptr<WaveWriter> writer, QObject* parent)
    : QObject(parent), source_(std::move(source)), writer_(std::move(writer)),
      tones_([this](QChar digit) { emit tone(digit); }) {
    block_.reserve(kLevelBlockSamples);
    connect(source_.get(), &CaptureSource::samples, this, &Recorder::onSamples);
    connect(source_.get(), &CaptureSource::ended, this, &Recorder::onSourceEnded);
}

Recorder::~Recorder() {
    if (running_) {
        source_->stop();
        writer_->close();
    }
}

QString Recorder::failure() const {
    return writer_->failure();
}

int Recorder::start() {
    const int code = source_->start();
    // On a failed start the writer is closed at once.
    running_ = code == result::kOk;
    if (!running_)
        writer_->close();
    return code;
}

int Recorder::stop() {
    if (!running_)
        return result::kNotRecording;
    source_->stop();
    return finish();
}

void Recorder::setCutSilence(bool on) {
    // Turning cutting on restarts the silent-block count, so silence from before is not counted.
    if (on && !cutSilence_)
        cutter_.reset();
    cutSilence_ = on;
}

void Recorder::setToneDetect(bool on) {
    if (on && !toneDetect_)
        tones_.reset();
    toneDetect_ = on;
}

void Recorder::onSamples(const QVector<qint16>& samples) {
    if (!running_)
        return;
    emit captured(samples);
    if (toneDetect_)
        tones_.feed(samples.constData(), static_cast<std::size_t>(samples.size()));
    qsizetype at = 0;
    // running_ is checked on each pass because a failed write ends the recording midway; the rest
    // of this delivery is then dropped.
    while (at < samples.size() && running_) {
        // Takes just enough to fill the current block: with 300 samples held and 1000 arriving,
        // 500 complete it and the other 500 start the next block.
        const qsizetype take = std::min<qsizetype>(kLevelBlockSamples - block_.size(), samples.size() - at);
        block_.append(samples.mid(at, take));
        at += take;
        if (block_.size() == kLevelBlockSamples) {
            const bool written = writeBlock(block_.constData(), static_cast<std::size_t>(block_.size()));
            block_.clear();
            if (!written) {
                source_->stop();
                finish();
                emit ended(result::kWriteFailed);
            }
        }
    }
}

bool Recorder::writeBlock(const qint16* samples, std::size_t count) {
    const int lvl = levelOf(samples, count);
    if (silenceDetect_ && running_)
        emit level(lvl);
    // A block the cutter drops counts as written, not as a failure.
    if (cutSilence_ && !cutter_.keep(lvl, silenceLevel_))
        return true;
    if (beforeWrite_)
        beforeWrite_();
    if (writer_->write(samples, count))
        return true;
    writeFailed_ = true;
    return false;
}

void Recorder::onSourceEnded(int code) {
    if (!running_)
        return;
    finish();
    emit ended(code);
}

int Recorder::finish() {
    running_ = false;
    // The last short block is written unless writing has already failed.
    if (!block_.isEmpty() && !writeFailed_)
        writeBlock(block_.constData(), static_cast<std::size_t>(block_.size()));
    block_.clear();
    const int closed = writer_->close();
    // A write failure takes precedence over the result of closing.
    const int code = writeFailed_ ? result::kWriteFailed : closed;
    if (code == result::kOk)
        framesWritten_ = writer_->framesInFile();
    return code;
}

} // namespace zolt::wave
