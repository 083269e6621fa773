#pragma once

#include "platform/wave/CaptureSource.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QByteArray>

#include <memory>

class QAudioSource;
class QIODevice;

namespace zolt::wave {

class Resampler;

// Records from one of the computer's input devices (Qt Multimedia), turned
// into 8 kHz mono whatever format the device gives.
class MicrophoneCapture : public CaptureSource {
    Q_OBJECT
public:
    explicit MicrophoneCapture(const QAudioDevice& device, QObject* parent = nullptr);
    ~MicrophoneCapture() override;

    int start() override;
    void stop() override;
    bool isLine() const override { return false; }

private:
    void readAvailable();
    void sourceStateChanged();

    QAudioDevice device_;
    QAudioFormat format_;
    std::unique_ptr<QAudioSource> source_;
    std::unique_ptr<Resampler> resampler_;
    QIODevice* io_ = nullptr;
    QByteArray partial_;
    bool running_ = false;
};

} // namespace zolt::wave
