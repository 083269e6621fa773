/*
 * Checks speech requests by listening to real sound devices. Each test starts the service with a
 * chosen device description, sends text on channel 206 through the zoltmsg program, and records
 * both sink monitors while it plays. speak() starts both recorders, waits briefly, sends the
 * request and polls the recordings until one holds loud sound followed by a second of quiet.
 * loudSpan() and rmsOf() turn the raw 16-bit samples into the loudness measures that the
 * assertions compare with kLoud and kQuiet. The sound server is shared by the whole suite, and
 * each test skips when it could not be started.
 */
#include "tests/support/Programs.h"
#include "tests/support/Settings.h"
#include "tests/support/SoundServer.h"
#include "tests/support/TempInstall.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

#include <cmath>
#include <cstring>
#include <optional>

// The speech channel (206) and "GETSOUNDINDEX" heard on real sound devices: a
// private PulseAudio server with two null sinks, whose monitors record what
// the service played on each. Skipped where PulseAudio is missing.
using namespace zolt::test;
using namespace std::chrono_literals;

namespace {

const QString kSinkA = QStringLiteral("zolt_svc_a");
const QString kSinkB = QStringLiteral("zolt_svc_b");
const QString kDescriptionA = QStringLiteral("ZoltSvcSinkA");
const QString kDescriptionB = QStringLiteral("ZoltSvcSinkB");
const QString kDevices = QStringLiteral("Properties\\TabDevices");
const QString kText = QStringLiteral("You have two new messages from the office.");
// Sample rate the monitors record at, so kRate samples are one second; loudSpan's window and
// speak()'s one-second quiet check both count in it.
constexpr int kRate = 22050;
// RMS levels on the 16-bit scale: a window above kLoud counts as speech, and a whole recording
// below kQuiet counts as silence.
constexpr double kLoud = 300.0;
constexpr double kQuiet = 50.0;

// Root mean square of samples[from, from+count), clipped at the vector's end, where a count of -1
// means up to the end; an empty or out-of-range span gives 0 instead of dividing by zero.
double rmsOf(const QVector<qint16>& samples, qsizetype from = 0, qsizetype count = -1) {
    const qsizetype end = count < 0 ? samples.size() : std::min(samples.size(), from + count);
    double sum = 0;
    for (qsizetype i = from; i < end; ++i)
        sum += double(samples[i]) * samples[i];
    return end > from ? std::sqrt(sum / double(end - from)) : 0;
}

// First and last 20 ms window that is loud; nullopt while nothing was.
std::optional<std::pair<qsizetype, qsizetype>> loudSpan(const QVector<qint16>& samples) {
    // 22050 / 50 = 441 samples, which is 20 ms at kRate; a trailing part shorter than one window
    // is not examined.
    constexpr qsizetype kWindow = kRate / 50;
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype at = 0; at + kWindow <= samples.size(); at += kWindow) {
        if (rmsOf(samples, at, kWindow) > kLoud) {
            if (first < 0)
                first = at;
            // last is the end of the window, so last - first is the length in samples of the loud
            // stretch, quiet gaps between loud windows included.
            last = at + kWindow;
        }
    }
    if (first < 0)
        return std::nullopt;
    return std::make_pair(first, last);
}

class SpeechOnTheComputer : public testing::Test {
protected:
    // The server and its two sinks live for the whole suite; a null server_ marks PulseAudio as
    // missing and makes SetUp skip every test.
    static void SetUpTestSuite() {
        server_ = SoundServer::startForTests({{kSinkA, kDescriptionA}, {kSinkB, kDescriptionB}});
    }
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override {
        if (server_ == nullptr)
            GTEST_SKIP() << "PulseAudio is not installed";
    }
    // Stops the service even when an assertion ended the test early, so no process is left over
    // for the next test.
    void TearDown() override {
        if (svc)
            stopService(*svc);
    }

    // The device is chosen by its sink description, written to the settings before the service
    // starts; the "Init Tapi->" journal line marks the end of start-up.
    void start(const QString& device) {
        setSetting(home, kDevices, QStringLiteral("cmbSoundDev"), device);
        svc = startService(home.path());
        ASSERT_TRUE(waitUntil([&] { return home.journal().contains("Init Tapi->"); }))
            << home.journal().constData();
    }

    void send(long channel, const QString& text) {
        auto msg = startProgram(QStringLiteral("zoltmsg"),
                                {QStringLiteral("send"), QString::number(channel), text}, home.path());
        ASSERT_TRUE(msg->waitForFinished(10000));
        ASSERT_EQ(msg->exitCode(), 0) << msg->readAllStandardError().constData();
    }

    // Sends a speech request and records both sinks until the speech on
    // one of them is over; what each heard.
    struct Heard {
        QVector<qint16> a;
        QVector<qint16> b;
    };
    Heard speak(const QString& request) {
        const QString fileA = server_->path(QStringLiteral("a.raw"));
        const QString fileB = server_->path(QStringLiteral("b.raw"));
        MonitorRecorder a(kSinkA, fileA, kRate);
        MonitorRecorder b(kSinkB, fileB, kRate);
        // Gives the recorders time to attach before the speech starts, so its beginning is not
        // lost.
        spin(300ms);
        send(206, request);
        // Done once something was loud and a second of quiet followed it.
        const auto over = [&](const QString& file) {
            const QVector<qint16> samples = recordedSamples(file);
            const auto span = loudSpan(samples);
            // The samples recorded after the loud span's end must exceed kRate, one second; e.g. a
            // span ending at 44100 with 66200 samples recorded leaves 22100 > 22050.
            return span && samples.size() - span->second > kRate;
        };
        // EXPECT rather than ASSERT, so a timeout still stops both recorders and returns what they
        // heard.
        EXPECT_TRUE(waitUntil([&] { return over(fileA) || over(fileB); }, 20s)) << home.journal().constData();
        return {a.stop(), b.stop()};
    }

    // Shared by all tests of the suite and defined below, outside the class.
    static std::unique_ptr<SoundServer> server_;
    TempInstall home;
    std::unique_ptr<QProcess> svc;
};

std::unique_ptr<SoundServer> SpeechOnTheComputer::server_;

TEST_F(SpeechOnTheComputer, SayIsHeardOnTheChosenDeviceAndGetSoundIndexChangesIt) {
    start(kDescriptionB);
    Heard heard = speak(QStringLiteral("Say\r\n") + kText + QStringLiteral("\r\nnot this line"));
    // The whole recording includes silence before and after the speech, so its RMS is compared
    // with a quarter of kLoud rather than kLoud itself.
    EXPECT_GT(rmsOf(heard.b), kLoud / 4);
    EXPECT_LT(rmsOf(heard.a), kQuiet);

    // The desktop chose another device: it counts from the next request on.
    setSetting(home, kDevices, QStringLiteral("cmbSoundDev"), kDescriptionA);
    // After this request on channel 205, the next speech must come from sink A and no longer from
    // sink B.
    send(205, QStringLiteral("GETSOUNDINDEX"));
    heard = speak(QStringLiteral("Say\r\n") + kText);
    EXPECT_GT(rmsOf(heard.a), kLoud / 4);
    EXPECT_LT(rmsOf(heard.b), kQuiet);
}

TEST_F(SpeechOnTheComputer, TestTtsSayAppliesTheRate) {
    start(kDescriptionA);
    const auto length = [](const QVector<qint16>& samples) {
        const auto span = loudSpan(samples);
        return span ? span->second - span->first : 0;
    };
    // Two numbers follow the text: 0 and 0 here and 0 and 10 below; only the last one differs, and
    // the test expects that to shorten the loud span.
    const qsizetype normal =
        length(speak(QStringLiteral("TestTTSSay\r\n") + kText + QStringLiteral("\r\n0\r\n0")).a);
    const qsizetype fast =
        length(speak(QStringLiteral("TestTTSSay\r\n") + kText + QStringLiteral("\r\n0\r\n10")).a);
    // A normal reading must last over a second (kRate samples), so a zero length from silence
    // fails here instead of passing the ratio checks.
    ASSERT_GT(normal, kRate);
    // fast must be under three quarters of normal; e.g. a normal of 66150 samples allows at most
    // 49612.
    EXPECT_LT(double(fast), 0.75 * double(normal)) << fast << " " << normal;
    // The rate stays for the next "Say".
    const qsizetype later = length(speak(QStringLiteral("Say\r\n") + kText).a);
    EXPECT_LT(double(later), 0.75 * double(normal)) << later << " " << normal;
}

TEST_F(SpeechOnTheComputer, StopSaySilencesTheDevice) {
    start(kDescriptionA);
    const QString file = server_->path(QStringLiteral("stop.raw"));
    {
        MonitorRecorder a(kSinkA, file, kRate);
        // Six repetitions make the speech long enough that it is still playing when StopSay
        // arrives.
        send(206, QStringLiteral("Say\r\n") + kText.repeated(6));
        ASSERT_TRUE(waitUntil([&] { return loudSpan(recordedSamples(file)).has_value(); }, 20s));
        send(206, QStringLiteral("StopSay"));
        // Leaves time for the stop to take effect before the first recorder ends.
        spin(700ms);
        a.stop();
    }
    // A fresh recorder on the same file measures only what plays after the stop, 1.5 s of it.
    MonitorRecorder after(kSinkA, file, kRate);
    spin(1500ms);
    EXPECT_LT(rmsOf(after.stop()), kQuiet) << "nothing plays after the stop";
}

} // namespace
