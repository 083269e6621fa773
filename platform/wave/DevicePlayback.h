#pragma once

#include "platform/wave/PlaybackOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QByteArray>
#include <QTimer>

#include <memory>

class QAudioSink;
class QIODevice;

namespace zolt::wave {

class AudioDecoder;

// Plays a file on one of the computer's sound devices (Qt Multimedia),
// pushing decoded audio in the device's format as the device has room.
class DevicePlayback : public PlaybackOutput {
    Q_OBJECT
public:
    // Sets the decoder's output to a format the device takes; a result code.
    static int create(const QAudioDevice& device, std::unique_ptr<AudioDecoder> decoder,
                      std::unique_ptr<DevicePlayback>& playback);
    ~DevicePlayback() override;

    int start() override;
    void stop() override;
    void pause() override;
    void resume() override;
    void seek(qint64 sourceFrame) override;
    qint64 playedSourceFrames() const override;
    qint64 totalSourceFrames() const override;
    int sourceRate() const override;

private:
    DevicePlayback(const QAudioDevice& device, const QAudioFormat& format,
                   std::unique_ptr<AudioDecoder> decoder);
    void pump();
    void sinkStateChanged();
    void finish(int code);

    QAudioDevice device_;
    QAudioFormat format_;
    std::unique_ptr<AudioDecoder> decoder_;
    std::unique_ptr<QAudioSink> sink_;
    QIODevice* io_ = nullptr;
    QByteArray pending_;
    QTimer timer_;
    qint64 baseSourceFrame_ = 0;
    bool running_ = false;
    bool paused_ = false;
    bool restarting_ = false;
};

} // namespace zolt::wave
