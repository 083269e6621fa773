/*
 * Plays mono 16-bit speech on a Qt sound device in pull mode: write converts each block to the
 * device's layout and appends it to a PcmSource that the QAudioSink reads. The sink starts with
 * the first write or finish. Its state changes then end the output: drained once it is idle on a
 * finished, read-out source, failed on any error but underrun. Through done_, only the first of
 * stop, fail and draining takes effect, and later calls do nothing.
 */
#include "platform/speech/DeviceOutput.h"

#include <QAudioSink>

#include <algorithm>
#include <cstring>

namespace zolt::speech {

namespace {

constexpr int kSilenceMilliseconds = 20;
constexpr int kBufferMilliseconds = 200;
// The consumed front of the buffer is dropped only once 64 KiB have been read, so append does not
// shift the buffer on every call.
constexpr qsizetype kCompactAt = 1 << 16;

// Keeps the asked rate and channels, as UInt8 only for 8-bit PCM and Int16 otherwise, when the
// device is null or takes that format. Otherwise it uses the device's preferred format, unless
// that is invalid or of unknown sample format.
QAudioFormat chooseFormat(const QAudioDevice& device, const StreamFormat& format) {
    QAudioFormat wanted;
    wanted.setSampleRate(format.sampleRate);
    wanted.setChannelCount(format.channels);
    const bool eightBit = format.encoding == SampleEncoding::Pcm && format.bitsPerSample == 8;
    wanted.setSampleFormat(eightBit ? QAudioFormat::UInt8 : QAudioFormat::Int16);
    if (device.isNull() || device.isFormatSupported(wanted)) {
        return wanted;
    }
    QAudioFormat preferred = device.preferredFormat();
    if (!preferred.isValid() || preferred.sampleFormat() == QAudioFormat::Unknown) {
        return wanted;
    }
    return preferred;
}

} // namespace

// silenceBytes is rounded down to whole frames and kept at one frame or more, e.g. 1763 with
// 4-byte frames gives 1760. This relies on bytesPerFrame_ being declared before silenceBytes_.
PcmSource::PcmSource(int bytesPerFrame, int silenceBytes, QObject* parent)
    : QIODevice(parent), bytesPerFrame_(std::max(1, bytesPerFrame)),
      silenceBytes_(std::max(bytesPerFrame_, silenceBytes - silenceBytes % std::max(1, bytesPerFrame))) {
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void PcmSource::append(const QByteArray& bytes) {
    if (readAt_ >= kCompactAt) {
        buffer_.remove(0, readAt_);
        readAt_ = 0;
    }
    buffer_.append(bytes);
    emit readyRead();
}

void PcmSource::finish() {
    finished_ = true;
}

qint64 PcmSource::bytesAvailable() const {
    const qint64 waiting = buffer_.size() - readAt_;
    // Before finish, an empty source still reports one chunk of silence, so the sink keeps reading
    // rather than seeing the end.
    return finished_ ? waiting + QIODevice::bytesAvailable() : std::max<qint64>(waiting, silenceBytes_);
}

bool PcmSource::atEnd() const {
    return finished_ && readAt_ >= buffer_.size();
}

qint64 PcmSource::readData(char* data, qint64 maxSize) {
    // Only whole frames go out: with 4-byte frames and maxSize 10, room is 8 bytes.
    const qint64 frames = maxSize / bytesPerFrame_;
    const qint64 room = frames * bytesPerFrame_;
    if (room <= 0) {
        return 0;
    }
    const qint64 waiting = buffer_.size() - readAt_;
    if (waiting > 0) {
        const qint64 n = std::min(room, waiting - waiting % bytesPerFrame_);
        if (n > 0) {
            std::memcpy(data, buffer_.constData() + readAt_, size_t(n));
            readAt_ += n;
            return n;
        }
    }
    // Once finished, an empty buffer reads as end of data, which lets the sink go idle so
    // onStateChanged can report drained.
    if (finished_) {
        return 0;
    }
    const qint64 n = std::min<qint64>(room, silenceBytes_);
    std::memset(data, 0, size_t(n));
    return n;
}

qint64 PcmSource::writeData(const char* /*data*/, qint64 /*maxSize*/) {
    return -1;
}

QByteArray toDeviceBytes(const QVector<qint16>& samples, const QAudioFormat& format) {
    const int channels = std::max(1, format.channelCount());
    const int bytes = format.bytesPerSample();
    QByteArray out(samples.size() * channels * bytes, Qt::Uninitialized);
    char* p = out.data();
    for (const qint16 s : samples) {
        for (int c = 0; c < channels; ++c) {
            switch (format.sampleFormat()) {
            case QAudioFormat::UInt8: {
                // Keeps the top byte, offset by 128: -32768 becomes 0, and 0 becomes 128.
                const auto v = quint8((s >> 8) + 128);
                std::memcpy(p, &v, 1);
                break;
            }
            case QAudioFormat::Int32: {
                const qint32 v = qint32(s) << 16;
                std::memcpy(p, &v, sizeof v);
                break;
            }
            case QAudioFormat::Float: {
                const float v = float(s) / 32768.0F;
                std::memcpy(p, &v, sizeof v);
                break;
            }
            // Int16 and any other format take the sample as it is; every channel gets the same
            // sample.
            default:
                std::memcpy(p, &s, sizeof s);
                break;
            }
            p += bytes;
        }
    }
    return out;
}

DeviceOutput::DeviceOutput(const QAudioDevice& device, const StreamFormat& format, QObject* parent)
    : SpeechOutput(parent), device_(device), audioFormat_(chooseFormat(device, format)) {}

DeviceOutput::~DeviceOutput() {
    if (sink_) {
        sink_->disconnect(this);
        sink_->stop();
    }
}

int DeviceOutput::sampleRate() const {
    return audioFormat_.sampleRate();
}

Result DeviceOutput::start() {
    if (device_.isNull()) {
        return Result::failure(ErrorCode::NoDevice, QStringLiteral("No sound device is available"));
    }
    if (!audioFormat_.isValid()) {
        return Result::failure(
            ErrorCode::DeviceFailed,
            QStringLiteral("The sound device %1 takes no usable format").arg(device_.description()));
    }
    sink_ = std::make_unique<QAudioSink>(device_, audioFormat_);
    // A short buffer keeps the end of speech and a stop close to what is heard.
    sink_->setBufferSize(audioFormat_.bytesForDuration(kBufferMilliseconds * 1000));
    const int silence = audioFormat_.bytesForDuration(kSilenceMilliseconds * 1000);
    // The source belongs to this object as its Qt child; the sink is not started here but by the
    // first write or finish.
    source_ = new PcmSource(audioFormat_.bytesPerFrame(), silence, this);
    connect(sink_.get(), &QAudioSink::stateChanged, this, &DeviceOutput::onStateChanged);
    return Result::success();
}

void DeviceOutput::write(const QVector<qint16>& samples) {
    if (done_ || source_ == nullptr) {
        return;
    }
    source_->append(toDeviceBytes(samples, audioFormat_));
    startSink();
}

void DeviceOutput::finish() {
    if (done_ || source_ == nullptr) {
        return;
    }
    source_->finish();
    startSink();
    // A sink already idle on silence learns of the end at its next read.
}

void DeviceOutput::stop() {
    if (done_) {
        return;
    }
    // With done_ set first, later write, finish and state changes do nothing; stop emits neither
    // drained nor failed.
    done_ = true;
    if (sink_) {
        sink_->disconnect(this);
        sink_->stop();
    }
}

void DeviceOutput::startSink() {
    // The sink starts with the first samples, so it never waits on silence at the start.
    if (sinkStarted_ || done_) {
        return;
    }
    sinkStarted_ = true;
    sink_->start(source_);
    if (sink_->error() != QAudio::NoError) {
        fail(QStringLiteral("cannot be opened"));
    }
}

void DeviceOutput::onStateChanged() {
    if (done_ || !sink_) {
        return;
    }
    // An underrun counts as no error; any other error ends the output through fail.
    if (sink_->error() != QAudio::NoError && sink_->error() != QAudio::UnderrunError) {
        fail(QStringLiteral("failed"));
        return;
    }
    // Idle alone is not the end, since unfinished speech is padded with silence; only idle after
    // the source is finished and read out emits drained.
    if (sink_->state() == QAudio::IdleState && source_->atEnd()) {
        done_ = true;
        sink_->disconnect(this);
        sink_->stop();
        emit drained();
    }
}

void DeviceOutput::fail(const QString& what) {
    if (done_) {
        return;
    }
    done_ = true;
    const int code = sink_ ? int(sink_->error()) : 0;
    if (sink_) {
        sink_->disconnect(this);
        sink_->stop();
    }
    emit failed(Result::failure(
        ErrorCode::DeviceFailed,
        QStringLiteral("The sound device %1 %2 (error %3)").arg(device_.description(), what).arg(code)));
}

} // namespace zolt::speech
