#pragma once

#include <QAudioDevice>
#include <QAudioFormat>
#include <QVector>

#include <memory>

class QAudioSink;
class QIODevice;

namespace zolt::wave {

class Resampler;

// Lets what is recorded be heard on a sound device as it comes in. Audio the
// device cannot take in time is dropped: listening must never hold up a
// recording. A device that ran dry gets silence before the next audio, so a
// late event loop costs a moment of it, never the rest of the call.
class DeviceMonitor {
public:
    explicit DeviceMonitor(const QAudioDevice& device);
    ~DeviceMonitor();
    DeviceMonitor(const DeviceMonitor&) = delete;
    DeviceMonitor& operator=(const DeviceMonitor&) = delete;

    // A result code of WaveResult.h.
    int start();
    void stop();
    // 8 kHz mono samples.
    void feed(const QVector<qint16>& samples);

private:
    QAudioDevice device_;
    QAudioFormat format_;
    std::unique_ptr<QAudioSink> sink_;
    std::unique_ptr<Resampler> resampler_;
    QIODevice* io_ = nullptr;
};

} // namespace zolt::wave
