#pragma once

#include "platform/speech/SpeechTypes.h"

#include <QObject>
#include <QVector>

namespace zolt::speech {

// Where one speech stream goes: a sound device or a telephone line. One object
// per stream, living on the event-loop thread.
class SpeechOutput : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SpeechOutput() override = default;

    // The rate the samples must come in (mono, 16-bit).
    virtual int sampleRate() const = 0;
    // Opens the output; an error means nothing will be played.
    virtual Result start() = 0;
    virtual void write(const QVector<qint16>& samples) = 0;
    // No more samples follow: drained() comes once everything was played.
    virtual void finish() = 0;
    // Drops what was not played yet; no signal follows.
    virtual void stop() = 0;

signals:
    void drained();
    void failed(const zolt::speech::Result& error);
};

} // namespace zolt::speech
