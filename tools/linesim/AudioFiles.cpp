/*
 * Turns a sound file into mono 16-bit samples at the line rate, and writes such samples out as a
 * 16-bit mono wave file. readLineAudio reads the file through libsndfile and averages the channels
 * of each frame. When the file already has the line rate it keeps the 16-bit samples as they are;
 * otherwise it reads floats and resamples them with soxr in one pass. CaptureFile holds one open
 * libsndfile handle between open and close and counts the frames written to it.
 */
#include "AudioFiles.h"

#include "platform/telephony/LineAudio.h"

#include <QFile>

#include <sndfile.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace zolt::linesim {

namespace {

constexpr double kLineRate = telephony::kLineSampleRate;

// Maps a float sample, nominally in -1..1, to 16 bits with rounding and clamping: 0.5 gives 16384,
// and 1.0 gives 32768, which is clamped to 32767.
qint16 toSample(float value) {
    const float scaled = std::round(value * 32768.0f);
    return qint16(std::clamp(scaled, -32768.0f, 32767.0f));
}

} // namespace

std::optional<QVector<qint16>> readLineAudio(const QString& path, QString* error) {
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, QString::fromLocal8Bit(sf_strerror(nullptr)));
        return std::nullopt;
    }
    const int channels = std::max(1, info.channels);
    QVector<qint16> out;
    // At the line rate the 16-bit samples are read directly, and each frame's channels are
    // averaged with integer division: a stereo frame of 100 and -3 gives 97 / 2 = 48.
    if (info.samplerate == int(kLineRate)) {
        // Already line audio: the samples pass unchanged.
        std::vector<short> buffer(size_t(4096) * channels);
        sf_count_t got;
        while ((got = sf_readf_short(file, buffer.data(), 4096)) > 0) {
            for (sf_count_t i = 0; i < got; ++i) {
                int sum = 0;
                for (int c = 0; c < channels; ++c)
                    sum += buffer[size_t(i * channels + c)];
                out.append(qint16(sum / channels));
            }
        }
        sf_close(file);
        return out;
    }

    std::vector<float> mono;
    std::vector<float> buffer(size_t(4096) * channels);
    sf_count_t got;
    while ((got = sf_readf_float(file, buffer.data(), 4096)) > 0) {
        for (sf_count_t i = 0; i < got; ++i) {
            float sum = 0;
            for (int c = 0; c < channels; ++c)
                sum += buffer[size_t(i * channels + c)];
            mono.push_back(sum / float(channels));
        }
    }
    sf_close(file);
    if (info.samplerate <= 0) {
        *error = QStringLiteral("%1 has no sample rate").arg(path);
        return std::nullopt;
    }
    const double ratio = kLineRate / info.samplerate;
    // Room for the resampled length plus a margin. With a line rate of 8000, 44100 samples at
    // 44100 Hz give 8000 + 16 slots; done reports how many soxr actually filled, and only those
    // are converted.
    std::vector<float> resampled(size_t(std::ceil(double(mono.size()) * ratio)) + 16);
    size_t done = 0;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_error_t failed =
        soxr_oneshot(info.samplerate, kLineRate, 1, mono.data(), mono.size(), nullptr, resampled.data(),
                     resampled.size(), &done, &io, &quality, nullptr);
    if (failed) {
        *error = QStringLiteral("cannot resample %1: %2").arg(path, QString::fromLatin1(failed));
        return std::nullopt;
    }
    out.reserve(qsizetype(done));
    for (size_t i = 0; i < done; ++i)
        out.append(toSample(resampled[i]));
    return out;
}

CaptureFile::~CaptureFile() {
    close();
}

bool CaptureFile::open(const QString& path, QString* error) {
    // Any earlier file is closed first, so one object can record several files in turn, and the
    // sample count restarts with each.
    close();
    SF_INFO info{};
    info.samplerate = int(kLineRate);
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    file_ = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file_) {
        *error =
            QStringLiteral("cannot write %1: %2").arg(path, QString::fromLocal8Bit(sf_strerror(nullptr)));
        return false;
    }
    // libsndfile rewrites the header after every write, so the file stays readable up to its last
    // samples even if close is never reached.
    sf_command(file_, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
    samples_ = 0;
    return true;
}

void CaptureFile::write(const QVector<qint16>& samples) {
    if (!file_ || samples.isEmpty())
        return;
    // Adds the count libsndfile reports as written, which can be less than samples.size() if a
    // write falls short.
    samples_ += sf_write_short(file_, samples.constData(), samples.size());
}

void CaptureFile::close() {
    if (file_)
        sf_close(file_);
    file_ = nullptr;
}

} // namespace zolt::linesim
