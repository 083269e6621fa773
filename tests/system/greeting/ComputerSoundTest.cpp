#include "GreetingSystem.h"

#include "common/ChannelMessage.h"
#include "common/TonePower.h"
#include "tests/support/Programs.h"
#include "tests/support/SoundServer.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

// What the service plays and speaks on the computer during calls, heard on
// a private PulseAudio server: a null sink whose monitor records it. Skipped
// where PulseAudio is missing.
using namespace std::chrono_literals;

namespace zolt::test {
namespace {

const QString kSink = QStringLiteral("zolt_calls");
const QString kDescription = QStringLiteral("ZoltCallsSink");
const QString kIncoming = QStringLiteral("Events\\TabInCommingCall");
const QString kDisconnect = QStringLiteral("Events\\TabDisconnectCall");
constexpr int kRate = 22050;

// 50 ms windows of the recording: loud at all, and ruled by hz.
struct Window {
    bool loud = false;
    bool tone = false;
};

constexpr qsizetype kBlock = kRate / 20;

// The windows from sample from on.
std::vector<Window> windows(const QVector<qint16>& audio, double hz, qsizetype from = 0) {
    std::vector<Window> out;
    for (qsizetype at = from; at + kBlock <= audio.size(); at += kBlock) {
        double energy = 0;
        for (qsizetype i = at; i < at + kBlock; ++i)
            energy += double(audio[i]) * audio[i];
        const double power = zolt::tonePower(audio.constData() + at, kBlock, hz, kRate) / double(kBlock);
        const bool loud = energy / double(kBlock) > 300.0 * 300.0;
        out.push_back({loud, loud && power > 0.3 * energy});
    }
    return out;
}

// Whether the first thing heard was hz: the window that starts where the
// recording first turns loud. A window that merely contains the onset is
// mostly silence when the device started late, so it cannot judge it.
bool firstHeardIs(const QVector<qint16>& audio, double hz) {
    const auto onset = std::find_if(audio.begin(), audio.end(), [](qint16 s) { return std::abs(s) > 1000; });
    const auto w = windows(audio, hz, onset - audio.begin());
    return !w.empty() && w.front().tone;
}

// Seconds in which hz ruled the recording.
double toneSeconds(const QVector<qint16>& audio, double hz) {
    double seconds = 0;
    for (const Window& w : windows(audio, hz))
        seconds += w.tone ? 0.05 : 0;
    return seconds;
}

class ComputerSound : public GreetingSystemTest {
protected:
    static void SetUpTestSuite() { server_ = SoundServer::startForTests({{kSink, kDescription}}); }
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override {
        if (server_ == nullptr)
            GTEST_SKIP() << "PulseAudio is not installed";
        GreetingSystemTest::SetUp();
        quickAnswering();
        setSetting(QStringLiteral("Properties\\TabDevices"), QStringLiteral("cmbSoundDev"), kDescription);
        setSetting(QStringLiteral("Properties\\TabGeneral"), QStringLiteral("chkDoEventsWhenGUI"),
                   QStringLiteral("0"));
        file_ = server_->path(QStringLiteral("calls.raw"));
    }

    // Records the sink from now on.
    void listen() { recorder_ = std::make_unique<MonitorRecorder>(kSink, file_, kRate); }
    QVector<qint16> heardSoFar() const { return recordedSamples(file_); }
    QVector<qint16> stopListening() {
        QVector<qint16> all = recorder_->stop();
        recorder_.reset();
        return all;
    }

    static std::unique_ptr<SoundServer> server_;
    QString file_;
    std::unique_ptr<MonitorRecorder> recorder_;
};

std::unique_ptr<SoundServer> ComputerSound::server_;

TEST_F(ComputerSound, TheEndOfCallSoundPlaysAndItsTextIsSpokenAfterIt) {
    writeSound(QStringLiteral("Sound/Bye.wav"), sine(8000, 600));
    setSetting(kDisconnect, QStringLiteral("chkPlayInDis"), QStringLiteral("1"));
    setSetting(kDisconnect, QStringLiteral("CmbPlayWhenDis"), QStringLiteral("bye.WAV"));
    setSetting(kDisconnect, QStringLiteral("chkSayInDisCall"), QStringLiteral("1"));
    setSetting(kDisconnect, QStringLiteral("DC_txtTTS"),
               QStringLiteral("The call from <CALLER_NUMBER> has ended."));
    setSetting(kDisconnect, QStringLiteral("chkOnlyIfGotMessage"), QStringLiteral("0"));
    startCalls();
    listen();
    auto caller = linesim({"call", "--ring-ms", "300", "--from", "5550177", "--hangup-ms", "500"});
    ASSERT_EQ(caller->waitExit(30s), 0) << caller->errors().toStdString();
    ASSERT_TRUE(waitIdle());
    // The sound, then the text: speech that is no 600 Hz tone after the tone.
    const auto spokenAfterTone = [&] {
        const auto w = windows(heardSoFar(), 600);
        const auto lastTone = std::find_if(w.rbegin(), w.rend(), [](const Window& x) { return x.tone; });
        if (lastTone == w.rend())
            return false;
        const auto after =
            std::count_if(w.rbegin(), lastTone, [](const Window& x) { return x.loud && !x.tone; });
        return after >= 10; // half a second of speech
    };
    EXPECT_TRUE(waitUntil(spokenAfterTone, 20s));
    const QVector<qint16> audio = stopListening();
    EXPECT_GE(toneSeconds(audio, 600), 0.8);
    // Nothing was played at the incoming call.
    EXPECT_TRUE(firstHeardIs(audio, 600));
}

TEST_F(ComputerSound, TheIncomingSoundWaitsForTheCallerIdWhenAskedTo) {
    writeSound(QStringLiteral("Sound/Ring.wav"), sine(8000, 440));
    setAnswering(QStringLiteral("chkRunAnsIfNotAnswered"), QStringLiteral("0"));
    setSetting(kIncoming, QStringLiteral("chkPlayInCall"), QStringLiteral("1"));
    setSetting(kIncoming, QStringLiteral("CmbPlayWhenCall"), QStringLiteral("Ring.wav"));
    setSetting(kIncoming, QStringLiteral("chkWhenCallerID"), QStringLiteral("1"));
    startCalls();

    struct Case {
        const char* name;
        QStringList from;
        bool heard;
    };
    const Case cases[] = {
        {"no caller ID: no sound", {}, false},
        {"caller ID: the sound", {"--from", "5550178"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        listen();
        auto caller = linesim(QStringList{"call", "--rings", "2", "--ring-ms", "1500"} + c.from);
        ASSERT_EQ(caller->waitExit(30s), 0) << caller->errors().toStdString();
        if (c.heard)
            EXPECT_TRUE(waitUntil([&] { return toneSeconds(heardSoFar(), 440) >= 0.8; }, 10s));
        else
            spin(1500ms);
        const QVector<qint16> audio = stopListening();
        EXPECT_EQ(toneSeconds(audio, 440) >= 0.8, c.heard) << toneSeconds(audio, 440);
    }

    // Without the setting the sound plays at the incoming call, caller ID or not.
    setSetting(kIncoming, QStringLiteral("chkWhenCallerID"), QStringLiteral("0"));
    listen();
    auto caller = linesim({"call", "--rings", "2", "--ring-ms", "1500"});
    ASSERT_EQ(caller->waitExit(30s), 0) << caller->errors().toStdString();
    EXPECT_TRUE(waitUntil([&] { return toneSeconds(heardSoFar(), 440) >= 0.8; }, 10s));
    stopListening();
}

TEST_F(ComputerSound, PrescreeningLetsTheCallerBeHeardWhileTheMessageIsRecorded) {
    startCalls();
    for (const bool prescreen : {true, false}) {
        SCOPED_TRACE(prescreen ? "prescreen" : "no prescreen");
        setAnswering(QStringLiteral("chkPreScreen"), prescreen ? QStringLiteral("1") : QStringLiteral("0"));
        forget();
        listen();
        auto caller = linesim({"call", "--ring-ms", "300", "--say-at-answer", "--say", toneFile(12.0, 800),
                               "--hangup-ms", "12000"});
        ASSERT_EQ(caller->waitExit(40s), 0) << caller->errors().toStdString();
        ASSERT_TRUE(waitIdle());
        // About ten seconds of the caller's twelve are recorded after the
        // greeting and the beep; the device takes a moment to start, and a
        // busy machine's sound server may drop some of it.
        if (prescreen)
            EXPECT_TRUE(waitUntil([&] { return toneSeconds(heardSoFar(), 800) >= 2.0; }, 10s));
        else
            spin(1s);
        const QVector<qint16> audio = stopListening();
        if (prescreen)
            EXPECT_GE(toneSeconds(audio, 800), 2.0);
        else
            EXPECT_LT(toneSeconds(audio, 800), 0.2);
        // The greeting is for the line, never for the computer.
        EXPECT_LT(toneSeconds(audio, 440), 0.2);
    }
}

} // namespace
} // namespace zolt::test
