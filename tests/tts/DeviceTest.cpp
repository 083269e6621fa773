#include "platform/speech/SpeechEngine.h"
#include "tests/support/Programs.h"
#include "tests/support/SoundServer.h"
#include "tests/tts/TtsSession.h"
#include "tests/tts/WaveReader.h"

#include <gtest/gtest.h>

#include <memory>

#include <functional>

// "Say:" on real sound devices: a private PulseAudio server with two null
// sinks, whose monitors record what the helper played on each. Skipped where
// PulseAudio is missing.
namespace zolt::tts::test {
namespace {

using namespace std::chrono_literals;
using zolt::test::MonitorRecorder;
using zolt::test::SoundServer;
using zolt::test::spin;
using zolt::test::waitUntil;

const QString kEnd = QStringLiteral("ENST:");
const QString kSinkA = QStringLiteral("zolt_tts_a");
const QString kSinkB = QStringLiteral("zolt_tts_b");
const QString kDescriptionA = QStringLiteral("ZoltTtsSinkA");
const QString kDescriptionB = QStringLiteral("ZoltTtsSinkB");
const QString kPrompt = QStringLiteral("You have two new messages.");
constexpr double kHeard = 300.0;
constexpr double kSilent = 50.0;

struct Heard {
    double a = 0;
    double b = 0;
};

class TtsOnSoundDevices : public testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = SoundServer::startForTests({{kSinkA, kDescriptionA}, {kSinkB, kDescriptionB}});
    }
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override {
        if (server_ == nullptr)
            GTEST_SKIP() << "PulseAudio is not installed";
        const QStringList outputs = speech::SpeechEngine::GetAudioOutputs();
        deviceA_ = int(outputs.indexOf(kDescriptionA));
        deviceB_ = int(outputs.indexOf(kDescriptionB));
        ASSERT_GE(deviceA_, 0) << outputs.join(u',').toStdString();
        ASSERT_GE(deviceB_, 0) << outputs.join(u',').toStdString();
        voice_ = int(speech::SpeechEngine::GetVoices().indexOf(QStringLiteral("English (Great Britain)")));
        ASSERT_GE(voice_, 0);
        ASSERT_TRUE(session.client.isConnected());
        ASSERT_TRUE(session.startHelper());
    }

    QString say(int device, int format = speech::kFormat22kHz16BitMono, const QString& text = kPrompt) const {
        return QStringLiteral("Say:%1\r\n%2\r\n0\r\n%3\r\n%4").arg(text).arg(device).arg(voice_).arg(format);
    }

    // Sends a "Say:", waits for its end-of-speech notice and tells how loud each sink was meanwhile.
    Heard speak(const QString& message) {
        MonitorRecorder a(kSinkA, server_->path(QStringLiteral("a.raw")));
        MonitorRecorder b(kSinkB, server_->path(QStringLiteral("b.raw")));
        spin(300ms);
        const qsizetype ends = session.count(kEnd);
        session.send(message);
        EXPECT_TRUE(session.waitForCount(kEnd, ends + 1));
        spin(300ms);
        return {rms(a.stop()), rms(b.stop())};
    }

    static std::unique_ptr<SoundServer> server_;
    TtsSession session;
    int deviceA_ = -1;
    int deviceB_ = -1;
    int voice_ = -1;
};

std::unique_ptr<SoundServer> TtsOnSoundDevices::server_;

TEST_F(TtsOnSoundDevices, SayIsHeardOnTheDeviceItNames) {
    struct {
        const char* name;
        bool onA;
        int format;
    } const cases[] = {
        {"B at 22 kHz", false, speech::kFormat22kHz16BitMono},
        {"A at 8 kHz", true, speech::kFormat8kHz16BitMono},
        {"B in mu-law", false, speech::kFormatMuLaw8kHzMono},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Heard heard = speak(say(c.onA ? deviceA_ : deviceB_, c.format));
        EXPECT_GT(c.onA ? heard.a : heard.b, kHeard);
        EXPECT_LT(c.onA ? heard.b : heard.a, kSilent);
    }
    EXPECT_EQ(session.count(kEnd), 3);
}

// "DEV:" routes later speech; a "Say:" naming the device and format of the
// previous one, or device -1, keeps whatever output the voice has.
TEST_F(TtsOnSoundDevices, DeviceCommandRoutesLaterSpeech) {
    Heard heard = speak(say(deviceB_));
    EXPECT_GT(heard.b, kHeard);

    session.send(QStringLiteral("DEV:%1").arg(deviceA_));
    heard = speak(say(deviceB_));
    EXPECT_GT(heard.a, kHeard);
    EXPECT_LT(heard.b, kSilent);

    heard = speak(say(-1));
    EXPECT_GT(heard.a, kHeard);
    EXPECT_LT(heard.b, kSilent);

    // A bad index applies the previous one again.
    session.send(QStringLiteral("DEV:%1").arg(deviceB_));
    session.send(QStringLiteral("DEV:abc"));
    heard = speak(say(-1));
    EXPECT_GT(heard.b, kHeard);
    EXPECT_LT(heard.a, kSilent);
}

TEST_F(TtsOnSoundDevices, SpeakingIntoAFileSendsTheVoiceBackToTheFirstDevice) {
    const int other = deviceA_ == 0 ? deviceB_ : deviceA_;
    Heard heard = speak(say(other));
    EXPECT_GT(other == deviceA_ ? heard.a : heard.b, kHeard);

    session.send(QStringLiteral("SFS:") + session.file(QStringLiteral("file.wav")));
    session.send(QStringLiteral("STW:Into the file."));
    ASSERT_TRUE(session.waitForCount(kEnd, 2)) << "the file's end-of-speech notice";
    ASSERT_TRUE(readWave(session.file(QStringLiteral("file.wav"))).opened);

    heard = speak(say(other));
    EXPECT_GT(other == deviceA_ ? heard.b : heard.a, kHeard) << "device 0 speaks now";
    EXPECT_LT(other == deviceA_ ? heard.a : heard.b, kSilent);
}

TEST_F(TtsOnSoundDevices, StopEndsTheSpeechAndSilencesTheDevice) {
    const QString longText =
        QStringLiteral("This message goes on for quite a while so that it can be stopped. ").repeated(4);
    session.send(say(deviceA_, speech::kFormat22kHz16BitMono, longText));
    spin(1s);
    EXPECT_EQ(session.count(kEnd), 0) << "still speaking";
    session.send(QStringLiteral("Stp:"));
    ASSERT_TRUE(session.waitForCount(kEnd, 1, 5s));

    MonitorRecorder a(kSinkA, server_->path(QStringLiteral("after.raw")));
    spin(800ms);
    EXPECT_LT(rms(a.stop()), kSilent) << "nothing plays after the stop";
    EXPECT_EQ(session.count(kEnd), 1);
}

} // namespace
} // namespace zolt::tts::test
