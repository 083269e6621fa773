#pragma once

#include "platform/wave/PlaybackOutput.h"

#include <QPointer>
#include <QTimer>

#include <memory>

namespace zolt::telephony {
class LineAudio;
}

namespace zolt::wave {

class AudioDecoder;

// Plays a decoder made for 8 kHz mono into a call's line audio, keeping a
// short queue filled ahead of the line's real-time pace.
class LinePlayback : public PlaybackOutput {
    Q_OBJECT
public:
    // How much the queue holds ahead, and the size of each write.
    static constexpr int kLeadSamples = 1600;
    static constexpr int kChunkSamples = 800;

    LinePlayback(telephony::LineAudio* line, std::unique_ptr<AudioDecoder> decoder,
                 QObject* parent = nullptr);
    ~LinePlayback() override;

    int start() override;
    void stop() override;
    void pause() override;
    void resume() override;
    void seek(qint64 sourceFrame) override;
    qint64 playedSourceFrames() const override;
    qint64 totalSourceFrames() const override;
    int sourceRate() const override;

private:
    void pump();
    void finish(int code);
    qint64 playedSamples() const;

    QPointer<telephony::LineAudio> line_;
    std::unique_ptr<AudioDecoder> decoder_;
    QTimer timer_;
    qint64 baseSourceFrame_ = 0;
    qint64 writtenSamples_ = 0;
    bool running_ = false;
    bool paused_ = false;
};

} // namespace zolt::wave
