#pragma once

#include "common/WaveFormats.h"

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <memory>

struct sf_private_tag;

namespace zolt::wave {

class GrowingFileSync;

// Writes 8 kHz mono 16-bit samples into a wave file in the format a
// wave-format record names (libsndfile): tag 1 PCM 16-bit, 7 µ-law,
// 17 IMA ADPCM, 49 GSM 6.10. TrueSpeech (34) has no encoder here and is
// written as 16-bit PCM. The header is brought up to date every second of
// audio, so a file cut off by a crash still reads, and the file is put on
// disk every two seconds of audio (off the writer's thread), so a power cut
// loses only its last moments. An empty file at the path
// keeps the blocks set aside for it past its end (the room of a message
// held for it): the recording writes into them.
class WaveWriter {
public:
    static constexpr int kSampleRate = 8000;
    // How much audio a power cut may take from a recording, at most, beside
    // the time its last sync takes.
    static constexpr int kSyncEverySamples = 2 * kSampleRate;

    // A result code of WaveResult.h: kOk, kRecordedAsPcm (TrueSpeech asked),
    // kBadFormat, kWriteFailed. A file that could not be begun is not left
    // behind; cause, when given, says why it failed.
    static int create(const QString& path, const WaveFormatRecord& format,
                      std::unique_ptr<WaveWriter>& writer, QString* cause = nullptr);
    ~WaveWriter();
    WaveWriter(const WaveWriter&) = delete;
    WaveWriter& operator=(const WaveWriter&) = delete;

    bool write(const qint16* samples, std::size_t count);
    // Finishes the header and closes the file; kOk or kWriteFailed. Safe to call twice.
    int close();

    std::uint16_t formatTag() const { return tag_; }
    // Why the first write or the close failed (a full disk, say); empty before.
    const QString& failure() const { return failure_; }
    qint64 samplesWritten() const { return written_; }
    // The sample frames the closed file's header counts, -1 when the writer
    // cannot tell without reading it back (a codec that fills its last block).
    qint64 framesInFile() const;

private:
    WaveWriter(sf_private_tag* file, std::uint16_t tag, std::unique_ptr<GrowingFileSync> sync);

    sf_private_tag* file_;
    std::uint16_t tag_;
    std::unique_ptr<GrowingFileSync> sync_;
    qint64 written_ = 0;
    qint64 sinceHeader_ = 0;
    qint64 sinceSync_ = 0;
    bool failed_ = false;
    QString failure_;
};

} // namespace zolt::wave
