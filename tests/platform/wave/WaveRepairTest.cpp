#include "platform/wave/WaveRepair.h"
#include "platform/wave/WaveFileInfo.h"
#include "platform/wave/WaveResult.h"
#include "platform/wave/WaveWriter.h"
#include "tests/platform/wave/WaveTestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>
#include <sndfile.h>

using namespace zolt;
using namespace zolt::wave;
using namespace zolt::wave::fixtures;

namespace {

struct CutCase {
    const char* name;
    const WaveFormatRecord& (*format)();
    int subtype;
    // Sample frames and bytes of one block; whole blocks survive a cut.
    int framesPerBlock;
    int blockBytes;
};

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class CutOffRecording : public testing::TestWithParam<CutCase> {};

// A recording whose writer died: what was on disk at that moment, with the
// last block torn, is made whole and reads back with all its whole blocks.
TEST_P(CutOffRecording, IsRepairedToItsWholeBlocks) {
    const CutCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cut.wav"));
    std::unique_ptr<WaveWriter> writer;
    ASSERT_EQ(WaveWriter::create(path, c.format(), writer), result::kOk);
    // 2.6 seconds: the header was last brought up to date at 2 seconds.
    const auto tone = sine(8000, 2.6, 440, 0.3);
    ASSERT_TRUE(writer->write(tone.data(), tone.size()));
    QByteArray cut = readAll(path);
    writer.reset();
    // A block all but written when the process died.
    cut += QByteArray(c.blockBytes - 1, '\x55');
    const QString crashed = dir.filePath(QStringLiteral("crashed.wav"));
    writeAll(crashed, cut);

    ASSERT_EQ(repairWaveFile(crashed), result::kOk);
    const QByteArray repaired = readAll(crashed);
    EXPECT_EQ(qFromLittleEndian<quint32>(repaired.constData() + 4), quint32(repaired.size() - 8));

    // Everything the encoder had handed to the file, in whole blocks.
    WaveFileInfo info;
    ASSERT_EQ(readWaveFileInfo(crashed, info), result::kOk);
    EXPECT_GE(qint64(info.Frames), qint64(tone.size()) - 2 * c.framesPerBlock);
    EXPECT_LE(info.Frames, tone.size());
    EXPECT_EQ(info.Frames % c.framesPerBlock, 0u);
    EXPECT_EQ(info.Length, 2u);
    const ReadBack back = readWave(crashed);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.format, SF_FORMAT_WAV | c.subtype);
    EXPECT_GE(back.samples.size(), info.Frames);

    // A repaired file is repaired again without change.
    ASSERT_EQ(repairWaveFile(crashed), result::kOk);
    EXPECT_EQ(readAll(crashed), repaired);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, CutOffRecording,
    testing::Values(
        CutCase{"pcm", []() -> const WaveFormatRecord& { return mdlWaveFormats::table().gwfPCM; },
                SF_FORMAT_PCM_16, 1, 2},
        CutCase{"mulaw", []() -> const WaveFormatRecord& { return mdlWaveFormats::table().gwfMuLaw; },
                SF_FORMAT_ULAW, 1, 1},
        CutCase{"gsm", []() -> const WaveFormatRecord& { return mdlWaveFormats::table().gwfGSM610; },
                SF_FORMAT_GSM610, 320, 65},
        CutCase{"ima_adpcm", []() -> const WaveFormatRecord& { return mdlWaveFormats::table().gwfIMAADPCM; },
                SF_FORMAT_IMA_ADPCM, 505, 256}),
    [](const testing::TestParamInfo<CutCase>& testCase) { return std::string(testCase.param.name); });

TEST(WaveRepair, FilesWithoutAHeaderToRepairAreRefusedUntouched) {
    QTemporaryDir dir;
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"torn riff", QByteArray("RIFF\x10\0\0", 7)},
        {"no format", QByteArray("RIFF\x10\0\0\0WAVEdata\0\0\0\0", 20)},
        {"text", QByteArray("not a wave file at all\n")},
        {"format chunk past the end", QByteArray("RIFF\x40\0\0\0WAVEfmt \x40\0\0\0\x01\0", 22)},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        writeAll(path, c.bytes);
        EXPECT_EQ(repairWaveFile(path), result::kBadFile) << c.name;
        EXPECT_EQ(readAll(path), c.bytes) << c.name;
    }
    EXPECT_EQ(repairWaveFile(dir.filePath(QStringLiteral("missing.wav"))), result::kFileNotFound);
}

} // namespace
