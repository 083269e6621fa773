#pragma once

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <memory>
#include <vector>

struct sf_private_tag;

namespace zolt::wave {

class Resampler;

// Reads a sound file (libsndfile) and hands it out as interleaved float
// frames at the rate and channel count the output wants.
class AudioDecoder {
public:
    // outRate and outChannels of 0 keep the file's own.
    // A result code of WaveResult.h: kFileNotFound, kBadFile,
    // kUnsupportedFormat (a wave file without a decoder here),
    // kRateOutOfRange, kResampleFailed.
    static int open(const QString& path, int outRate, int outChannels,
                    std::unique_ptr<AudioDecoder>& decoder);
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    // Changes the output before the first read (an outRate or outChannels of
    // 0 at open keeps the file's own); false when no converter fits.
    bool setOutput(int outRate, int outChannels);
    int sourceChannels() const { return sourceChannels_; }

    // Appends up to frames output frames to out; fewer only at the end.
    std::size_t read(std::vector<float>& out, std::size_t frames);
    bool atEnd() const { return sourceDone_ && pendingFrames() == 0; }
    // kOk, or kReadFailed when the file broke off with an error.
    int error() const { return error_; }

    // Starts again at a frame of the file.
    bool seek(qint64 sourceFrame);

    qint64 sourceFrames() const { return sourceFrames_; }
    int sourceRate() const { return sourceRate_; }
    int outRate() const { return outRate_; }
    int outChannels() const { return outChannels_; }
    qint64 toSourceFrames(qint64 outFrames) const;

private:
    AudioDecoder() = default;
    std::size_t pendingFrames() const;
    void decodeMore();

    sf_private_tag* file_ = nullptr;
    std::unique_ptr<Resampler> resampler_;
    std::vector<float> pending_;
    std::size_t pendingAt_ = 0;
    qint64 sourceFrames_ = 0;
    int sourceRate_ = 0;
    int sourceChannels_ = 0;
    int outRate_ = 0;
    int outChannels_ = 0;
    bool sourceDone_ = false;
    int error_ = 0;
};

} // namespace zolt::wave
