#pragma once

#include "platform/speech/AudioFormatType.h"
#include "platform/speech/SpeechTypes.h"

#include <QString>
#include <QVector>

struct sf_private_tag;

namespace zolt::speech {

// A RIFF wave file written with libsndfile in one of the stream formats; takes
// mono 16-bit samples at the format's rate (stereo formats get them on both
// channels). The file is created, or replaced, by open().
class WaveFileWriter {
public:
    WaveFileWriter() = default;
    ~WaveFileWriter();
    WaveFileWriter(const WaveFileWriter&) = delete;
    WaveFileWriter& operator=(const WaveFileWriter&) = delete;

    Result open(const QString& path, const StreamFormat& format);
    Result write(const QVector<qint16>& samples);
    // Completes the header; the first error of write() or of closing is returned.
    Result close();

private:
    sf_private_tag* file_ = nullptr;
    StreamFormat format_;
    QString path_;
    Result writeError_;
};

} // namespace zolt::speech
