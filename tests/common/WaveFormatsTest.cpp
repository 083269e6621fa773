/*
 * Checks the wave format table that InitWaveFormats fills. It covers each record's exact bytes and
 * header fields, copying one record over another, and parsing records back from bytes. It also
 * covers the record and buffer size chosen for recording and playback. Only the first test calls
 * InitWaveFormats before reading table(); the later tests read table() directly.
 */
#include "common/WaveFormats.h"

#include <gtest/gtest.h>

using namespace zolt;
using namespace zolt::mdlWaveFormats;

namespace {

// Turns hex text into the expected bytes. QByteArray::fromHex skips the spaces, which only group
// the fields for reading.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text));
}

TEST(WaveFormats, EveryRecordByteForByte) {
    InitWaveFormats();
    const WaveFormatTable& t = table();
    struct Case {
        const char* name;
        const WaveFormatRecord& record;
        QByteArray bytes;
    } cases[] = {
        {"PCM", t.gwfPCM, hex("0100 0100 401F0000 803E0000 0200 1000 0000") + QByteArray(10, '\0')},
        {"MuLaw", t.gwfMuLaw, hex("0700 0100 401F0000 401F0000 0100 0800 0000") + QByteArray(10, '\0')},
        {"TrueSpeech", t.gwfTrueSpeech,
         hex("2200 0100 401F0000 2B040000 2000 0100 2000 0100F00000F040000000") + QByteArray(22, '\0')},
        {"GSM610", t.gwfGSM610, hex("3100 0100 401F0000 59060000 4100 0000 0200 4001") + QByteArray(8, '\0')},
        {"IMAADPCM", t.gwfIMAADPCM,
         hex("1100 0100 401F0000 D70F0000 0001 0400 0200 F901") + QByteArray(8, '\0')},
    };
    for (const auto& c : cases) {
        // Compares hex dumps with separators rather than raw arrays, so a failure prints the bytes
        // readably, labelled with the case name.
        EXPECT_EQ(c.record.bytes().toHex(' '), c.bytes.toHex(' ')) << c.name;
        EXPECT_EQ(c.record.size(), c.bytes.size()) << c.name;
        // Every record is 8 kHz mono and carries what its header announces.
        EXPECT_EQ(c.record.nChannels(), 1) << c.name;
        EXPECT_EQ(c.record.nSamplesPerSec(), 8000u) << c.name;
        // A record's cbSize may not exceed the extra bytes it actually holds, so no record
        // announces more than it stores.
        EXPECT_LE(c.record.cbSize(), c.record.extraBytes().size()) << c.name;
    }
    EXPECT_EQ(t.gwfPCM.size(), 28);
    EXPECT_EQ(t.gwfTrueSpeech.size(), 50);
    EXPECT_EQ(t.gwfTrueSpeech.cbSize(), 32);
    EXPECT_EQ(t.gwfGSM610.wFormatTag(), kTagGSM610);
    EXPECT_EQ(t.gwfIMAADPCM.nBlockAlign(), 256);
    // The PCM record's average byte rate equals its block align times its sample rate.
    EXPECT_EQ(t.gwfPCM.nAvgBytesPerSec(), t.gwfPCM.nBlockAlign() * t.gwfPCM.nSamplesPerSec());
}

TEST(WaveFormats, CopyCarriesTheWholeRecord) {
    const WaveFormatTable& t = table();
    WaveFormatRecord gwfRecord;
    // gwfRecord starts default-constructed, and the first copy makes it equal to the 50-byte
    // TrueSpeech record.
    CopyWaveFormat(t.gwfTrueSpeech, gwfRecord);
    EXPECT_EQ(gwfRecord.bytes(), t.gwfTrueSpeech.bytes());
    // A smaller record over a larger one leaves nothing of the larger behind.
    CopyWaveFormat(t.gwfPCM, gwfRecord);
    EXPECT_EQ(gwfRecord.bytes(), t.gwfPCM.bytes());
    // 28 is the PCM size asserted in the first test, so nothing of the 50-byte record survives the
    // second copy.
    EXPECT_EQ(gwfRecord.size(), 28);
}

TEST(WaveFormats, RecordsFromBytes) {
    const WaveFormatTable& t = table();
    const auto gsm = WaveFormatRecord::fromBytes(t.gwfGSM610.bytes());
    ASSERT_TRUE(gsm.has_value());
    EXPECT_EQ(*gsm, t.gwfGSM610);

    // A bare 18-byte header without extra bytes is a whole record.
    const auto bare = WaveFormatRecord::fromBytes(t.gwfPCM.bytes().left(18));
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(bare->wFormatTag(), kTagPCM);

    // One byte short of the 18-byte header is rejected, and so are 51 zero bytes. An empty
    // optional converts to false here.
    EXPECT_FALSE(WaveFormatRecord::fromBytes(t.gwfPCM.bytes().left(17)));
    EXPECT_FALSE(WaveFormatRecord::fromBytes(QByteArray(51, '\0')));
    // The TrueSpeech header announces 32 extra bytes: cut short, it would lie.
    EXPECT_FALSE(WaveFormatRecord::fromBytes(t.gwfTrueSpeech.bytes().left(28)));
}

TEST(WaveFormats, RecordingFormatByChoice) {
    struct Case {
        const char* name;
        long index;
        std::uint16_t tag;
        int bufferSize;
    } cases[] = {
        {"PCM", 0, kTagPCM, 8000},        {"MuLaw", 1, kTagMuLaw, 8000},
        {"GSM", 2, kTagGSM610, 16000},    {"TrueSpeech", 3, kTagTrueSpeech, 4800},
        {"Negative", -1, kTagPCM, 8000},  {"Beyond the list", 4, kTagPCM, 8000},
        {"Large", 100000, kTagPCM, 8000},
    };
    for (const auto& c : cases) {
        // Any index outside 0 to 3, whether negative, just past the list or far beyond it, falls
        // back to PCM with PCM's buffer size.
        const RecordingFormat f = answeringRecordingFormat(c.index);
        EXPECT_EQ(f.record.wFormatTag(), c.tag) << c.name;
        EXPECT_EQ(f.bufferSize, c.bufferSize) << c.name;
    }
    const RecordingFormat whole = wholeCallRecordingFormat();
    // Whole-call recording uses the mu-law record, compared by value with the table entry.
    EXPECT_EQ(whole.record, table().gwfMuLaw);
    EXPECT_EQ(whole.bufferSize, 8000);
}

TEST(WaveFormats, PlaybackBufferSizes) {
    EXPECT_EQ(playToLineBufferSize(), 800);
    struct Case {
        const char* name;
        int tag;
        int bufferSize;
    } cases[] = {
        {"PCM", kTagPCM, 8000},         {"MuLaw", kTagMuLaw, 8000},
        {"GSM", kTagGSM610, 1625},      {"TrueSpeech", kTagTrueSpeech, 800},
        {"IMA ADPCM", kTagIMAADPCM, 0}, {"Unknown", 85, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(playToAdminWaveBufferSize(c.tag), c.bufferSize) << c.name;
}

} // namespace
