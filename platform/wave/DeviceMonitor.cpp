#include "platform/wave/DeviceMonitor.h"

#include "platform/wave/Resampler.h"
#include "platform/wave/SampleConvert.h"
#include "platform/wave/SoundDevices.h"
#include "platform/wave/WaveResult.h"

#include <QAudioSink>

namespace zolt::wave {

namespace {
constexpr int kRate = 8000;
}

DeviceMonitor::DeviceMonitor(const QAudioDevice& device) : device_(device) {}

DeviceMonitor::~DeviceMonitor() {
    stop();
}

int DeviceMonitor::start() {
    const auto format = deviceFormat(device_, kRate, 1);
    if (!format)
        return result::kDeviceFailed;
    format_ = *format;
    resampler_ = Resampler::create(kRate, format_.sampleRate(), 1);
    if (!resampler_)
        return result::kResampleFailed;
    sink_ = std::make_unique<QAudioSink>(device_, format_);
    io_ = sink_->start();
    if (!io_ || sink_->error() != QAudio::NoError) {
        sink_.reset();
        io_ = nullptr;
        return result::kDeviceFailed;
    }
    return result::kOk;
}

void DeviceMonitor::stop() {
    if (sink_)
        sink_->stop();
    sink_.reset();
    io_ = nullptr;
}

void DeviceMonitor::feed(const QVector<qint16>& samples) {
    if (!io_ || samples.isEmpty())
        return;
    const auto in = fromInt16(samples.constData(), static_cast<std::size_t>(samples.size()));
    std::vector<float> rated;
    resampler_->process(in.data(), in.size(), rated);
    const auto frames = rated.size();
    const auto spread = remapChannels(rated.data(), frames, 1, format_.channelCount());
    QByteArray bytes = encodeSamples(spread.data(), spread.size(), format_.sampleFormat());
    const qint64 room = sink_->bytesFree();
    // A device that has played all it was given (the event loop came late)
    // would take each piece from now on the moment it must play it, and
    // starve again at the next delay: it gets silence first, a cushion for
    // the delays to come.
    if (room >= sink_->bufferSize() && room > bytes.size()) {
        const std::vector<float> quiet(
            std::size_t((room - bytes.size()) / format_.bytesPerFrame() * format_.channelCount()), 0.0f);
        bytes.prepend(encodeSamples(quiet.data(), quiet.size(), format_.sampleFormat()));
    }
    if (room < bytes.size())
        bytes.truncate(room - room % format_.bytesPerFrame());
    if (!bytes.isEmpty())
        io_->write(bytes);
}

} // namespace zolt::wave
