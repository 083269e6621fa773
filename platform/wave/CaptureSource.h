#pragma once

#include <QObject>
#include <QVector>

namespace zolt::wave {

// Where a recording comes from: the line's audio or a microphone. Every
// source delivers 8 kHz mono 16-bit samples.
class CaptureSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~CaptureSource() override = default;

    // A result code of WaveResult.h.
    virtual int start() = 0;
    virtual void stop() = 0;
    // The line's audio, when the source is a line (for touch tones).
    virtual bool isLine() const = 0;

signals:
    void samples(const QVector<qint16>& samples);
    // The source broke down (line closed, device error); its result code.
    void ended(int code);
};

} // namespace zolt::wave
