/*
 * Records from an input device. start() asks for a format near 8 kHz mono, builds a resampler from
 * the device's rate to 8 kHz, and opens the source. Each readyRead appends bytes to partial_; the
 * whole frames are decoded, mixed to mono, resampled and emitted as 16-bit samples. stop() reads
 * what is left before stopping the source.
 */
#include "platform/wave/MicrophoneCapture.h"

#include "platform/wave/Resampler.h"
#include "platform/wave/SampleConvert.h"
#include "platform/wave/SoundDevices.h"
#include "platform/wave/WaveResult.h"

#include <QAudioSource>

namespace zolt::wave {

namespace {
constexpr int kRate = 8000;
}

MicrophoneCapture::MicrophoneCapture(const QAudioDevice& device, QObject* parent)
    : CaptureSource(parent), device_(device) {}

MicrophoneCapture::~MicrophoneCapture() {
    // stop() returns at once unless the capture is running.
    stop();
}

int MicrophoneCapture::start() {
    const auto format = deviceFormat(device_, kRate, 1);
    if (!format)
        return result::kDeviceFailed;
    format_ = *format;
    resampler_ = Resampler::create(format_.sampleRate(), kRate, 1);
    if (!resampler_)
        return result::kResampleFailed;
    source_ = std::make_unique<QAudioSource>(device_, format_);
    connect(source_.get(), &QAudioSource::stateChanged, this, &MicrophoneCapture::sourceStateChanged);
    io_ = source_->start();
    if (!io_ || source_->error() != QAudio::NoError) {
        source_.reset();
        // io_ is cleared so readAvailable() has nothing to read.
        io_ = nullptr;
        return result::kDeviceFailed;
    }
    connect(io_, &QIODevice::readyRead, this, &MicrophoneCapture::readAvailable);
    running_ = true;
    return result::kOk;
}

void MicrophoneCapture::stop() {
    if (!running_)
        return;
    running_ = false;
    // The last buffered bytes are read first. running_ is already false, so the state change from
    // stopping is not reported as a failure.
    readAvailable();
    source_->stop();
}

void MicrophoneCapture::readAvailable() {
    if (!io_)
        return;
    partial_.append(io_->readAll());
    const int frameBytes = format_.bytesPerFrame();
    if (frameBytes <= 0)
        return;
    // Only whole frames are decoded: with 4-byte frames and 10 bytes buffered, 8 are taken and 2
    // stay in partial_.
    const qsizetype whole = partial_.size() - partial_.size() % frameBytes;
    if (whole == 0)
        return;
    const auto samples = decodeSamples(partial_.left(whole), format_.sampleFormat());
    partial_.remove(0, whole);
    const auto frames = samples.size() / static_cast<std::size_t>(format_.channelCount());
    const auto mono = remapChannels(samples.data(), frames, format_.channelCount(), 1);
    std::vector<float> out;
    // The resampler may hold output back, so out can be empty and nothing is emitted.
    resampler_->process(mono.data(), frames, out);
    if (!out.empty())
        emit this->samples(toInt16(out.data(), out.size()));
}

void MicrophoneCapture::sourceStateChanged() {
    if (!running_ || !source_)
        return;
    const auto error = source_->error();
    // Underruns are tolerated; any other error stops the source and ends the capture with
    // kDeviceFailed.
    if (error != QAudio::NoError && error != QAudio::UnderrunError) {
        running_ = false;
        source_->stop();
        emit ended(result::kDeviceFailed);
    }
}

} // namespace zolt::wave
