/*
 * Plays a decoder's audio on a Qt audio sink. create() picks a device format near the decoder's
 * rate, with at most two channels, and sets the decoder to produce exactly that format. Once
 * start() opens the sink, pump() pushes encoded whole frames while the sink has room. It runs on a
 * 20 ms timer, on each idle state, and after resume() or seek(). restarting_ marks sink stops made
 * on purpose, so sinkStateChanged() ignores the state changes they raise. Position is the frame
 * last seeked to plus the time the sink reports as processed since it was last started.
 */
#include "platform/wave/DevicePlayback.h"

#include "platform/wave/AudioDecoder.h"
#include "platform/wave/SoundDevices.h"
#include "platform/wave/WaveResult.h"

#include <QAudioSink>
#include <QIODevice>

#include <algorithm>
#include <vector>

namespace zolt::wave {

namespace {
// 200 ms of audio in the device's format: at 48 kHz stereo 16-bit, that is 9600 frames of 4 bytes,
// or 38400 bytes.
constexpr qint64 kBufferUSecs = 200000;
}

int DevicePlayback::create(const QAudioDevice& device, std::unique_ptr<AudioDecoder> decoder,
                           std::unique_ptr<DevicePlayback>& playback) {
    // Emptied first, so playback is null on every failing return.
    playback.reset();
    // A source with more than two channels asks the device for stereo. The decoder is then set to
    // the rate and channels of whatever format comes back.
    const auto format = deviceFormat(device, decoder->sourceRate(), std::min(decoder->sourceChannels(), 2));
    if (!format)
        return result::kDeviceFailed;
    if (!decoder->setOutput(format->sampleRate(), format->channelCount()))
        return result::kResampleFailed;
    playback.reset(new DevicePlayback(device, *format, std::move(decoder)));
    return result::kOk;
}

DevicePlayback::DevicePlayback(const QAudioDevice& device, const QAudioFormat& format,
                               std::unique_ptr<AudioDecoder> decoder)
    : device_(device), format_(format), decoder_(std::move(decoder)) {
    timer_.setInterval(20);
    connect(&timer_, &QTimer::timeout, this, &DevicePlayback::pump);
}

DevicePlayback::~DevicePlayback() {
    if (sink_) {
        // Marks the stop as deliberate, so the state change it raises is ignored by
        // sinkStateChanged().
        restarting_ = true;
        sink_->stop();
    }
}

int DevicePlayback::start() {
    sink_ = std::make_unique<QAudioSink>(device_, format_);
    // A short buffer keeps the start prompt and the position true to what is heard.
    sink_->setBufferSize(format_.bytesForDuration(kBufferUSecs));
    connect(sink_.get(), &QAudioSink::stateChanged, this, &DevicePlayback::sinkStateChanged);
    running_ = true;
    io_ = sink_->start();
    // On failure the sink is stopped with restarting_ set, so its state changes are ignored, and
    // then dropped so sink_ is null again.
    if (!io_ || sink_->error() != QAudio::NoError) {
        running_ = false;
        restarting_ = true;
        sink_->stop();
        sink_.reset();
        return result::kDeviceFailed;
    }
    timer_.start();
    // The first fill happens at once rather than after the first 20 ms tick.
    pump();
    return result::kOk;
}

void DevicePlayback::pump() {
    if (!running_ || paused_ || !io_)
        return;
    // Fill what the device has room for, in whole frames.
    const int frameBytes = format_.bytesPerFrame();
    qint64 room = sink_->bytesFree();
    // The decoder is asked for up to 1024 frames only when pending_ is empty; the loop ends when
    // room runs out or both pending_ and the decoder are exhausted.
    while (room >= frameBytes && !(pending_.isEmpty() && decoder_->atEnd())) {
        if (pending_.isEmpty()) {
            std::vector<float> block;
            const std::size_t frames = decoder_->read(block, 1024);
            if (frames == 0)
                break;
            // pending_ holds encoded bytes the sink had no room for; they carry over to the next
            // pump.
            pending_ = encodeSamples(block.data(), block.size(), format_.sampleFormat());
        }
        qint64 n = std::min<qint64>(room, pending_.size());
        // Only whole frames are written: with 4-byte frames and 1030 bytes free, 1028 are written.
        n -= n % frameBytes;
        const qint64 written = io_->write(pending_.constData(), n);
        // A write that takes nothing ends this pass; what is left waits in pending_.
        if (written <= 0)
            break;
        pending_.remove(0, written);
        room -= written;
    }
    // Done once everything was handed over and the device has played it out.
    if (pending_.isEmpty() && decoder_->atEnd() && sink_->state() == QAudio::IdleState)
        finish(decoder_->error());
}

void DevicePlayback::stop() {
    if (!running_)
        return;
    running_ = false;
    timer_.stop();
    // restarting_ stays set and the sink stays allocated, so playedSourceFrames() can still read
    // it.
    restarting_ = true;
    sink_->stop();
}

void DevicePlayback::pause() {
    if (!running_ || paused_)
        return;
    paused_ = true;
    sink_->suspend();
}

void DevicePlayback::resume() {
    if (!running_ || !paused_)
        return;
    paused_ = false;
    sink_->resume();
    pump();
}

void DevicePlayback::seek(qint64 sourceFrame) {
    if (!running_)
        return;
    // Out-of-range targets are clamped to 0 through the file's length.
    sourceFrame = std::clamp<qint64>(sourceFrame, 0, decoder_->sourceFrames());
    // Restart the sink so what it buffered from the old place is not heard.
    restarting_ = true;
    sink_->stop();
    decoder_->seek(sourceFrame);
    pending_.clear();
    baseSourceFrame_ = sourceFrame;
    // A fresh start() counts processedUSecs from zero again, so position is measured from
    // baseSourceFrame_.
    io_ = sink_->start();
    // Cleared only after the stop and the start, so the state changes they raise are ignored.
    restarting_ = false;
    // A paused playback stays suspended at the new place; resume() refills it.
    if (paused_)
        sink_->suspend();
    else
        pump();
}

qint64 DevicePlayback::playedSourceFrames() const {
    if (!sink_)
        return baseSourceFrame_;
    // After a seek to frame 10000 at a 44100 Hz source, 1.5 s processed gives 10000 + 66150 =
    // 76150, capped at the file's length.
    const double seconds = static_cast<double>(sink_->processedUSecs()) / 1e6;
    const auto frames = baseSourceFrame_ + static_cast<qint64>(seconds * decoder_->sourceRate());
    return std::min(frames, decoder_->sourceFrames());
}

qint64 DevicePlayback::totalSourceFrames() const {
    return decoder_->sourceFrames();
}

int DevicePlayback::sourceRate() const {
    return decoder_->sourceRate();
}

void DevicePlayback::sinkStateChanged() {
    // Nothing is done once stopped, during a deliberate stop or restart, or with no sink.
    if (!running_ || restarting_ || !sink_)
        return;
    // An underrun only means the device ran dry; any other error ends the playback with
    // kDeviceFailed.
    if (sink_->error() != QAudio::NoError && sink_->error() != QAudio::UnderrunError) {
        finish(result::kDeviceFailed);
        return;
    }
    // Idle can mean the sink drained: pump() either refills it or, once the file is played out,
    // finishes.
    if (sink_->state() == QAudio::IdleState)
        pump();
}

void DevicePlayback::finish(int code) {
    // Runs at most once: stop() clears running_, so a later call returns here.
    if (!running_)
        return;
    stop();
    emit finished(code);
}

} // namespace zolt::wave
