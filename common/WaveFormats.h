#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>
#include <optional>

namespace zolt {

// A wave-format record as the wave layer takes it: the 18-byte wave-format
// header (little-endian) followed by the codec's extra bytes. It holds up to
// 50 bytes, the size of the largest record, so any record can be copied into
// any other.
class WaveFormatRecord {
public:
    static constexpr int kHeaderSize = 18;
    static constexpr int kMaxSize = 50;

    // An all-zero record of 28 bytes.
    WaveFormatRecord();
    WaveFormatRecord(std::uint16_t wFormatTag, std::uint16_t nChannels, std::uint32_t nSamplesPerSec,
                     std::uint32_t nAvgBytesPerSec, std::uint16_t nBlockAlign, std::uint16_t wBitsPerSample,
                     std::uint16_t cbSize, const QByteArray& extra, int extraCarried);
    // nullopt for fewer than 18 bytes, more than 50, or a header that
    // announces more extra bytes than follow it.
    static std::optional<WaveFormatRecord> fromBytes(const QByteArray& bytes);

    QByteArray bytes() const;
    int size() const { return size_; }

    std::uint16_t wFormatTag() const { return u16(0); }
    std::uint16_t nChannels() const { return u16(2); }
    std::uint32_t nSamplesPerSec() const { return u32(4); }
    std::uint32_t nAvgBytesPerSec() const { return u32(8); }
    std::uint16_t nBlockAlign() const { return u16(12); }
    std::uint16_t wBitsPerSample() const { return u16(14); }
    std::uint16_t cbSize() const { return u16(16); }
    QByteArray extraBytes() const;

    bool operator==(const WaveFormatRecord& other) const { return bytes() == other.bytes(); }

private:
    std::uint16_t u16(int at) const;
    std::uint32_t u32(int at) const;
    void put16(int at, std::uint16_t v);
    void put32(int at, std::uint32_t v);

    std::array<std::uint8_t, kMaxSize> data_{};
    int size_ = 28;
};

namespace mdlWaveFormats {

// Format tags.
inline constexpr std::uint16_t kTagPCM = 1;
inline constexpr std::uint16_t kTagMuLaw = 7;
inline constexpr std::uint16_t kTagIMAADPCM = 17;
inline constexpr std::uint16_t kTagTrueSpeech = 34;
inline constexpr std::uint16_t kTagGSM610 = 49;

// The five records, all 8 kHz mono. Filled once and never changed.
struct WaveFormatTable {
    WaveFormatRecord gwfPCM;
    WaveFormatRecord gwfMuLaw;
    WaveFormatRecord gwfTrueSpeech;
    WaveFormatRecord gwfGSM610;
    WaveFormatRecord gwfIMAADPCM;
};

// Builds the table; each program calls it once at start. Safe to call again.
void InitWaveFormats();
// The table, built on first use.
const WaveFormatTable& table();

// Copies the whole source record, header and all extra bytes, over destination
// (the recording start copies its choice into the line engine's gwfRecord).
void CopyWaveFormat(const WaveFormatRecord& source, WaveFormatRecord& destination);

// What one recording writes: the record for the file and the buffer size for
// the wave layer's StartRecord.
struct RecordingFormat {
    WaveFormatRecord record;
    int bufferSize = 0;
};

// A caller's message by the list position cmbAnsweringFormatRec: 0 PCM,
// 1 µ-law, 2 GSM 6.10, 3 TrueSpeech. Any other position records PCM, the
// format every device and reader handles.
RecordingFormat answeringRecordingFormat(long formatIndex);
// Whole-call recording (record-call mode and recorded outgoing calls): µ-law.
RecordingFormat wholeCallRecordingFormat();

// Buffer sizes for playing a stored file into the line.
int playToLineBufferSize();
// The voice mailbox's playback of a stored message, by the file's format tag;
// 0 for tags without a size of their own.
int playToAdminWaveBufferSize(int formatTag);

} // namespace mdlWaveFormats

} // namespace zolt
