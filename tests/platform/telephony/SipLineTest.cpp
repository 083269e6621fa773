#include "LineEvents.h"
#include "LineTestSupport.h"
#include "SipPeers.h"

#include "platform/telephony/LineAudio.h"
#include "platform/telephony/SimulatedBackend.h"
#include "platform/telephony/SipBackend.h"
#include "platform/telephony/SipSession.h"
#include "platform/telephony/Tapi.h"
#include "tests/support/Programs.h"
#include "tests/support/TempInstall.h"

#include <QUdpSocket>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace zolt::telephony;
using namespace std::chrono_literals;
using zolt::test::Baresip;
using zolt::test::LineEvents;
using zolt::test::TempInstall;
using zolt::test::waitUntil;

namespace {

// The share of a signal's energy at one frequency (Goertzel), 0 to 1.
double toneShare(const QVector<qint16>& samples, double hz) {
    if (samples.isEmpty())
        return 0;
    const double w = 2 * std::numbers::pi * hz / 8000.0;
    double s1 = 0, s2 = 0, total = 0;
    for (const qint16 x : samples) {
        const double s = x + 2 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s;
        total += double(x) * x;
    }
    const double power = s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
    return total > 0 ? std::min(1.0, 2 * power / (total * samples.size())) : 0;
}

sip::SipConfig lineConfig() {
    sip::SipConfig config;
    config.listenAddress = QStringLiteral("127.0.0.1");
    config.listenPort = zolt::test::freePort();
    config.ringPeriodMs = 300;
    return config;
}

// The simulated line first, as in every build; the SIP line is device 1.
std::vector<std::unique_ptr<LineBackend>> backends(const sip::SipConfig& config) {
    std::vector<std::unique_ptr<LineBackend>> list;
    list.push_back(std::make_unique<SimulatedBackend>());
    list.push_back(std::make_unique<SipBackend>(config));
    return list;
}

QString lineUri(const sip::SipConfig& config) {
    return QStringLiteral("sip:zolt@127.0.0.1:%1").arg(config.listenPort);
}

class SipLine : public testing::Test {
protected:
    void SetUp() override {
        config = lineConfig();
        ASSERT_NE(config.listenPort, 0);
    }
    void open() {
        tapi = std::make_unique<Tapi>(backends(config));
        events = std::make_unique<LineEvents>(tapi.get());
        ASSERT_EQ(tapi->Init(), LineResult::Success);
        tapi->setLineIndex(1);
        ASSERT_EQ(tapi->LineOpen(6, 6), LineResult::Success);
    }
    QString trace() const { return events ? events->events.join(QLatin1Char('|')) : QString(); }

    TempInstall install;
    sip::SipConfig config;
    std::unique_ptr<Tapi> tapi;
    std::unique_ptr<LineEvents> events;
};

TEST_F(SipLine, ListedAfterTheSimulatedLineAsARecommendedDevice) {
    Tapi plain(backends(config));
    ASSERT_EQ(plain.Init(), LineResult::Success);
    EXPECT_EQ(plain.DeviceCount(), 2);
    LineDevCaps caps;
    plain.setLineIndex(0);
    ASSERT_EQ(plain.GetDevCaps(caps), LineResult::Success);
    EXPECT_EQ(caps.DeviceName, QStringLiteral("Simulated Line 1"));
    plain.setLineIndex(1);
    ASSERT_EQ(plain.GetDevCaps(caps), LineResult::Success);
    EXPECT_EQ(caps.DeviceName, QStringLiteral("SIP Line 1"));
    EXPECT_TRUE(caps.TapiCapable && caps.VoiceCapable && caps.AnswerCapable && caps.MonitorDigits);
    EXPECT_EQ(plain.GetID(LineIdClass::SerialPort), LineResult::NoSerialPort);
}

TEST_F(SipLine, ACallAnsweredAtTheSecondRingCarriesAudioBothWaysAndDigits) {
    open();
    const QString say = install.file(QStringLiteral("say.wav"));
    ASSERT_TRUE(zolt::test::writeWave(say, zolt::test::sine(8000 * 20, 1100, 8000, 9000)));
    Baresip peer({say});
    ASSERT_TRUE(peer.start()) << peer.output().toStdString();

    QVector<qint16> received;
    int drained = 0;
    QObject::connect(tapi.get(), &Tapi::Ring, tapi.get(), [&](long count) {
        if (count == 2) {
            EXPECT_EQ(tapi->LineAnswer(), LineResult::Success);
        }
    });
    QObject::connect(tapi.get(), &Tapi::Connected, tapi.get(), [&] {
        EXPECT_TRUE(tapi->IsCallConnected());
        LineAudio* out = lineAudioForDevice(tapi->GetID(LineIdClass::WaveOut));
        ASSERT_NE(out, nullptr);
        QObject::connect(out, &LineAudio::received, tapi.get(), [&](const QVector<qint16>& frame) {
            EXPECT_EQ(frame.size(), kLineFrameSamples);
            received += frame;
        });
        QObject::connect(out, &LineAudio::playbackDrained, tapi.get(), [&] { ++drained; });
        EXPECT_EQ(tapi->LineMonitorDigits(true), LineResult::Success);
        out->write(zolt::test::sine(8000 * 2, 700, 8000, 9000));
    });

    ASSERT_TRUE(peer.command(QStringLiteral("dial"), lineUri(config))) << peer.output().toStdString();
    ASSERT_TRUE(peer.waitEvent(QStringLiteral("CALL_ESTABLISHED"))) << trace().toStdString();
    ASSERT_TRUE(waitUntil([&] { return drained == 1 && received.size() >= 8000 * 2; }, 15s))
        << drained << " " << received.size();
    ASSERT_TRUE(peer.command(QStringLiteral("sndcode"), QStringLiteral("12#")));
    ASSERT_TRUE(waitUntil([&] { return events->count(QStringLiteral("Digit")) == 3; }, 15s)) << trace().toStdString();

    EXPECT_EQ(tapi->LineDrop(), LineResult::Success);
    ASSERT_TRUE(peer.waitEvent(QStringLiteral("CALL_CLOSED")));
    ASSERT_TRUE(waitUntil([&] { return events->has(QStringLiteral("Idle")); }));

    EXPECT_EQ(events->events.mid(0, 5),
              (QStringList{QStringLiteral("IncomingCall"), QStringLiteral("Ring 1"),
                           QStringLiteral("CallerID |tester"), QStringLiteral("Ring 2"),
                           QStringLiteral("Connected")}));
    EXPECT_TRUE(events->has(QStringLiteral("Digit 1")) && events->has(QStringLiteral("Digit 2")) &&
                events->has(QStringLiteral("Digit #")))
        << trace().toStdString();
    EXPECT_FALSE(tapi->IsCallConnected());

    // The caller's tone came through the line; the line's tone reached the caller.
    EXPECT_GT(toneShare(received.mid(received.size() / 2), 1100), 0.8);
    const QVector<qint16> heard = peer.heard();
    ASSERT_GE(heard.size(), 8000) << peer.output().toStdString();
    EXPECT_GT(toneShare(heard.mid(2000, 8000), 700), 0.5);
}

} // namespace

namespace {

TEST_F(SipLine, TheCallerGivingUpBeforeTheAnswerEndsTheCallUnanswered) {
    open();
    Baresip peer({});
    ASSERT_TRUE(peer.start()) << peer.output().toStdString();
    ASSERT_TRUE(peer.command(QStringLiteral("dial"), lineUri(config)));
    ASSERT_TRUE(waitUntil([&] { return events->has(QStringLiteral("Ring 2")); }, 15s)) << trace().toStdString();
    ASSERT_TRUE(peer.command(QStringLiteral("hangup")));
    ASSERT_TRUE(waitUntil([&] { return events->has(QStringLiteral("Disconnected")); }, 15s))
        << trace().toStdString();
    EXPECT_EQ(events->count(QStringLiteral("Connected")), 0);
    EXPECT_EQ(tapi->LineAnswer(), LineResult::InvalidCallState) << "nobody left to answer";
    EXPECT_EQ(tapi->LineDrop(), LineResult::Success);
    ASSERT_TRUE(waitUntil([&] { return events->has(QStringLiteral("Idle")); }));
    EXPECT_EQ(tapi->LineDrop(), LineResult::NoCall);

    // The line takes the next call.
    events->events.clear();
    ASSERT_TRUE(peer.command(QStringLiteral("dial"), lineUri(config)));
    ASSERT_TRUE(waitUntil([&] { return events->has(QStringLiteral("Ring 1")); }, 15s)) << trace().toStdString();
    EXPECT_EQ(tapi->LineAnswer(), LineResult::Success);
    EXPECT_EQ(tapi->LineAnswer(), LineResult::InvalidCallState) << "answered once";
    ASSERT_TRUE(peer.waitEvent(QStringLiteral("CALL_ESTABLISHED")));
}

TEST_F(SipLine, TheCallerHangingUpAfterTheAnswerDisconnectsTheLine) {
    open();
    Baresip peer({});
    ASSERT_TRUE(peer.start());
    QObject::connect(tapi.get(), &Tapi::Ring, tapi.get(), [&](long) { tapi->LineAnswer(); });
    bool closed = false;
    QObject::connect(tapi.get(), &Tapi::Connected, tapi.get(), [&] {
        QObject::connect(lineAudioForDevice(tapi->GetID(LineIdClass::WaveIn)), &LineAudio::closed, tapi.get(),
                         [&] { closed = true; });
    });
    ASSERT_TRUE(peer.command(QStringLiteral("dial"), lineUri(config)));
    ASSERT_TRUE(peer.waitEvent(QStringLiteral("CALL_ESTABLISHED")));
    ASSERT_TRUE(waitUntil([&] { return events->has(QStringLiteral("Connected")); }));
    ASSERT_TRUE(peer.command(QStringLiteral("hangup")));
    ASSERT_TRUE(waitUntil([&] { return events->has(QStringLiteral("Disconnected")); }, 15s))
        << trace().toStdString();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(tapi->IsCallConnected());
    EXPECT_EQ(lineAudioForDevice(tapi->GetID(LineIdClass::WaveIn)), nullptr);
    EXPECT_EQ(tapi->LineDrop(), LineResult::Success);
    ASSERT_TRUE(waitUntil([&] { return events->has(QStringLiteral("Idle")); }));
}

TEST_F(SipLine, AnOutgoingCallIsAnsweredByTheFarEndAndDroppedWithBye) {
    open();
    Baresip peer({.sayWave = {}, .autoAnswer = true});
    ASSERT_TRUE(peer.start());
    EXPECT_EQ(tapi->Dial(QStringLiteral("not a number")), LineResult::InvalidArgument);
    EXPECT_EQ(tapi->Dial(QStringLiteral("5551234")), LineResult::InvalidArgument) << "no provider to route it";
    ASSERT_EQ(tapi->Dial(peer.uri()), LineResult::Success);
    EXPECT_EQ(tapi->Dial(peer.uri()), LineResult::InvalidCallState);
    ASSERT_TRUE(waitUntil([&] { return events->has(QStringLiteral("Connected")); }, 20s))
        << trace().toStdString() << peer.output().toStdString();
    EXPECT_EQ(events->events.first(), QStringLiteral("Dialing"));
    EXPECT_TRUE(tapi->IsCallConnected());
    ASSERT_TRUE(peer.waitEvent(QStringLiteral("CALL_ESTABLISHED")));
    EXPECT_EQ(tapi->LineDrop(), LineResult::Success);
    EXPECT_TRUE(peer.waitEvent(QStringLiteral("CALL_CLOSED")));
    ASSERT_TRUE(waitUntil([&] { return events->has(QStringLiteral("Idle")); }));
}

TEST_F(SipLine, AnOutgoingCallDroppedWhileItRingsIsCancelled) {
    open();
    Baresip peer({});
    ASSERT_TRUE(peer.start());
    ASSERT_EQ(tapi->Dial(peer.uri()), LineResult::Success);
    ASSERT_TRUE(peer.waitEvent(QStringLiteral("CALL_INCOMING"))) << peer.output().toStdString();
    EXPECT_EQ(tapi->LineDrop(), LineResult::Success);
    EXPECT_TRUE(peer.waitEvent(QStringLiteral("CALL_CLOSED"))) << peer.output().toStdString();
    ASSERT_TRUE(waitUntil([&] { return events->has(QStringLiteral("Idle")); }));
    EXPECT_EQ(events->count(QStringLiteral("Connected")), 0);
}

TEST_F(SipLine, OneProcessHoldsTheLine) {
    open();
    Tapi second(backends(config));
    second.setLineIndex(1);
    EXPECT_EQ(second.LineOpen(6, 6), LineResult::Allocated);
    EXPECT_EQ(tapi->LineClose(), LineResult::Success);
    // Closed, the line can be opened again at once, on the same port.
    EXPECT_EQ(second.LineOpen(6, 6), LineResult::Success);
}

TEST_F(SipLine, APortInUseFailsTheOpenAndReleasesTheLock) {
    QUdpSocket squatter;
    ASSERT_TRUE(squatter.bind(QHostAddress::LocalHost, config.listenPort));
    Tapi line(backends(config));
    line.setLineIndex(1);
    EXPECT_EQ(line.LineOpen(6, 6), LineResult::ResourceUnavailable);
    squatter.close();
    EXPECT_EQ(line.LineOpen(6, 6), LineResult::Success);
}

struct DialCase {
    const char* name;
    const char* number;
    bool registers;
    const char* uri;
};

TEST(SipDialUri, NumbersBecomeUrisOnlyWhenTheyCanBeRouted) {
    const DialCase cases[] = {
        {"uri", "sip:ann@192.0.2.1:5062", false, "sip:ann@192.0.2.1:5062"},
        {"user at host", "ann@example.net", false, "sip:ann@example.net"},
        {"number through the provider", "(555) 123-4567", true, "sip:5551234567@sip.example.net"},
        {"keys escaped", "*72#", true, "sip:*72%23@sip.example.net"},
        {"number without a provider", "5551234", false, ""},
        {"header injection", "ann@example.net>\r\nX: y", false, ""},
        {"blank", "  ", true, ""},
        {"letters", "call me", true, ""},
    };
    for (const DialCase& c : cases) {
        sip::SipConfig config;
        if (c.registers) {
            config.account = QStringLiteral("100");
            config.registrar = QStringLiteral("sip.example.net");
        }
        EXPECT_EQ(sip::SipSession::dialUri(QString::fromUtf8(c.number), config), QString::fromUtf8(c.uri))
            << c.name;
    }
}

} // namespace
