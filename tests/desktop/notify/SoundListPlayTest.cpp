// The sound lists' Play and Stop on a real sound device: a private
// PulseAudio server with a null sink. Qt reads the device list once per
// process, so the server starts before any test of the binary runs, and
// only when this suite is among the tests that run.

#include "desktop/foundation/controlpack/TrellisToolBar.h"
#include "desktop/notify/frmEvents.h"
#include "platform/wave/Wave.h"
#include "tests/desktop/notify/NotifyFixture.h"
#include "tests/desktop/support/Controls.h"
#include "tests/support/Programs.h"
#include "tests/support/SoundServer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDataStream>
#include <QPushButton>
#include <QSignalSpy>

#include <chrono>
#include <cmath>

namespace zolt::desktop::test {
namespace {

using namespace std::chrono_literals;

const char* const kSuite = "SoundListPlay";

std::unique_ptr<zolt::test::SoundServer>& soundServer() {
    static std::unique_ptr<zolt::test::SoundServer> server;
    return server;
}

class SoundServerEnvironment : public testing::Environment {
public:
    void SetUp() override {
        testing::UnitTest& unit = *testing::UnitTest::GetInstance();
        for (int i = 0; i < unit.total_test_suite_count(); ++i) {
            const testing::TestSuite* suite = unit.GetTestSuite(i);
            if (QByteArray(suite->name()) == kSuite && suite->should_run())
                soundServer() =
                    zolt::test::SoundServer::startForTests({{QStringLiteral("zolt_out"), QString()}});
        }
    }
    void TearDown() override { soundServer().reset(); }
};

[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new SoundServerEnvironment);

// A mono 16-bit PCM wave file of a 440 Hz tone.
QByteArray toneWave(double seconds, int rate = 8000) {
    QByteArray samples;
    QDataStream out(&samples, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    const int count = int(seconds * rate);
    for (int i = 0; i < count; ++i)
        out << qint16(8000 * std::sin(2 * M_PI * 440 * i / rate));
    QByteArray file;
    QDataStream header(&file, QIODevice::WriteOnly);
    header.setByteOrder(QDataStream::LittleEndian);
    header.writeRawData("RIFF", 4);
    header << quint32(36 + samples.size());
    header.writeRawData("WAVEfmt ", 8);
    header << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2)
           << quint16(16);
    header.writeRawData("data", 4);
    header << quint32(samples.size());
    return file + samples;
}

class SoundListPlay : public NotifyFixture {
protected:
    void SetUp() override {
        if (!soundServer())
            GTEST_SKIP() << "no private sound server (pulseaudio or parec missing)";
        NotifyFixture::SetUp();
        write(QStringLiteral("Sound/Tone.wav"), toneWave(6.0));
        write(QStringLiteral("Sound/Beep.wav"), toneWave(0.5));
    }
};

TEST_F(SoundListPlay, PlayDoesNotRestartAPlayingSoundAndStopEndsIt) {
    frmEvents dialog;
    ASSERT_TRUE(zolt::test::waitUntil([&] { return dialog.Wave1()->DeviceCount() > 0; }, 10s));
    control<QCheckBox>(dialog, "chkPlayIn_IC")->setChecked(true);
    control<QComboBox>(dialog, "CmbPlayWhen_IC")->setCurrentText(QStringLiteral("Tone.wav"));
    QSignalSpy ended(dialog.Wave1(), &wave::Wave::PlayEnded);
    dialog.tlbrCmbPlayerINC_ButtonClick(frmEvents::kPlay);
    ASSERT_TRUE(dialog.Wave1()->IsPlaying());
    ASSERT_TRUE(zolt::test::waitUntil([&] { return dialog.Wave1()->Position() >= 10; }, 5s));
    const int reached = dialog.Wave1()->Position();

    // A second Play, even of another sound, leaves the first one going.
    control<QComboBox>(dialog, "CmbPlayWhen_IC")->setCurrentText(QStringLiteral("Beep.wav"));
    dialog.tlbrCmbPlayerINC_ButtonClick(frmEvents::kPlay);
    EXPECT_TRUE(dialog.Wave1()->IsPlaying());
    EXPECT_GE(dialog.Wave1()->Position(), reached);
    EXPECT_EQ(ended.count(), 0);

    dialog.tlbrCmbPlayerINC_ButtonClick(frmEvents::kStop);
    EXPECT_TRUE(zolt::test::waitUntil([&] { return !dialog.Wave1()->IsPlaying(); }, 5s));
}

} // namespace
} // namespace zolt::desktop::test
