/*
 * Carries out the wave control by routing each request to a line or a sound device. startPlayback
 * wraps an AudioDecoder in a LinePlayback or DevicePlayback. startRecording joins a capture source
 * and a WaveWriter in a Recorder, and StartMonitor receives the recorder's captured samples. A
 * playback ends in two steps: playbackFinished stores the cause and sets ending_, then the queued
 * deliverPlayEnded destroys the output and emits PlayEnded. Between the two, every playback
 * control does nothing. Tone and silence settings live in the control and are pushed to the
 * recorder by applyRecordSettings on each change and at each recording's start.
 */
#include "platform/wave/Wave.h"

#include "platform/telephony/LineAudio.h"
#include "platform/wave/AudioDecoder.h"
#include "platform/wave/DeviceMonitor.h"
#include "platform/wave/DevicePlayback.h"
#include "platform/wave/LineCapture.h"
#include "platform/wave/LinePlayback.h"
#include "platform/wave/MicrophoneCapture.h"
#include "platform/wave/Recorder.h"
#include "platform/wave/WaveWriter.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

namespace zolt::wave {

namespace {

bool isLineDevice(int device) {
    // Only numbers at or above the base are lines; every other number, negative ones included,
    // goes to the sound-device lookup, which refuses those out of range.
    return device >= telephony::kLineWaveDeviceBase;
}

// The line carries 8 kHz mono 16-bit PCM and nothing else.
bool isLinePcm(const WaveFormatRecord& format) {
    return format.wFormatTag() == mdlWaveFormats::kTagPCM && format.nChannels() == 1 &&
           format.nSamplesPerSec() == 8000 && format.wBitsPerSample() == 16;
}

} // namespace

Wave::Wave(QObject* parent) : QObject(parent) {}

Wave::~Wave() {
    // No events from a control that is going away.
    if (output_) {
        // Disconnecting before stop keeps a finished or ended signal from reaching handlers of a
        // control being destroyed.
        disconnect(output_.get(), nullptr, this, nullptr);
        output_->stop();
    }
    if (recorder_) {
        disconnect(recorder_.get(), nullptr, this, nullptr);
        recorder_->stop();
    }
    // The sound device's own teardown runs the event loop: an end event
    // already posted would reach a control whose members are going away.
    QCoreApplication::removePostedEvents(this);
}

int Wave::Open() {
    return result::kOk;
}

int Wave::Close() {
    StopPlay();
    // The monitor is stopped even when nothing records; StopRecord would stop it too.
    StopMonitor();
    if (IsRecording())
        StopRecord();
    return result::kOk;
}

int Wave::Play(const QString& file, int device, int /*bufferSize*/) {
    return startPlayback(file, device);
}

int Wave::StartPlayACM(const QString& file, const WaveFormatRecord& format, int device, int /*bufferSize*/,
                       long longestSeconds) {
    if (isLineDevice(device) && !isLinePcm(format))
        return result::kBadFormat;
    return startPlayback(file, device, longestSeconds);
}

int Wave::startPlayback(const QString& file, int device, long longestSeconds) {
    if (output_)
        return result::kBusy;
    const bool line = isLineDevice(device);
    std::unique_ptr<AudioDecoder> decoder;
    // A line needs the line's rate in one channel, so the decoder is asked for that. The length
    // check that follows compares source frames: for example, a 30-second limit at an 8000 Hz
    // source allows 240000 frames, and 240001 gives kTooLong.
    int code = AudioDecoder::open(file, line ? telephony::kLineSampleRate : 0, line ? 1 : 0, decoder);
    if (code != result::kOk)
        return code;
    // What the file's header says it holds, as it would play.
    if (longestSeconds > 0 && decoder->sourceFrames() > qint64(longestSeconds) * decoder->sourceRate())
        return result::kTooLong;

    std::unique_ptr<PlaybackOutput> output;
    if (line) {
        telephony::LineAudio* audio = telephony::lineAudioForDevice(device);
        if (!audio)
            return result::kNoLine;
        output = std::make_unique<LinePlayback>(audio, std::move(decoder));
    } else {
        const auto sound = soundOutput(device);
        if (!sound)
            return result::kNoDevice;
        std::unique_ptr<DevicePlayback> playback;
        code = DevicePlayback::create(*sound, std::move(decoder), playback);
        if (code != result::kOk)
            return code;
        output = std::move(playback);
    }
    // Connected before start. If start fails, the output is destroyed on return, and since output_
    // is still null, any report it made is ignored, so nothing fires.
    connect(output.get(), &PlaybackOutput::finished, this, &Wave::playbackFinished);
    code = output->start();
    if (code != result::kOk)
        return code;
    // The playback state is reset only after a successful start, so a refused start leaves
    // LastPlayError and PlayProgress as the last playback left them.
    output_ = std::move(output);
    paused_ = false;
    reachedEnd_ = false;
    lastPlayError_ = result::kOk;
    return result::kOk;
}

bool Wave::IsPlaying() const {
    return output_ != nullptr;
}

void Wave::StopPlay() {
    if (!output_ || ending_)
        return;
    output_->stop();
    // A stop ends through the same path as a natural end, with kOk. reachedEnd_ is then cleared so
    // that PlayProgress does not show 100 for a stop.
    playbackFinished(result::kOk);
    reachedEnd_ = false;
}

void Wave::playbackFinished(int code) {
    // ending_ lets at most one end through per playback, so a finished signal arriving after
    // StopPlay is dropped.
    if (!output_ || ending_)
        return;
    ending_ = true;
    lastPlayError_ = code;
    reachedEnd_ = code == result::kOk;
    // Delivered from the event loop: the output that reported may still be on the stack.
    QMetaObject::invokeMethod(this, &Wave::deliverPlayEnded, Qt::QueuedConnection);
}

void Wave::deliverPlayEnded() {
    // A queued call that finds no end pending does nothing.
    if (!ending_)
        return;
    // IsPlaying turns false only here, from the event loop. output_ is already null when PlayEnded
    // fires, so a handler can start the next playback.
    output_.reset();
    ending_ = false;
    paused_ = false;
    emit PlayEnded();
}

void Wave::Pause() {
    if (!output_ || ending_ || paused_)
        return;
    output_->pause();
    paused_ = true;
}

void Wave::Resume() {
    if (!output_ || ending_ || !paused_)
        return;
    output_->resume();
    paused_ = false;
}

bool Wave::IsPaused() const {
    return output_ && paused_;
}

void Wave::Seek(int position) {
    if (!output_ || ending_)
        return;
    position = std::clamp(position, 0, 100);
    // Example: 80000 source frames at position 25 seek to frame 20000.
    output_->seek(output_->totalSourceFrames() * position / 100);
}

int Wave::Position() const {
    if (!output_ || ending_)
        return 0;
    const qint64 total = output_->totalSourceFrames();
    if (total <= 0)
        return 0;
    // Example: 60000 of 80000 frames played gives 75.
    return static_cast<int>(std::clamp<qint64>(output_->playedSourceFrames() * 100 / total, 0, 100));
}

int Wave::PlayProgress() const {
    if (reachedEnd_)
        return 100;
    return Position();
}

long Wave::ElapsedSeconds() const {
    if (!output_ || ending_ || output_->sourceRate() <= 0)
        return 0;
    // Truncated to whole seconds: 15999 frames at 8000 Hz give 1.
    return static_cast<long>(output_->playedSourceFrames() / output_->sourceRate());
}

int Wave::StartRecord(int device, const QString& file, const WaveFormatRecord& source,
                      const WaveFormatRecord& destination, int /*bufferSize*/, bool overwrite) {
    // Only the source format is checked here; the destination is handed to WaveWriter::create.
    if (!isLinePcm(source))
        return result::kBadFormat;
    return startRecording(device, file, destination, overwrite);
}

int Wave::Record(int device, const QString& file, const WaveFormatRecord& format) {
    return startRecording(device, file, format, true);
}

int Wave::startRecording(int device, const QString& file, const WaveFormatRecord& destination,
                         bool overwrite) {
    if (recorder_)
        return result::kBusy;
    // Cleared first, so LastRecordFrames is -1 even when this start is refused.
    lastRecordFrames_ = -1;
    std::unique_ptr<CaptureSource> source;
    if (isLineDevice(device)) {
        telephony::LineAudio* audio = telephony::lineAudioForDevice(device);
        if (!audio || !audio->isActive())
            return result::kNoLine;
        source = std::make_unique<LineCapture>(audio);
    } else {
        const auto input = soundInput(device);
        if (!input)
            return result::kNoDevice;
        source = std::make_unique<MicrophoneCapture>(*input);
    }
    // Checked after the device lookup, so a missing device or line is reported before an existing
    // file.
    if (!overwrite && QFileInfo::exists(file))
        return result::kWriteFailed;

    std::unique_ptr<WaveWriter> writer;
    QString cause;
    const int created = WaveWriter::create(file, destination, writer, &cause);
    // Only a kWriteFailed creation raises RecordFailed; other refusals just return their code.
    if (!recordingStarted(created)) {
        if (created == result::kWriteFailed)
            emit RecordFailed(file, created, cause);
        return created;
    }
    const int tag = writer->formatTag();

    auto recorder = std::make_unique<Recorder>(std::move(source), std::move(writer));
    recorder->setBeforeWrite(beforeWrite_);
    connect(recorder.get(), &Recorder::level, this, &Wave::Level);
    connect(recorder.get(), &Recorder::tone, this, [this](QChar digit) {
        tones_.append(digit);
        emit ToneDetected(digit);
    });
    connect(recorder.get(), &Recorder::captured, this, [this](const QVector<qint16>& samples) {
        if (monitor_)
            monitor_->feed(samples);
    });
    connect(recorder.get(), &Recorder::ended, this, &Wave::recordingEnded);
    // On a refused start the recorder, with the source and writer it owns, is destroyed on return.
    const int started = recorder->start();
    if (started != result::kOk)
        return started;
    recorder_ = std::move(recorder);
    recordFile_ = file;
    recordTag_ = tag;
    lastRecordError_ = result::kOk;
    // Must come after recorder_ is set, because applyRecordSettings works on recorder_.
    applyRecordSettings();
    // Returns the writer's creation code rather than kOk, so a fallback result such as
    // kRecordedAsPcm reaches the caller.
    return created;
}

bool Wave::IsRecording() const {
    return recorder_ && recorder_->isRunning();
}

int Wave::StopRecord() {
    if (!IsRecording())
        return result::kNotRecording;
    StopMonitor();
    // The frame count and failure text are read before the reset, because the recorder holds them.
    const int code = recorder_->stop();
    lastRecordFrames_ = recorder_->framesWritten();
    const QString cause = recorder_->failure();
    recorder_.reset();
    if (code == result::kWriteFailed)
        emit RecordFailed(recordFile_, code, cause);
    return code;
}

long long Wave::LastRecordSeconds() const {
    // Every recording is written at the line's rate.
    return lastRecordFrames_ < 0 ? -1 : lastRecordFrames_ / WaveWriter::kSampleRate;
}

void Wave::recordingEnded(int code) {
    lastRecordError_ = code;
    QString cause;
    if (recorder_) {
        // Read before the recorder is released, while it still holds the count and cause.
        lastRecordFrames_ = recorder_->framesWritten();
        cause = recorder_->failure();
    }
    StopMonitor();
    if (code == result::kWriteFailed)
        emit RecordFailed(recordFile_, code, cause);
    // The recorder may be the sender still on the stack.
    if (recorder_)
        recorder_.release()->deleteLater();
    emit RecordEnded(code);
}

void Wave::applyRecordSettings() {
    if (!recorder_)
        return;
    recorder_->setToneDetect(toneDetect_);
    recorder_->setSilenceDetect(silenceDetect_);
    recorder_->setSilenceLevel(silenceLevel_);
    recorder_->setCutSilence(cutSilence_);
}

int Wave::StartMonitor(const WaveFormatRecord& format, int device) {
    if (!isLinePcm(format))
        return result::kBadFormat;
    // The monitor's audio comes from the recorder's captured signal, so there must be a running
    // recording.
    if (!IsRecording())
        return result::kNotRecording;
    if (monitor_)
        return result::kBusy;
    const auto sound = soundOutput(device);
    if (!sound)
        return result::kNoDevice;
    auto monitor = std::make_unique<DeviceMonitor>(*sound);
    const int code = monitor->start();
    if (code != result::kOk)
        return code;
    monitor_ = std::move(monitor);
    return result::kOk;
}

bool Wave::IsMonitoring() const {
    return monitor_ != nullptr;
}

void Wave::StopMonitor() {
    // Destroying the monitor stops it; with none, this does nothing.
    monitor_.reset();
}

void Wave::setToneDetect(bool on) {
    // Cleared only when switching from off to on; turning it on again while on keeps the digits.
    if (on && !toneDetect_)
        tones_.clear();
    toneDetect_ = on;
    applyRecordSettings();
}

void Wave::setSilenceDetect(bool on) {
    silenceDetect_ = on;
    applyRecordSettings();
}

void Wave::setSilenceLevel(int level) {
    // Example: 150 is stored as 100, and -5 as 0.
    silenceLevel_ = std::clamp(level, 0, 100);
    applyRecordSettings();
}

void Wave::setCutSilence(bool on) {
    cutSilence_ = on;
    applyRecordSettings();
}

int Wave::FileInfo(const QString& file, WaveFileInfo& info) const {
    return readWaveFileInfo(file, info);
}

QString Wave::SecondsToText(long long seconds) {
    return zolt::wave::SecondsToText(seconds);
}

QString Wave::ErrorText(int code) {
    return zolt::wave::ErrorText(code);
}

int Wave::DeviceCount() const {
    return static_cast<int>(soundOutputs().size());
}

WaveDeviceCaps Wave::GetDeviceCaps(int index) const {
    const auto device = soundOutput(index);
    // An index out of range gives default caps, with dwSupport 0.
    return device ? capsOf(*device) : WaveDeviceCaps{};
}

int Wave::InputDeviceCount() const {
    return static_cast<int>(soundInputs().size());
}

WaveDeviceCaps Wave::GetInputDeviceCaps(int index) const {
    const auto device = soundInput(index);
    return device ? capsOf(*device) : WaveDeviceCaps{};
}

} // namespace zolt::wave
