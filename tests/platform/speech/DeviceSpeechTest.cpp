/*
 * Each test picks the suite's sink, by its description, as the engine's audio output, speaks, and
 * waits for the end that an EndLog attached to the engine collects. The checks then compare those
 * ends, the time taken, and the RMS level of what a Recorder captured from the sink's monitor. The
 * server is shared by every test in the suite and is released after the last one.
 */
#include "platform/speech/SpeechEngine.h"
#include "tests/platform/speech/SpeechTestSupport.h"
#include "tests/support/Programs.h"
#include "tests/support/SoundServer.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

// Speech on a real sound device: a private PulseAudio server with a null sink,
// whose monitor records what was played. Skipped where PulseAudio is missing.
namespace zolt::speech {
namespace {

using namespace std::chrono_literals;
using test::EndLog;
using zolt::test::MonitorRecorder;
using zolt::test::SoundServer;
using zolt::test::spin;
using zolt::test::waitUntil;
using Ends = QList<std::pair<long, EndReason>>;

const QString kSinkName = QStringLiteral("zolt_speech_sink");
const QString kSinkDescription = QStringLiteral("ZoltSpeechSink");
const QString kPrompt = QStringLiteral("You have two new messages. To hear them, press one.");
// The monitor is always recorded at this rate, whichever output format the engine is given.
constexpr int kRecordRate = 22050;

// Records the sink's monitor, with a moment on each side so that the start
// and the end of the speech are not cut off.
class Recorder {
public:
    explicit Recorder(const QString& file) : recorder_(kSinkName, file, kRecordRate) { spin(300ms); }
    QVector<qint16> stop() {
        spin(300ms);
        return recorder_.stop();
    }

private:
    MonitorRecorder recorder_;
};

class SpeakOnSoundDevice : public testing::Test {
protected:
    // The server is started once for the whole suite and freed after its last test.
    static void SetUpTestSuite() { server_ = SoundServer::startForTests({{kSinkName, kSinkDescription}}); }
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override {
        if (server_ == nullptr) {
            GTEST_SKIP() << "PulseAudio is not installed";
        }
        ASSERT_TRUE(SpeechEngine::IsAvailable());
        // indexOf gives -1 when no output carries the sink's description; on failure the full list
        // is printed to show what was found.
        device_ = int(SpeechEngine::GetAudioOutputs().indexOf(kSinkDescription));
        ASSERT_GE(device_, 0) << SpeechEngine::GetAudioOutputs().join(u',').toStdString();
        ASSERT_TRUE(engine_.SetAudioOutput(device_).ok());
    }

    // How long the text lasts, from a file rendering.
    static double spokenSeconds(const QString& text) {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("len.wav"));
        // A second engine renders the text to a file, so the device engine and its log stay
        // untouched.
        SpeechEngine other;
        EXPECT_TRUE(other.SpeakToWaveFile(text, file).ok());
        return test::readWave(file).seconds();
    }

    static std::unique_ptr<SoundServer> server_;
    int device_ = -1;
    SpeechEngine engine_;
    // It is declared after engine_, so the engine already exists when the log is built from it.
    EndLog log_{engine_};
};

std::unique_ptr<SoundServer> SpeakOnSoundDevice::server_;

TEST_F(SpeakOnSoundDevice, PlaysTheSpeechAndEndsAfterIt) {
    struct {
        const char* name;
        int format;
    } const cases[] = {{"22 kHz", kFormat22kHz16BitMono}, {"8 kHz", kFormat8kHz16BitMono}};
    // Measured once, since both formats speak the same prompt.
    const double seconds = spokenSeconds(kPrompt);
    long expected = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, because the engine and its log carry over from one iteration to
        // the next.
        log_.ends.clear();
        ASSERT_TRUE(engine_.SetOutputFormat(c.format).ok());
        Recorder recorder(server_->path(QStringLiteral("played.raw")));
        QElapsedTimer clock;
        clock.start();
        const auto started = engine_.Speak(kPrompt);
        ASSERT_TRUE(started.status.ok()) << started.status.description.toStdString();
        ASSERT_TRUE(waitUntil([&] { return !log_.ends.isEmpty(); }, 30s));
        const double elapsed = double(clock.elapsed()) / 1000.0;
        const QVector<qint16> played = recorder.stop();
        // A short spin after the end lets a second, wrong end arrive before the log is checked for
        // exactly one.
        spin(100ms);

        expected = started.streamNumber;
        EXPECT_EQ(log_.ends, (Ends{{expected, EndReason::Completed}}));
        EXPECT_TRUE(log_.failures.isEmpty());
        // The end comes after the speech was played out, not when it was made.
        EXPECT_GT(elapsed, 0.8 * seconds);
        // Above 300 RMS counts as heard speech, while the stop test expects below 50 for silence.
        EXPECT_GT(test::rms(played), 300.0) << "the sink heard speech";
    }
}

TEST_F(SpeakOnSoundDevice, StopEndsOnceAndSilencesTheDevice) {
    const QString text =
        QStringLiteral("This message goes on for quite a while so that it can be stopped. ").repeated(4);
    ASSERT_TRUE(engine_.Speak(text).status.ok());
    spin(700ms);
    // Stop must report its end at once, with no spin in between: Stopped, for the first stream,
    // number 1.
    engine_.Stop();
    EXPECT_EQ(log_.ends, (Ends{{1, EndReason::Stopped}}));

    Recorder recorder(server_->path(QStringLiteral("after.raw")));
    spin(500ms);
    EXPECT_LT(test::rms(recorder.stop()), 50.0) << "nothing plays after the stop";
    // Still only one end: the stopped stream never also completes later.
    EXPECT_EQ(log_.ends.size(), 1);
}

TEST_F(SpeakOnSoundDevice, BadIndexKeepsThePreviousDevice) {
    // The output count is one past the last valid index, so the call fails with BadDevice and the
    // sink chosen in SetUp stays in use.
    EXPECT_EQ(engine_.SetAudioOutput(int(SpeechEngine::GetAudioOutputs().size())).code, ErrorCode::BadDevice);
    Recorder recorder(server_->path(QStringLiteral("kept.raw")));
    ASSERT_TRUE(engine_.Speak(QStringLiteral("Still here.")).status.ok());
    ASSERT_TRUE(waitUntil([&] { return !log_.ends.isEmpty(); }, 30s));
    EXPECT_EQ(log_.ends, (Ends{{1, EndReason::Completed}}));
    EXPECT_GT(test::rms(recorder.stop()), 300.0);
}

} // namespace
} // namespace zolt::speech
