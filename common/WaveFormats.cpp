/*
 * Builds and reads fixed-size little-endian wave-format records, and holds the five shared 8 kHz
 * mono records the program records and plays with. Each record keeps its bytes in a 50-byte array
 * plus a used length, and the typed getters and setters read and write fixed header offsets in it.
 * The table is built on first use by table(). The recording and playback helpers pick a record and
 * a buffer size from it by list position or format tag.
 */
#include "common/WaveFormats.h"

#include <algorithm>

namespace zolt {

WaveFormatRecord::WaveFormatRecord() = default;

WaveFormatRecord::WaveFormatRecord(std::uint16_t wFormatTag, std::uint16_t nChannels,
                                   std::uint32_t nSamplesPerSec, std::uint32_t nAvgBytesPerSec,
                                   std::uint16_t nBlockAlign, std::uint16_t wBitsPerSample,
                                   std::uint16_t cbSize, const QByteArray& extra, int extraCarried) {
    // Clamped to 0..32 extra bytes, so a negative or oversize count cannot write past the array;
    // e.g. 40 becomes 32, giving a 50-byte record.
    extraCarried = std::clamp(extraCarried, 0, kMaxSize - kHeaderSize);
    size_ = kHeaderSize + extraCarried;
    put16(0, wFormatTag);
    put16(2, nChannels);
    put32(4, nSamplesPerSec);
    put32(8, nAvgBytesPerSec);
    put16(12, nBlockAlign);
    put16(14, wBitsPerSample);
    // Never announce more than is carried.
    put16(16, std::min<std::uint16_t>(cbSize, static_cast<std::uint16_t>(extraCarried)));
    // Extra bytes beyond extraCarried are dropped; fewer leave the rest zero, as data_ starts
    // zeroed.
    const auto n = std::min<qsizetype>(extra.size(), extraCarried);
    for (qsizetype i = 0; i < n; ++i)
        data_[kHeaderSize + i] = static_cast<std::uint8_t>(extra[i]);
}

std::optional<WaveFormatRecord> WaveFormatRecord::fromBytes(const QByteArray& bytes) {
    // This size check keeps the copy below within the 50-byte array.
    if (bytes.size() < kHeaderSize || bytes.size() > kMaxSize)
        return std::nullopt;
    WaveFormatRecord r;
    r.data_.fill(0);
    std::copy(bytes.begin(), bytes.end(), r.data_.begin());
    r.size_ = static_cast<int>(bytes.size());
    // cbSize is read from the copied header: e.g. 20 bytes announcing cbSize 4 carry only 2 extra
    // bytes, so they are rejected.
    if (r.cbSize() > r.size_ - kHeaderSize)
        return std::nullopt;
    return r;
}

QByteArray WaveFormatRecord::bytes() const {
    return QByteArray(reinterpret_cast<const char*>(data_.data()), size_);
}

QByteArray WaveFormatRecord::extraBytes() const {
    return bytes().mid(kHeaderSize);
}

std::uint16_t WaveFormatRecord::u16(int at) const {
    // Little-endian: bytes 0x40 0x01 read as 0x0140, which is 320.
    return static_cast<std::uint16_t>(data_[at] | (data_[at + 1] << 8));
}

std::uint32_t WaveFormatRecord::u32(int at) const {
    return static_cast<std::uint32_t>(data_[at]) | (static_cast<std::uint32_t>(data_[at + 1]) << 8) |
           (static_cast<std::uint32_t>(data_[at + 2]) << 16) |
           (static_cast<std::uint32_t>(data_[at + 3]) << 24);
}

void WaveFormatRecord::put16(int at, std::uint16_t v) {
    data_[at] = static_cast<std::uint8_t>(v & 0xFF);
    data_[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void WaveFormatRecord::put32(int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        data_[at + i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

namespace mdlWaveFormats {

namespace {

WaveFormatTable build() {
    const auto bytes = [](std::initializer_list<std::uint8_t> list) {
        QByteArray b;
        for (const auto v : list)
            b.append(static_cast<char>(v));
        return b;
    };
    WaveFormatTable t;
    // The trailing 10 pads PCM and µ-law to 28 bytes, with cbSize 0 and the extra bytes all zero.
    t.gwfPCM = WaveFormatRecord(kTagPCM, 1, 8000, 16000, 2, 16, 0, {}, 10);
    t.gwfMuLaw = WaveFormatRecord(kTagMuLaw, 1, 8000, 8000, 1, 8, 0, {}, 10);
    t.gwfTrueSpeech =
        WaveFormatRecord(kTagTrueSpeech, 1, 8000, 1067, 32, 1, 32,
                         bytes({0x01, 0x00, 0xF0, 0x00, 0x00, 0xF0, 0x40, 0x00, 0x00, 0x00}), 32);
    // 320 samples per block.
    t.gwfGSM610 = WaveFormatRecord(kTagGSM610, 1, 8000, 1625, 65, 0, 2, bytes({0x40, 0x01}), 10);
    // 505 samples per block.
    t.gwfIMAADPCM = WaveFormatRecord(kTagIMAADPCM, 1, 8000, 4055, 256, 4, 2, bytes({0xF9, 0x01}), 10);
    return t;
}

} // namespace

const WaveFormatTable& table() {
    // Function-local static: built once, thread-safely, on the first call.
    static const WaveFormatTable t = build();
    return t;
}

void InitWaveFormats() {
    (void)table();
}

void CopyWaveFormat(const WaveFormatRecord& source, WaveFormatRecord& destination) {
    // Plain assignment copies the whole array and the size, so a shorter source also shortens the
    // destination.
    destination = source;
}

RecordingFormat answeringRecordingFormat(long formatIndex) {
    const WaveFormatTable& t = table();
    switch (formatIndex) {
    case 1:
        return {t.gwfMuLaw, 8000};
    case 2:
        return {t.gwfGSM610, 16000};
    case 3:
        return {t.gwfTrueSpeech, 4800};
    default:
        return {t.gwfPCM, 8000};
    }
}

RecordingFormat wholeCallRecordingFormat() {
    return {table().gwfMuLaw, 8000};
}

int playToLineBufferSize() {
    return 800;
}

int playToAdminWaveBufferSize(int formatTag) {
    switch (formatTag) {
    case kTagPCM:
    case kTagMuLaw:
        return 8000;
    case kTagGSM610:
        return 1625;
    case kTagTrueSpeech:
        return 800;
    default:
        return 0;
    }
}

} // namespace mdlWaveFormats

} // namespace zolt
