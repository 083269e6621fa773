/*
 * Implements SpeechEngine. Setters check and store the voice, rate, volume, output and format.
 * Speak builds an output, starts it and posts a synthesis job to espeak's single thread. Samples
 * and completion come back as queued calls tagged with the stream number, and each handler ignores
 * numbers other than current_'s, so late events of a stopped stream are dropped. Every stream ends
 * through endCurrent, which clears current_, cancels synthesis, releases the output and emits
 * EndStream. SpeakToWaveFile instead synthesizes on the calling thread and signals its end only
 * through the event loop.
 */
#include "platform/speech/SpeechEngine.h"

#include "platform/speech/DeviceOutput.h"
#include "platform/speech/Espeak.h"
#include "platform/speech/LineOutput.h"
#include "platform/speech/Markup.h"
#include "platform/speech/WaveFileWriter.h"
#include "platform/telephony/LineAudio.h"

#include <QMediaDevices>

namespace zolt::speech {

namespace {

constexpr int kMinRate = -10;
constexpr int kMaxRate = 10;
constexpr int kMaxVolume = 100;

// Adds the engine's own load error to the message.
Result unavailable() {
    return Result::failure(ErrorCode::EngineUnavailable,
                           QStringLiteral("The speech engine cannot be loaded: %1").arg(espeak::loadError()));
}

} // namespace

// Starts at the language's voice position. Line ids resolve through the telephony layer until
// setLineResolver replaces the lookup.
SpeechEngine::SpeechEngine(QObject* parent)
    : QObject(parent), voice_(espeak::defaultVoice()), lineResolver_(telephony::lineAudioForDevice) {}

SpeechEngine::~SpeechEngine() {
    if (current_) {
        // Asks a running synthesis to stop early so the wait below is short.
        current_->cancel->store(true);
    }
    // Jobs still on the synthesis thread post to this object; wait until they are gone.
    std::unique_lock guard(jobs_->lock);
    // running is raised before a job is posted, so jobs still queued and not yet started are
    // waited for too.
    jobs_->idle.wait(guard, [this] { return jobs_->running == 0; });
}

bool SpeechEngine::IsAvailable() {
    return espeak::available();
}

QStringList SpeechEngine::GetVoices() {
    QStringList out;
    for (const espeak::VoiceInfo& v : espeak::voices()) {
        out.append(v.description);
    }
    return out;
}

bool SpeechEngine::SetVoiceLanguage(const QString& language) {
    return espeak::setLanguage(language);
}

QStringList SpeechEngine::GetAudioOutputs() {
    QStringList out;
    for (const QAudioDevice& d : QMediaDevices::audioOutputs()) {
        out.append(d.description());
    }
    return out;
}

Result SpeechEngine::SetVoice(int position) {
    if (!espeak::available()) {
        return unavailable();
    }
    if (position < 0 || position >= espeak::voices().size()) {
        return Result::failure(ErrorCode::BadVoice, QStringLiteral("There is no voice %1").arg(position));
    }
    voice_ = position;
    return Result::success();
}

Result SpeechEngine::SetRate(int rate) {
    if (rate < kMinRate || rate > kMaxRate) {
        return Result::failure(
            ErrorCode::BadRate,
            QStringLiteral("The rate %1 is outside %2 to %3").arg(rate).arg(kMinRate).arg(kMaxRate));
    }
    rate_ = rate;
    return Result::success();
}

Result SpeechEngine::SetVolume(int volume) {
    if (volume < 0 || volume > kMaxVolume) {
        return Result::failure(
            ErrorCode::BadVolume,
            QStringLiteral("The volume %1 is outside 0 to %2").arg(volume).arg(kMaxVolume));
    }
    volume_ = volume;
    return Result::success();
}

Result SpeechEngine::SetAudioOutput(int deviceId) {
    if (deviceId >= telephony::kLineWaveDeviceBase) {
        // The line is checked now, but makeOutput looks the id up again at each Speak, so a call
        // that has ended since then fails there instead.
        if (!lineResolver_ || lineResolver_(deviceId) == nullptr) {
            return Result::failure(
                ErrorCode::NoLine,
                QStringLiteral("The wave device %1 names no line with a call").arg(deviceId));
        }
        lineDevice_ = deviceId;
        return Result::success();
    }
    const QList<QAudioDevice> devices = QMediaDevices::audioOutputs();
    if (deviceId < 0 || deviceId >= devices.size()) {
        return Result::failure(
            ErrorCode::BadDevice,
            QStringLiteral("There is no sound device %1 (%2 found)").arg(deviceId).arg(devices.size()));
    }
    // The device itself is stored, not its position, so later changes to the device list do not
    // move the speech. Choosing a sound device also ends line routing.
    device_ = devices.at(deviceId);
    lineDevice_.reset();
    return Result::success();
}

Result SpeechEngine::SetOutputFormat(int formatType) {
    if (!streamFormat(formatType)) {
        return Result::failure(ErrorCode::BadFormat,
                               QStringLiteral("The audio format %1 is not known").arg(formatType));
    }
    formatType_ = formatType;
    return Result::success();
}

void SpeechEngine::setLineResolver(LineResolver resolver) {
    lineResolver_ = std::move(resolver);
}

SpeechEngine::SpeakResult SpeechEngine::Speak(const QString& text, SpeakFlags flags) {
    // Runs first, so every Speak purges, even one with empty text.
    Stop();
    if (text.isEmpty()) {
        return {};
    }
    if (!espeak::available()) {
        return {0, unavailable()};
    }
    // Taken before the output starts, so a stream that cannot start still has a number for its
    // EndStream.
    const long number = ++lastStream_;
    SpeechOutput* output = makeOutput();
    const Result status = output->start();
    if (!status.ok()) {
        delete output;
        // Queued so the handler runs after Speak has returned the number it reports.
        QMetaObject::invokeMethod(
            this, [this, number] { emit EndStream(number, EndReason::Failed); }, Qt::QueuedConnection);
        return {number, status};
    }
    connect(output, &SpeechOutput::drained, this, [this, number] { onOutputDrained(number); });
    connect(output, &SpeechOutput::failed, this,
            [this, number](const Result& error) { onOutputFailed(number, error); });
    current_ = Stream{number, std::make_shared<std::atomic_bool>(false), output};
    // rate_ is passed so absolute rate tags are measured against the voice's current rate.
    startSynthesis(*current_, toSsml(text, parsesMarkup(text, flags), rate_));
    return {number, Result::success()};
}

void SpeechEngine::Stop() {
    // An EndStream handler may start speaking again; that is stopped too.
    while (current_) {
        endCurrent(current_->number, EndReason::Stopped);
    }
}

Result SpeechEngine::SpeakToWaveFile(const QString& text, const QString& path, int formatType,
                                     SpeakFlags flags) {
    if (text.isEmpty()) {
        return Result::success();
    }
    const std::optional<StreamFormat> format = streamFormat(formatType);
    if (!format) {
        return Result::failure(ErrorCode::BadFormat,
                               QStringLiteral("The audio format %1 is not known").arg(formatType));
    }
    if (!espeak::available()) {
        return unavailable();
    }
    // A file that cannot be opened returns at once; no stream number is used and no EndStream is
    // sent.
    WaveFileWriter file;
    Result status = file.open(path, *format);
    if (!status.ok()) {
        return status;
    }
    espeak::Synthesis request;
    const SsmlText ssml = toSsml(text, parsesMarkup(text, flags), rate_);
    request.ssml = ssml.document;
    request.leadingSilenceMs = ssml.leadingSilenceMs;
    request.voice = espeak::voices().at(voice_).identifier;
    request.rate = rate_;
    request.volume = volume_;
    request.outputRate = format->sampleRate;
    Result written = Result::success();
    status = espeak::synthesize(request, [&](QVector<qint16> samples) {
        // The sink runs on this thread. After the first write error, later samples are ignored
        // while synthesis runs on to its end.
        if (written.ok()) {
            written = file.write(samples);
        }
    });
    // Closed in every case. An engine error is reported first, then a write error, then a close
    // error.
    const Result closed = file.close();
    if (status.ok()) {
        status = !written.ok() ? written : closed;
    }
    // The number is assigned only once the file is done, and it reaches the caller only through
    // EndStream.
    const long number = ++lastStream_;
    const EndReason reason = status.ok() ? EndReason::Completed : EndReason::Failed;
    QMetaObject::invokeMethod(
        this, [this, number, reason] { emit EndStream(number, reason); }, Qt::QueuedConnection);
    return status;
}

SpeechOutput* SpeechEngine::makeOutput() {
    if (lineDevice_) {
        // A missing line still yields a LineOutput, whose start() then fails with NoLine.
        telephony::LineAudio* line = lineResolver_ ? lineResolver_(*lineDevice_) : nullptr;
        return new LineOutput(line, this);
    }
    const QAudioDevice device = device_ ? *device_ : QMediaDevices::defaultAudioOutput();
    // formatType_ changes only through SetOutputFormat, which accepts only types streamFormat
    // knows.
    return new DeviceOutput(device, *streamFormat(formatType_), this);
}

bool SpeechEngine::parsesMarkup(const QString& text, SpeakFlags flags) const {
    // IsNotXML wins when both flags are set.
    if (flags.testFlag(SpeakFlag::IsNotXML)) {
        return false;
    }
    return flags.testFlag(SpeakFlag::IsXML) || startsWithMarkup(text);
}

void SpeechEngine::startSynthesis(Stream& stream, const SsmlText& text) {
    espeak::Synthesis request;
    request.ssml = text.document;
    request.leadingSilenceMs = text.leadingSilenceMs;
    request.voice = espeak::voices().at(voice_).identifier;
    request.rate = rate_;
    request.volume = volume_;
    // Synthesis produces audio at the output's own rate, for example 8 kHz for a line.
    request.outputRate = stream.output->sampleRate();

    const long number = stream.number;
    std::shared_ptr<std::atomic_bool> cancel = stream.cancel;
    // The job holds its own reference, so the lock and counter stay alive for its final notify
    // even if the engine is destroyed just after the wait ends.
    std::shared_ptr<JobCount> jobs = jobs_;
    {
        std::lock_guard guard(jobs->lock);
        ++jobs->running;
    }
    espeak::post([this, request, number, cancel, jobs] {
        const Result status = espeak::synthesize(
            request,
            [this, number](QVector<qint16> samples) {
                // Each chunk moves to the engine's thread with its stream number, so chunks of an
                // ended stream are dropped in onSamples.
                QMetaObject::invokeMethod(
                    this, [this, number, samples = std::move(samples)] { onSamples(number, samples); },
                    Qt::QueuedConnection);
            },
            cancel.get());
        QMetaObject::invokeMethod(
            this, [this, number, status] { onSynthesisDone(number, status); }, Qt::QueuedConnection);
        // Lowered only after the completion call is queued, so the destructor cannot finish while
        // this job still has something to post.
        std::lock_guard guard(jobs->lock);
        --jobs->running;
        jobs->idle.notify_all();
    });
}

void SpeechEngine::onSamples(long number, const QVector<qint16>& samples) {
    if (current_ && current_->number == number) {
        current_->output->write(samples);
    }
}

void SpeechEngine::onSynthesisDone(long number, const Result& status) {
    if (!current_ || current_->number != number) {
        return;
    }
    if (!status.ok()) {
        emit StreamFailed(number, status);
        endCurrent(number, EndReason::Failed);
        return;
    }
    // On success the stream ends only when the output reports drained, not when synthesis ends.
    current_->output->finish();
}

void SpeechEngine::onOutputDrained(long number) {
    // endCurrent checks the number, so a drained signal from an old output has no effect.
    endCurrent(number, EndReason::Completed);
}

void SpeechEngine::onOutputFailed(long number, const Result& error) {
    if (!current_ || current_->number != number) {
        return;
    }
    emit StreamFailed(number, error);
    endCurrent(number, EndReason::Failed);
}

void SpeechEngine::endCurrent(long number, EndReason reason) {
    if (!current_ || current_->number != number) {
        return;
    }
    // current_ is cleared before EndStream, so a handler that calls Speak or Stop sees no running
    // stream. The cancel flag stops a job that is still synthesizing.
    const Stream ended = *current_;
    current_.reset();
    ended.cancel->store(true);
    releaseOutput(ended.output);
    emit EndStream(number, reason);
}

void SpeechEngine::releaseOutput(SpeechOutput* output) {
    // Disconnected first, so the drained or failed signals that stop() may cause no longer reach
    // this engine's handlers.
    output->disconnect(this);
    output->stop();
    // It may be inside one of its own signals right now.
    output->deleteLater();
}

} // namespace zolt::speech
