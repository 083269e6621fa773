#include "platform/wave/WaveWriter.h"

#include "platform/wave/GrowingFileSync.h"
#include "platform/wave/WaveResult.h"

#include <QFile>

#include <sndfile.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zolt::wave {

namespace {

// The libsndfile subtype for a destination record; 0 when it cannot be written.
int subtypeFor(const WaveFormatRecord& format) {
    switch (format.wFormatTag()) {
    case mdlWaveFormats::kTagPCM:
        return format.wBitsPerSample() == 16 ? SF_FORMAT_PCM_16 : 0;
    case mdlWaveFormats::kTagMuLaw:
        return SF_FORMAT_ULAW;
    case mdlWaveFormats::kTagIMAADPCM:
        return SF_FORMAT_IMA_ADPCM;
    case mdlWaveFormats::kTagGSM610:
        return SF_FORMAT_GSM610;
    case mdlWaveFormats::kTagTrueSpeech:
        return SF_FORMAT_PCM_16;
    default:
        return 0;
    }
}

} // namespace

int WaveWriter::create(const QString& path, const WaveFormatRecord& format,
                       std::unique_ptr<WaveWriter>& writer, QString* cause) {
    writer.reset();
    const int subtype = subtypeFor(format);
    // Line and microphone audio reach the writer as 8 kHz mono.
    if (subtype == 0 || format.nChannels() != 1 || format.nSamplesPerSec() != kSampleRate)
        return result::kBadFormat;
    if (path.isEmpty())
        return result::kWriteFailed;

    const bool asPcm = format.wFormatTag() == mdlWaveFormats::kTagTrueSpeech;
    SF_INFO info{};
    info.samplerate = kSampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | subtype;
    // Messages are private: the file is the owner's alone, also when it replaces one.
    const QByteArray native = QFile::encodeName(path);
    // Not truncated when empty: that would give back the blocks set aside for it.
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || (st.st_size > 0 && ::ftruncate(fd, 0) != 0)) {
        if (cause)
            *cause = QString::fromLocal8Bit(std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return result::kWriteFailed;
    }
    ::fchmod(fd, 0600);
    auto sync = std::make_unique<GrowingFileSync>(fd, path);
    // The header goes out at once: on a full disk that fails here.
    errno = 0;
    // On failure the library has closed the descriptor itself.
    SNDFILE* file = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
    if (!file) {
        const int code = errno;
        if (cause)
            *cause = code != 0 ? QString::fromLocal8Bit(std::strerror(code))
                               : QString::fromLocal8Bit(sf_strerror(nullptr));
        // An empty file named like a message would stand for a call that has none.
        ::unlink(native.constData());
        return result::kWriteFailed;
    }
    writer.reset(
        new WaveWriter(file, asPcm ? mdlWaveFormats::kTagPCM : format.wFormatTag(), std::move(sync)));
    return asPcm ? result::kRecordedAsPcm : result::kOk;
}

WaveWriter::WaveWriter(sf_private_tag* file, std::uint16_t tag, std::unique_ptr<GrowingFileSync> sync)
    : file_(file), tag_(tag), sync_(std::move(sync)) {}

WaveWriter::~WaveWriter() {
    close();
}

bool WaveWriter::write(const qint16* samples, std::size_t count) {
    if (!file_ || failed_)
        return false;
    const auto n = static_cast<sf_count_t>(count);
    errno = 0;
    if (sf_write_short(file_, samples, n) != n) {
        const int code = errno;
        failed_ = true;
        failure_ = code != 0 ? QString::fromLocal8Bit(std::strerror(code))
                             : QString::fromLocal8Bit(sf_strerror(file_));
        return false;
    }
    written_ += n;
    sinceHeader_ += n;
    sinceSync_ += n;
    if (sinceHeader_ >= kSampleRate) {
        sinceHeader_ = 0;
        sf_command(file_, SFC_UPDATE_HEADER_NOW, nullptr, 0);
        // The header just written goes to disk with the audio it counts.
        if (sinceSync_ >= kSyncEverySamples && sync_) {
            sinceSync_ = 0;
            sync_->request();
        }
    }
    return true;
}

qint64 WaveWriter::framesInFile() const {
    if (file_ || failed_)
        return -1;
    switch (tag_) {
    case mdlWaveFormats::kTagPCM:
    case mdlWaveFormats::kTagMuLaw:
    // The fact chunk counts the samples given, not the padding of the last frame.
    case mdlWaveFormats::kTagGSM610:
        return written_;
    default:
        // IMA ADPCM's header counts whole blocks.
        return -1;
    }
}

int WaveWriter::close() {
    if (!file_)
        return failed_ ? result::kWriteFailed : result::kOk;
    errno = 0;
    const int closed = sf_close(file_);
    const int code = errno;
    file_ = nullptr;
    // A sync still running keeps its own copy of the descriptor.
    sync_.reset();
    if (closed != 0 && !failed_) {
        failed_ = true;
        failure_ = code != 0 ? QString::fromLocal8Bit(std::strerror(code))
                             : QString::fromLocal8Bit(sf_error_number(closed));
    }
    return failed_ ? result::kWriteFailed : result::kOk;
}

} // namespace zolt::wave
