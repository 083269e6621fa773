#pragma once

#include <QString>
#include <QVector>

#include <optional>

struct sf_private_tag;

namespace zolt::linesim {

// The samples of a wave file as line audio: mono, 8 kHz, 16-bit. Channels
// are mixed; another rate is resampled. nullopt with *error when the file
// cannot be read.
std::optional<QVector<qint16>> readLineAudio(const QString& path, QString* error);

// A wave file (8 kHz mono 16-bit PCM) written as the frames come, its header
// kept current, so the file is whole even when the program is stopped.
class CaptureFile {
public:
    CaptureFile() = default;
    ~CaptureFile();
    CaptureFile(const CaptureFile&) = delete;
    CaptureFile& operator=(const CaptureFile&) = delete;

    bool open(const QString& path, QString* error);
    void write(const QVector<qint16>& samples);
    void close();
    qint64 samples() const { return samples_; }

private:
    sf_private_tag* file_ = nullptr;
    qint64 samples_ = 0;
};

} // namespace zolt::linesim
