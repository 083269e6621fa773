#pragma once

#include "platform/speech/SpeechOutput.h"

#include <QPointer>

namespace zolt::telephony {
class LineAudio;
}

namespace zolt::speech {

// Speech into a telephone line: 8 kHz samples written in whole frames.
class LineOutput : public SpeechOutput {
    Q_OBJECT
public:
    LineOutput(telephony::LineAudio* line, QObject* parent = nullptr);

    int sampleRate() const override;
    Result start() override;
    void write(const QVector<qint16>& samples) override;
    void finish() override;
    void stop() override;

private:
    void onPlaybackDrained();
    void onClosed();

    QPointer<telephony::LineAudio> line_;
    QVector<qint16> partial_; // less than one frame, held until more come
    bool finished_ = false;
    bool done_ = false;
};

} // namespace zolt::speech
