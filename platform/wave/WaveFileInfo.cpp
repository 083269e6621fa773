/*
 * Reads a RIFF/WAVE header without decoding any audio. It checks the 12-byte preamble, then walks
 * chunks until both "fmt " and "data" have been seen, taking the format fields and any fact count
 * along the way. From the data bytes actually present it works out the frame count and the length
 * in whole seconds. SecondsToText formats seconds as h:mm:ss.
 */
#include "platform/wave/WaveFileInfo.h"

#include "platform/wave/WaveResult.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace zolt::wave {

namespace {

std::uint16_t le16(const QByteArray& b, qsizetype at) {
    // Assembles the bytes little-endian whatever the host order; the bytes at at and at+1 (at+3
    // for le32) must exist in b.
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) |
                                      (static_cast<std::uint8_t>(b[at + 1]) << 8));
}

std::uint32_t le32(const QByteArray& b, qsizetype at) {
    return static_cast<std::uint32_t>(le16(b, at)) | (static_cast<std::uint32_t>(le16(b, at + 2)) << 16);
}

} // namespace

int readWaveFileInfo(const QString& path, WaveFileInfo& info) {
    // Reset first, so every failure leaves info at its defaults.
    info = {};
    const QFileInfo fi(path);
    if (path.isEmpty() || !fi.exists())
        return result::kFileNotFound;
    QFile file(path);
    if (!fi.isFile() || !file.open(QIODevice::ReadOnly))
        return result::kBadFile;

    const QByteArray riff = file.read(12);
    if (riff.size() < 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE")
        return result::kBadFile;

    WaveFileInfo found;
    bool haveFormat = false;
    bool haveData = false;
    bool haveFact = false;
    std::uint32_t factFrames = 0;
    std::uint32_t dataClaimed = 0;
    std::uint32_t dataPresent = 0;
    const qint64 fileSize = file.size();

    while (!haveData || !haveFormat) {
        const QByteArray head = file.read(8);
        if (head.size() < 8)
            break;
        const QByteArray id = head.left(4);
        // bodyAt marks the chunk's payload. The seek after each chunk starts from it, so a fmt
        // chunk longer than the 16 bytes read is still skipped whole.
        const std::uint32_t size = le32(head, 4);
        const qint64 bodyAt = file.pos();
        if (id == "fmt ") {
            // A fmt chunk shorter than 16 bytes makes the file bad; bytes beyond the first 16 are
            // ignored.
            if (size < 16)
                return result::kBadFile;
            const QByteArray fmt = file.read(16);
            if (fmt.size() < 16)
                return result::kBadFile;
            found.FormatTag = le16(fmt, 0);
            found.Channels = le16(fmt, 2);
            found.SamplesPerSec = le32(fmt, 4);
            found.AvgBytesPerSec = le32(fmt, 8);
            found.BlockAlign = le16(fmt, 12);
            found.BitsPerSample = le16(fmt, 14);
            haveFormat = true;
        } else if (id == "fact" && size >= 4) {
            const QByteArray fact = file.read(4);
            if (fact.size() == 4) {
                factFrames = le32(fact, 0);
                haveFact = true;
            }
        } else if (id == "data") {
            dataClaimed = size;
            // Example: data claiming 100000 bytes with only 60000 left after its header gives
            // dataPresent 60000.
            dataPresent = static_cast<std::uint32_t>(std::clamp<qint64>(fileSize - bodyAt, 0, size));
            haveData = true;
        }
        // Chunks are padded to an even size.
        if (!file.seek(bodyAt + size + (size & 1)))
            break;
    }

    // Zero channels or a zero rate are refused, which also keeps the division by SamplesPerSec
    // below defined.
    if (!haveFormat || !haveData || found.Channels == 0 || found.SamplesPerSec == 0)
        return result::kBadFile;

    // Fact case example: 16000 counted frames with 4000 of 8000 claimed bytes present give 8000
    // frames.
    double frames = 0;
    if (found.FormatTag == 1 && found.BlockAlign > 0) {
        // Integer division drops a partial last block: 60001 bytes at BlockAlign 2 give 30000
        // frames.
        frames = static_cast<double>(dataPresent / found.BlockAlign);
    } else if (haveFact && dataClaimed > 0) {
        // A torn file holds only part of what the fact chunk counts.
        frames = static_cast<double>(factFrames) * dataPresent / dataClaimed;
    } else if (found.AvgBytesPerSec > 0) {
        // Example: 16000 bytes at 8000 Hz with 4000 bytes per second give 32000 frames.
        frames = static_cast<double>(dataPresent) * found.SamplesPerSec / found.AvgBytesPerSec;
    }
    found.Frames = static_cast<std::uint32_t>(frames);
    // Truncated to whole seconds: 15999 frames at 8000 Hz give 1.
    found.Length = found.Frames / found.SamplesPerSec;
    info = found;
    return result::kOk;
}

QString SecondsToText(long long seconds) {
    // Negative values count as 0. Hours are neither padded nor wrapped: 3725 gives "1:02:05".
    seconds = std::max<long long>(seconds, 0);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace zolt::wave
