#pragma once

#include "platform/speech/AudioFormatType.h"
#include "platform/speech/SpeechOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QIODevice>

#include <memory>

class QAudioSink;

namespace zolt::speech {

// Samples waiting for the sound device, read by QAudioSink in pull mode. While
// more speech is on its way and nothing is waiting it hands out a little
// silence, so the sink never sees an early end.
class PcmSource : public QIODevice {
    Q_OBJECT
public:
    PcmSource(int bytesPerFrame, int silenceBytes, QObject* parent = nullptr);

    void append(const QByteArray& bytes);
    void finish();
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    bool atEnd() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    QByteArray buffer_;
    qsizetype readAt_ = 0;
    int bytesPerFrame_;
    int silenceBytes_;
    bool finished_ = false;
};

// Speech on one of the computer's sound devices (Qt Multimedia), in the
// stream format asked for when the device takes it, else in the device's
// preferred format. mu-law and A-law types play as 16-bit at their rate.
class DeviceOutput : public SpeechOutput {
    Q_OBJECT
public:
    DeviceOutput(const QAudioDevice& device, const StreamFormat& format, QObject* parent = nullptr);
    ~DeviceOutput() override;

    int sampleRate() const override;
    Result start() override;
    void write(const QVector<qint16>& samples) override;
    void finish() override;
    void stop() override;

    const QAudioFormat& audioFormat() const { return audioFormat_; }

private:
    void startSink();
    void onStateChanged();
    void fail(const QString& what);

    QAudioDevice device_;
    QAudioFormat audioFormat_;
    std::unique_ptr<QAudioSink> sink_;
    PcmSource* source_ = nullptr;
    bool sinkStarted_ = false;
    bool done_ = false;
};

// Mono 16-bit samples in the layout of format (channels, sample format).
QByteArray toDeviceBytes(const QVector<qint16>& samples, const QAudioFormat& format);

} // namespace zolt::speech
