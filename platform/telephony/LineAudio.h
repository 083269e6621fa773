#pragma once

#include <QObject>
#include <QVector>

namespace zolt::telephony {

// Line audio is the same for every backend: 8 kHz, mono, signed 16-bit
// samples, moved in frames of 20 ms.
constexpr int kLineSampleRate = 8000;
constexpr int kLineFrameSamples = 160;

// The audio path of one connected call, seen from this side of the line.
// The backend paces both directions in real time; readers and writers never
// block. Lives on the event-loop thread.
class LineAudio : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~LineAudio() override = default;

    // Queues samples to be sent towards the far end. The backend sends them
    // at 8 kHz and emits playbackDrained() when its queue has run empty.
    virtual void write(const QVector<qint16>& samples) = 0;
    // Samples queued and not yet sent.
    virtual qsizetype pendingSamples() const = 0;
    // Drops everything queued (a stopped playback).
    virtual void clearPlayback() = 0;
    // True while a call's audio flows.
    virtual bool isActive() const = 0;
    // True when the line raises frameSent() on its own pacing thread (the
    // event loop's), so a writer keeping a lead refills then instead of
    // waking on a timer of its own.
    virtual bool reportsFrames() const { return false; }

signals:
    // Samples from the far end, one frame (usually kLineFrameSamples) at a time.
    void received(const QVector<qint16>& frame);
    void playbackDrained();
    // A frame went towards the far end (only where reportsFrames()).
    void frameSent();
    // The call's audio ended (hang-up, drop, line closed).
    void closed();
};

// The line's wave devices: Tapi.GetID(1) (wave-in) and Tapi.GetID(2) (wave-out)
// hand out ids that the wave layer and the speech layer turn back into the
// line's audio here. Ids of the line's audio are >= kLineWaveDeviceBase so they
// never clash with the computer's sound devices (0, 1, ...).
constexpr int kLineWaveDeviceBase = 1000;

// The audio behind a wave device id, or nullptr when the id names no line
// (or the line has no call).
LineAudio* lineAudioForDevice(int deviceId);

// Backends register their line's audio under its wave-in and wave-out ids.
void registerLineAudio(int deviceId, LineAudio* audio);
void unregisterLineAudio(int deviceId);

} // namespace zolt::telephony
