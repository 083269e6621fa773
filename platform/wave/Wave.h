#pragma once

#include "common/WaveFormats.h"
#include "platform/wave/SoundDevices.h"
#include "platform/wave/WaveFileInfo.h"
#include "platform/wave/WaveResult.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace zolt::wave {

class DeviceMonitor;
class PlaybackOutput;
class Recorder;

// The wave control: plays wave files into a call's line or on the computer's
// sound devices, records from the line or a microphone, measures level,
// silence and touch tones, and reads wave headers.
//
// A device number at or above telephony::kLineWaveDeviceBase is a line's wave
// device (Tapi.GetID(1) in, GetID(2) out); below it, the index of one of the
// computer's sound devices. Members that start something return a result code
// of WaveResult.h (0 = success); ErrorText turns any of them into text.
//
// Playback: PlayEnded fires once for every playback that started, after the
// end of the file, a stop, or a breakdown (line closed, device lost); a start
// that returns an error starts nothing and fires nothing. The event comes
// from the event loop: after StopPlay, IsPlaying stays true until PlayEnded
// is delivered, so a caller that waits for IsPlaying to turn false sees the
// end event first. LastPlayError tells why the last playback ended.
class Wave : public QObject {
    Q_OBJECT
public:
    explicit Wave(QObject* parent = nullptr);
    ~Wave() override;

    // Prepares the control; Close stops playing, recording and monitoring.
    int Open();
    int Close();

    // Plays a file on a sound device or into a line. The buffer size is
    // accepted for the callers' sake: pacing belongs to the line and device.
    int Play(const QString& file, int device, int bufferSize = 0);
    // Plays a file converted to format (8 kHz mono 16-bit PCM for a line;
    // a sound device takes the file in the device's own format). A file
    // that plays longer than longestSeconds (0: no bound) is refused with
    // kTooLong.
    int StartPlayACM(const QString& file, const WaveFormatRecord& format, int device, int bufferSize,
                     long longestSeconds = 0);
    bool IsPlaying() const;
    void StopPlay();
    void Pause();
    void Resume();
    bool IsPaused() const;
    // Position on the scale 0 to 100 of the file's length.
    void Seek(int position);
    int Position() const;
    // Like Position, but stays at 100 after a playback that reached its end
    // (until the next start), so a progress bar sees the end.
    int PlayProgress() const;
    long ElapsedSeconds() const;
    int LastPlayError() const { return lastPlayError_; }

    // Records from a line's wave-in device or a microphone into file, written
    // in the destination record's format (tags 1, 7, 17, 49; TrueSpeech (34)
    // is written as 16-bit PCM and the result is kRecordedAsPcm, the recording
    // running). source must be 8 kHz mono 16-bit PCM, the line's audio.
    // overwrite False refuses an existing file (kWriteFailed). The buffer
    // size is accepted for the callers' sake.
    int StartRecord(int device, const QString& file, const WaveFormatRecord& source,
                    const WaveFormatRecord& destination, int bufferSize, bool overwrite);
    // Records from a microphone (or a line) in format.
    int Record(int device, const QString& file, const WaveFormatRecord& format);
    bool IsRecording() const;
    // Closes the file with its header complete; kNotRecording when nothing records.
    int StopRecord();
    // Why the last recording ended by itself (kLineClosed, kDeviceFailed,
    // kWriteFailed), kOk otherwise.
    int LastRecordError() const { return lastRecordError_; }
    // The tag the running or last recording writes (1 after a TrueSpeech fallback).
    int RecordFormatTag() const { return recordTag_; }
    // The sample frames the last recording left in its file, as its header
    // counts them, known from writing it: once it was stopped or ended by
    // itself with the file whole. -1 while it runs, when the file may be
    // short of what was recorded, or for a format whose writer cannot tell
    // (IMA ADPCM): FileInfo reads it then.
    qint64 LastRecordFrames() const { return lastRecordFrames_; }
    // The same as whole seconds, as FileInfo's Length counts them; -1 when unknown.
    long long LastRecordSeconds() const;

    // Lets the running recording be heard on a sound device (format must be
    // 8 kHz mono 16-bit PCM). Monitoring ends with the recording.
    int StartMonitor(const WaveFormatRecord& format, int device);
    bool IsMonitoring() const;
    void StopMonitor();

    // Touch tones in the recorded audio: while on, each detected digit
    // raises ToneDetected and is added to DetectedTones (cleared when
    // switched on).
    bool ToneDetect() const { return toneDetect_; }
    void setToneDetect(bool on);
    QString DetectedTones() const { return tones_; }
    // While on, Level is raised for every 100 ms of recorded audio.
    bool SilenceDetect() const { return silenceDetect_; }
    void setSilenceDetect(bool on);
    // Level (0 to 100) below which audio counts as silent; 0: nothing is.
    int SilenceLevel() const { return silenceLevel_; }
    void setSilenceLevel(int level);
    // While on, silent stretches are cut out of the recording (the first
    // half second of each is kept).
    bool CutSilence() const { return cutSilence_; }
    void setCutSilence(bool on);
    // Called before each block of the recording is written, from the next
    // recording on; empty for none.
    void setBeforeWrite(std::function<void()> beforeWrite) { beforeWrite_ = std::move(beforeWrite); }

    // The header of a wave file: format tag and whole seconds among the rest.
    int FileInfo(const QString& file, WaveFileInfo& info) const;
    static QString SecondsToText(long long seconds);
    static QString ErrorText(int code);

    // The computer's output sound devices.
    int DeviceCount() const;
    WaveDeviceCaps GetDeviceCaps(int index) const;
    // The computer's input sound devices (microphones).
    int InputDeviceCount() const;
    WaveDeviceCaps GetInputDeviceCaps(int index) const;

signals:
    void PlayEnded();
    // Level of the recorded audio, 0 to 100 (see SilenceDetect).
    void Level(int level);
    void ToneDetected(QChar digit);
    // A recording ended by itself; the file is closed and valid.
    void RecordEnded(int code);
    // A recording could not be written, when that happens: at its start (the
    // file could not be begun, and is not left behind), in its middle or at
    // its close; cause says why (a full disk, say).
    void RecordFailed(const QString& file, int code, const QString& cause);

private:
    int startPlayback(const QString& file, int device, long longestSeconds = 0);
    void playbackFinished(int code);
    void deliverPlayEnded();
    int startRecording(int device, const QString& file, const WaveFormatRecord& destination, bool overwrite);
    void recordingEnded(int code);
    void applyRecordSettings();

    std::unique_ptr<PlaybackOutput> output_;
    bool ending_ = false;
    bool paused_ = false;
    bool reachedEnd_ = false;
    int lastPlayError_ = 0;

    std::unique_ptr<Recorder> recorder_;
    std::unique_ptr<DeviceMonitor> monitor_;
    int lastRecordError_ = 0;
    int recordTag_ = 0;
    qint64 lastRecordFrames_ = -1;
    QString recordFile_;

    bool toneDetect_ = false;
    bool silenceDetect_ = false;
    bool cutSilence_ = false;
    int silenceLevel_ = 0;
    std::function<void()> beforeWrite_;
    QString tones_;
};

} // namespace zolt::wave
