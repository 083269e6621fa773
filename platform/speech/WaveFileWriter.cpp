/*
 * Writes mono 16-bit samples into a wave file through libsndfile. open() creates the file and
 * resets the stored error, write() appends samples and copies each onto every channel, and close()
 * completes the header. The first write failure is kept in writeError_, and every later write()
 * and close() returns it.
 */
#include "platform/speech/WaveFileWriter.h"

#include <QFile>

#include <sndfile.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace zolt::speech {

namespace {

// Picks the libsndfile data encoding: mu-law and A-law map to their own subtypes, PCM with 8 bits
// to unsigned 8-bit, and any other width to 16-bit.
int subtype(const StreamFormat& format) {
    switch (format.encoding) {
    case SampleEncoding::MuLaw:
        return SF_FORMAT_ULAW;
    case SampleEncoding::ALaw:
        return SF_FORMAT_ALAW;
    case SampleEncoding::Pcm:
        break;
    }
    return format.bitsPerSample == 8 ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_16;
}

} // namespace

WaveFileWriter::~WaveFileWriter() {
    if (file_ != nullptr) {
        sf_close(file_);
    }
}

// Any file still open is closed first, so one writer can produce several files in turn; on failure
// file_ stays null and write() reports the file as not open.
Result WaveFileWriter::open(const QString& path, const StreamFormat& format) {
    if (file_ != nullptr) {
        sf_close(file_);
        file_ = nullptr;
    }
    format_ = format;
    path_ = path;
    writeError_ = {};
    if (path.isEmpty()) {
        return Result::failure(ErrorCode::FileOpen, QStringLiteral("No wave file name was given"));
    }
    SF_INFO info{};
    info.samplerate = format.sampleRate;
    info.channels = format.channels;
    info.format = SF_FORMAT_WAV | subtype(format);
    // Owner-only, also when it replaces a file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return Result::failure(ErrorCode::FileOpen,
                               QStringLiteral("Cannot create the wave file %1: %2")
                                   .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    ::fchmod(fd, 0600);
    // On failure the library has closed the descriptor itself.
    file_ = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
    if (file_ == nullptr) {
        return Result::failure(ErrorCode::FileOpen, QStringLiteral("Cannot create the wave file %1: %2")
                                                        .arg(path, QString::fromUtf8(sf_strerror(nullptr))));
    }
    return Result::success();
}

Result WaveFileWriter::write(const QVector<qint16>& samples) {
    if (file_ == nullptr) {
        return Result::failure(ErrorCode::FileWrite, QStringLiteral("The wave file is not open"));
    }
    // Once a write has failed nothing more is written; an empty batch writes nothing and returns
    // the stored result, which is success when no error happened.
    if (!writeError_.ok() || samples.isEmpty()) {
        return writeError_;
    }
    QVector<qint16> frames;
    const QVector<qint16>* data = &samples;
    // Stereo example: samples {5, -3} become frames {5, 5, -3, -3}, so count below is 4 / 2 = 2
    // frames, the same as the number of samples.
    if (format_.channels > 1) {
        frames.reserve(samples.size() * format_.channels);
        for (const qint16 s : samples) {
            for (int c = 0; c < format_.channels; ++c) {
                frames.append(s);
            }
        }
        data = &frames;
    }
    const sf_count_t count = data->size() / format_.channels;
    if (sf_writef_short(file_, data->constData(), count) != count) {
        writeError_ =
            Result::failure(ErrorCode::FileWrite, QStringLiteral("Cannot write the wave file %1: %2")
                                                      .arg(path_, QString::fromUtf8(sf_strerror(file_))));
    }
    return writeError_;
}

Result WaveFileWriter::close() {
    if (file_ == nullptr) {
        return writeError_;
    }
    // An error from closing is recorded only when no write failed before, so the first error wins;
    // a second close() finds file_ null and returns the same result.
    const int error = sf_close(file_);
    file_ = nullptr;
    if (writeError_.ok() && error != 0) {
        writeError_ =
            Result::failure(ErrorCode::FileWrite, QStringLiteral("Cannot complete the wave file %1: %2")
                                                      .arg(path_, QString::fromUtf8(sf_error_number(error))));
    }
    return writeError_;
}

} // namespace zolt::speech
