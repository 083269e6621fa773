#pragma once

#include "platform/wave/LineAnalysis.h"

#include <QObject>
#include <QVector>

#include <functional>
#include <memory>

namespace zolt::wave {

class CaptureSource;
class WaveWriter;

// One recording: samples from a source, measured in 100 ms blocks (level,
// silence cutting), checked for touch tones, written to the file.
class Recorder : public QObject {
    Q_OBJECT
public:
    Recorder(std::unique_ptr<CaptureSource> source, std::unique_ptr<WaveWriter> writer,
             QObject* parent = nullptr);
    ~Recorder() override;

    // A result code of WaveResult.h.
    int start();
    // Writes what is left and closes the file; kOk or kWriteFailed.
    int stop();
    bool isRunning() const { return running_; }
    // Once the recording has ended with its file whole: the sample frames
    // the file holds, as its header counts them; -1 before, when the file
    // could not be written whole, or when its format keeps the writer from
    // knowing.
    qint64 framesWritten() const { return framesWritten_; }
    // Why the file could not take the recording; empty while it could.
    QString failure() const;

    void setSilenceDetect(bool on) { silenceDetect_ = on; }
    void setSilenceLevel(int level) { silenceLevel_ = level; }
    void setCutSilence(bool on);
    void setToneDetect(bool on);
    // Called before each block is written (to make room for it on a disk
    // that is running out).
    void setBeforeWrite(std::function<void()> beforeWrite) { beforeWrite_ = std::move(beforeWrite); }

signals:
    // Every sample as it arrives (for the monitor).
    void captured(const QVector<qint16>& samples);
    void level(int level);
    void tone(QChar digit);
    // The recording ended by itself (source gone, write failed); the file is closed.
    void ended(int code);

private:
    void onSamples(const QVector<qint16>& samples);
    void onSourceEnded(int code);
    // False when the file could not take the block.
    bool writeBlock(const qint16* samples, std::size_t count);
    int finish();

    std::unique_ptr<CaptureSource> source_;
    std::unique_ptr<WaveWriter> writer_;
    ToneDetector tones_;
    SilenceCutter cutter_;
    QVector<qint16> block_;
    bool running_ = false;
    bool writeFailed_ = false;
    qint64 framesWritten_ = -1;
    bool silenceDetect_ = false;
    bool cutSilence_ = false;
    bool toneDetect_ = false;
    int silenceLevel_ = 0;
    std::function<void()> beforeWrite_;
};

} // namespace zolt::wave
