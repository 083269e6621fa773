#pragma once

#include <QObject>

namespace zolt::wave {

// Where a playback goes: the line's audio or a sound device of the computer.
// Each backend takes a decoder made for its rate and channels and paces it.
class PlaybackOutput : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~PlaybackOutput() override = default;

    // A result code of WaveResult.h; finished() follows only a successful start.
    virtual int start() = 0;
    // Silences the output at once; emits nothing.
    virtual void stop() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void seek(qint64 sourceFrame) = 0;
    // Frames of the file that have been heard.
    virtual qint64 playedSourceFrames() const = 0;
    virtual qint64 totalSourceFrames() const = 0;
    virtual int sourceRate() const = 0;

signals:
    // The playback ran out (kOk) or broke down (its result code).
    void finished(int code);
};

} // namespace zolt::wave
