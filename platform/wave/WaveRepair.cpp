#include "platform/wave/WaveRepair.h"

#include "platform/wave/WaveResult.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <optional>

namespace zolt::wave {

namespace {

// The largest part of a format chunk read: the common fields, cbSize and
// the samples per block of the block-coded formats.
constexpr qint64 kFormatBytes = 20;

struct Layout {
    QByteArray format;            // the start of the fmt chunk's body
    std::optional<qint64> factAt; // offset of the fact chunk's frame count
    qint64 dataAt = 0;            // offset of the data chunk's body
    quint32 claimedData = 0;      // what the data chunk's size field says
};

std::optional<Layout> readLayout(QFile& file) {
    const QByteArray riff = file.read(12);
    if (riff.size() < 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE")
        return std::nullopt;
    Layout layout;
    for (;;) {
        const QByteArray head = file.read(8);
        if (head.size() < 8)
            return std::nullopt;
        const qint64 body = file.pos();
        const quint32 size = qFromLittleEndian<quint32>(head.constData() + 4);
        const QByteArray id = head.left(4);
        // The data chunk comes last while a file is written; its size field
        // is what a crash leaves wrong.
        if (id == "data") {
            if (layout.format.size() < 16)
                return std::nullopt;
            layout.dataAt = body;
            layout.claimedData = size;
            return layout;
        }
        if (id == "fmt ")
            layout.format = file.read(std::min<qint64>(size, kFormatBytes));
        else if (id == "fact" && size >= 4)
            layout.factAt = body;
        const qint64 next = body + size + (size & 1);
        if (next > file.size() || !file.seek(next))
            return std::nullopt;
    }
}

bool writeU32(QFile& file, qint64 at, quint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    return file.seek(at) && file.write(bytes, 4) == 4;
}

} // namespace

int repairWaveFile(const QString& path) {
    if (path.isEmpty() || !QFileInfo::exists(path))
        return result::kFileNotFound;
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadWrite))
        return result::kBadFile;
    const auto layout = readLayout(file);
    if (!layout)
        return result::kBadFile;

    const char* fmt = layout->format.constData();
    const quint16 blockAlign = std::max<quint16>(qFromLittleEndian<quint16>(fmt + 12), 1);
    const quint32 bytesPerSecond = qFromLittleEndian<quint32>(fmt + 8);
    const quint32 rate = qFromLittleEndian<quint32>(fmt + 4);
    const quint16 tag = qFromLittleEndian<quint16>(fmt);

    // Whole blocks only: a block the crash tore cannot be decoded. The pad
    // byte after an odd-sized data chunk is no data.
    qint64 present = std::max<qint64>(file.size() - layout->dataAt, 0);
    if (present % 2 == 0 && present > 0 && layout->claimedData == quint32(present - 1))
        present -= 1;
    const qint64 dataBytes = std::min<qint64>(present - present % blockAlign, 0xFFFFFFF0LL);
    const qint64 blocks = dataBytes / blockAlign;
    qint64 frames = 0;
    if (tag == 1 || tag == 3 || tag == 6 || tag == 7)
        frames = blocks; // one frame per block
    else if (layout->format.size() >= 20 && qFromLittleEndian<quint16>(fmt + 18) > 0)
        frames = blocks * qFromLittleEndian<quint16>(fmt + 18); // samples per block and channel
    else if (bytesPerSecond > 0)
        frames = dataBytes * rate / bytesPerSecond;

    const qint64 end = layout->dataAt + dataBytes + (dataBytes & 1);
    if (!file.resize(layout->dataAt + dataBytes) || !file.resize(end))
        return result::kWriteFailed;
    bool ok = writeU32(file, 4, quint32(end - 8)) && writeU32(file, layout->dataAt - 4, quint32(dataBytes));
    if (layout->factAt)
        ok = ok && writeU32(file, *layout->factAt, quint32(frames));
    return ok && file.flush() ? result::kOk : result::kWriteFailed;
}

} // namespace zolt::wave
