/*
 * Decodes a sound file through libsndfile and converts it to the requested rate and channel count.
 * open checks the file and builds the Resampler; read then pulls 1024-frame chunks through
 * decodeMore, which remaps channels, resamples into pending_ and flushes the resampler at the end,
 * while pendingAt_ marks how much of pending_ was already handed out. seek and setOutput both
 * discard what is pending.
 */
#include "platform/wave/AudioDecoder.h"

#include "platform/wave/Resampler.h"
#include "platform/wave/SampleConvert.h"
#include "platform/wave/WaveFileInfo.h"
#include "platform/wave/WaveResult.h"

#include <QFile>
#include <QFileInfo>

#include <sndfile.h>

#include <algorithm>

namespace zolt::wave {

namespace {
constexpr sf_count_t kChunkFrames = 1024;
}

int AudioDecoder::open(const QString& path, int outRate, int outChannels,
                       std::unique_ptr<AudioDecoder>& decoder) {
    decoder.reset();
    const QFileInfo fi(path);
    if (path.isEmpty() || !fi.exists())
        return result::kFileNotFound;
    if (!fi.isFile())
        return result::kBadFile;

    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file) {
        // A wave header we can read whose codec libsndfile lacks (TrueSpeech).
        WaveFileInfo header;
        return readWaveFileInfo(path, header) == result::kOk ? result::kUnsupportedFormat : result::kBadFile;
    }
    if (info.channels < 1 || info.samplerate < 1) {
        sf_close(file);
        return result::kBadFile;
    }
    if (info.samplerate < kLowestRate || info.samplerate > kHighestRate) {
        sf_close(file);
        return result::kRateOutOfRange;
    }
    // Zero or a negative value keeps the file's own rate or channel count.
    if (outRate <= 0)
        outRate = info.samplerate;
    if (outChannels <= 0)
        outChannels = info.channels;
    auto resampler = Resampler::create(info.samplerate, outRate, outChannels);
    if (!resampler) {
        sf_close(file);
        return result::kResampleFailed;
    }
    std::unique_ptr<AudioDecoder> d(new AudioDecoder);
    d->file_ = file;
    d->resampler_ = std::move(resampler);
    d->sourceFrames_ = info.frames;
    d->sourceRate_ = info.samplerate;
    d->sourceChannels_ = info.channels;
    d->outRate_ = outRate;
    d->outChannels_ = outChannels;
    decoder = std::move(d);
    return result::kOk;
}

AudioDecoder::~AudioDecoder() {
    if (file_)
        sf_close(file_);
}

bool AudioDecoder::setOutput(int outRate, int outChannels) {
    auto resampler = Resampler::create(sourceRate_, outRate, outChannels);
    if (!resampler)
        return false;
    resampler_ = std::move(resampler);
    outRate_ = outRate;
    outChannels_ = outChannels;
    pending_.clear();
    pendingAt_ = 0;
    return true;
}

std::size_t AudioDecoder::pendingFrames() const {
    return (pending_.size() - pendingAt_) / static_cast<std::size_t>(outChannels_);
}

void AudioDecoder::decodeMore() {
    std::vector<float> chunk(static_cast<std::size_t>(kChunkFrames * sourceChannels_));
    const sf_count_t got = sf_readf_float(file_, chunk.data(), kChunkFrames);
    if (got > 0) {
        // Channels are remapped before resampling, so the resampler already works at the output
        // channel count it was created for.
        const auto mapped =
            remapChannels(chunk.data(), static_cast<std::size_t>(got), sourceChannels_, outChannels_);
        if (!resampler_->process(mapped.data(), static_cast<std::size_t>(got), pending_))
            error_ = result::kResampleFailed;
    }
    // A short read ends the source as an error does: the resampler's remaining output is flushed
    // into pending_, and decodeMore is not called again until seek.
    if (got < kChunkFrames || error_ != result::kOk) {
        // A resampling error is kept over a read error.
        if (sf_error(file_) != SF_ERR_NO_ERROR && error_ == result::kOk)
            error_ = result::kReadFailed;
        resampler_->flush(pending_);
        sourceDone_ = true;
    }
}

std::size_t AudioDecoder::read(std::vector<float>& out, std::size_t frames) {
    // May read several chunks; stops early only at the end of the file.
    while (pendingFrames() < frames && !sourceDone_)
        decodeMore();
    const std::size_t n = std::min(frames, pendingFrames());
    const auto ch = static_cast<std::size_t>(outChannels_);
    const auto from = pending_.begin() + static_cast<std::ptrdiff_t>(pendingAt_);
    out.insert(out.end(), from, from + static_cast<std::ptrdiff_t>(n * ch));
    pendingAt_ += n * ch;
    // Drop what was handed out once it piles up.
    if (pendingAt_ > 65536) {
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(pendingAt_));
        pendingAt_ = 0;
    }
    return n;
}

bool AudioDecoder::seek(qint64 sourceFrame) {
    // Clamped to the file's length, and the resampler is reset so no output of the old position
    // comes after the seek.
    sourceFrame = std::clamp<qint64>(sourceFrame, 0, sourceFrames_);
    pending_.clear();
    pendingAt_ = 0;
    resampler_->reset();
    sourceDone_ = false;
    return sf_seek(file_, sourceFrame, SEEK_SET) >= 0;
}

qint64 AudioDecoder::toSourceFrames(qint64 outFrames) const {
    // Example: 8000 output frames at outRate 8000 from a 44100 Hz file give 44100 source frames;
    // fractions are cut off.
    return static_cast<qint64>(static_cast<double>(outFrames) * sourceRate_ / outRate_);
}

} // namespace zolt::wave
