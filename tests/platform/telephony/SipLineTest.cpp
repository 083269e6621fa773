/*
 * Drives the SIP line end to end over loopback against outside peers: a Baresip process for calls
 * with real audio and keys, Sipp scenarios for scripted or malformed signalling, and a UdpCaller
 * for hand-built offers. Each fixture test opens the line through SipLine::open and connects
 * reactions to Tapi signals, such as answering on a ring or hooking up LineAudio on Connected. It
 * then drives the peer and polls with waitUntil on the LineEvents trace and on the peer's own log.
 * The tests check the exact event order, the LineResult of each call in each call state, and audio
 * measured by toneShare or detectKeys. SipDialUri checks dialUri alone, with no line.
 */
#include "LineEvents.h"
#include "LineTestSupport.h"
#include "SipLineFixture.h"
#include "SipPeers.h"
#include "SipScenarios.h"
#include "UdpCaller.h"

#include "common/TonePower.h"
#include "platform/telephony/LineAudio.h"
#include "platform/telephony/SimulatedBackend.h"
#include "platform/telephony/SipBackend.h"
#include "platform/telephony/SipSession.h"
#include "platform/telephony/Tapi.h"
#include "tests/support/Programs.h"
#include "tests/support/TempInstall.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <algorithm>

using namespace zolt::telephony;
using namespace std::chrono_literals;
using zolt::test::backends;
using zolt::test::Baresip;
using zolt::test::SipLine;
using zolt::test::waitUntil;

namespace {

// The share of a signal's energy at one frequency (Goertzel), 0 to 1.
double toneShare(const QVector<qint16>& samples, double hz) {
    if (samples.isEmpty())
        return 0;
    // The total is the signal's energy, the sum of squared samples; in a double it cannot overflow
    // as a sum of qint16 squares could.
    double total = 0;
    for (const qint16 x : samples)
        total += double(x) * x;
    const double power = zolt::tonePower(samples.constData(), samples.size(), hz, 8000);
    // The Goertzel power at hz, taken at 8000 samples per second, is scaled by 2 / (energy ×
    // sample count), clamped to 1, and an all-zero signal gives 0 rather than a division by zero.
    return total > 0 ? std::min(1.0, 2 * power / (total * samples.size())) : 0;
}

// The address a peer dials to reach the line: its listen port on loopback.
QString lineUri(const sip::SipConfig& config) {
    return QStringLiteral("sip:zolt@127.0.0.1:%1").arg(config.listenPort);
}

TEST_F(SipLine, ListedAfterTheSimulatedLineAsARecommendedDevice) {
    // A second Tapi that is initialised but never opened, so caps and IDs are read without taking
    // the line.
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
    // The SIP line reports no serial port, unlike a modem line would.
    EXPECT_EQ(plain.GetID(LineIdClass::SerialPort), LineResult::NoSerialPort);
}

TEST_F(SipLine, ACallAnsweredAtTheSecondRingCarriesAudioBothWaysAndDigits) {
    open();
    const QString say = install.file(QStringLiteral("say.wav"));
    // 8000 × 20 samples is 20 s at 8 kHz of the caller's 1100 Hz tone, longer than the call lasts.
    ASSERT_TRUE(zolt::test::writeWave(say, zolt::test::sine(8000 * 20, 1100, 8000, 9000)));
    Baresip peer({say});
    ASSERT_TRUE(peer.start()) << peer.output().toStdString();

    QVector<qint16> received;
    int drained = 0;
    // Answering only at ring 2 makes the trace show two rings, and the caller ID between them,
    // before Connected.
    QObject::connect(tapi.get(), &Tapi::Ring, tapi.get(), [&](long count) {
        if (count == 2) {
            EXPECT_EQ(tapi->LineAnswer(), LineResult::Success);
        }
    });
    // On connect, the WaveOut device's LineAudio collects each incoming frame, which must be
    // exactly kLineFrameSamples long, and counts finished playbacks; digit monitoring starts and 2
    // s of 700 Hz go out to the caller.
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
    // One drain means the 2 s written to the line finished playing, and 8000 × 2 received samples
    // are 2 s of the caller's audio.
    ASSERT_TRUE(waitUntil([&] { return drained == 1 && received.size() >= 8000 * 2; }, 15s))
        << drained << " " << received.size();
    // The peer sends the keys 1, 2 and #; exactly three Digit events must follow.
    ASSERT_TRUE(peer.command(QStringLiteral("sndcode"), QStringLiteral("12#")));
    ASSERT_TRUE(waitUntil([&] { return events->count(QStringLiteral("Digit")) == 3; }, 15s))
        << trace().toStdString();

    // The line hangs up first: the peer must see the call closed, and the line must reach Idle.
    EXPECT_EQ(tapi->LineDrop(), LineResult::Success);
    ASSERT_TRUE(peer.waitEvent(QStringLiteral("CALL_CLOSED")));
    ASSERT_TRUE(waitUntil([&] { return events->has(QStringLiteral("Idle")); }));

    // Only the first five events have a fixed order; digits and the end of the call follow them.
    EXPECT_EQ(events->events.mid(0, 5), (QStringList{QStringLiteral("IncomingCall"), QStringLiteral("Ring 1"),
                                                     QStringLiteral("CallerID |tester"),
                                                     QStringLiteral("Ring 2"), QStringLiteral("Connected")}));
    EXPECT_TRUE(events->has(QStringLiteral("Digit 1")) && events->has(QStringLiteral("Digit 2")) &&
                events->has(QStringLiteral("Digit #")))
        << trace().toStdString();
    EXPECT_FALSE(tapi->IsCallConnected());

    // The caller's tone came through the line; the line's tone reached the caller.
    EXPECT_GT(toneShare(received.mid(received.size() / 2), 1100), 0.8);
    const QVector<qint16> heard = peer.heard();
    ASSERT_GE(heard.size(), 8000) << peer.output().toStdString();
    // The peer's decoded recording is measured from sample 2000 for one second (8000 samples),
    // past its start, and must hold at least that much.
    EXPECT_GT(toneShare(heard.mid(2000, 8000), 700), 0.5);
}

} // namespace

namespace {

// The caller hangs up after two rings, so the call ends Disconnected but stays on the line:
// answering is refused, one drop brings Idle, and a second drop finds no call.
TEST_F(SipLine, TheCallerGivingUpBeforeTheAnswerEndsTheCallUnanswered) {
    open();
    Baresip peer({});
    ASSERT_TRUE(peer.start()) << peer.output().toStdString();
    ASSERT_TRUE(peer.command(QStringLiteral("dial"), lineUri(config)));
    ASSERT_TRUE(waitUntil([&] { return events->has(QStringLiteral("Ring 2")); }, 15s))
        << trace().toStdString();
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
    // The same peer dials again to show the line takes a new call; once one answer succeeds, a
    // second is refused.
    ASSERT_TRUE(peer.command(QStringLiteral("dial"), lineUri(config)));
    ASSERT_TRUE(waitUntil([&] { return events->has(QStringLiteral("Ring 1")); }, 15s))
        << trace().toStdString();
    EXPECT_EQ(tapi->LineAnswer(), LineResult::Success);
    EXPECT_EQ(tapi->LineAnswer(), LineResult::InvalidCallState) << "answered once";
    ASSERT_TRUE(peer.waitEvent(QStringLiteral("CALL_ESTABLISHED")));
}

TEST_F(SipLine, TheCallerHangingUpAfterTheAnswerDisconnectsTheLine) {
    open();
    Baresip peer({});
    ASSERT_TRUE(peer.start());
    // Every ring answers, so the call connects at the first ring.
    QObject::connect(tapi.get(), &Tapi::Ring, tapi.get(), [&](long) { tapi->LineAnswer(); });
    bool closed = false;
    // The WaveIn LineAudio hooked up on Connected must report closed when the caller's hangup
    // disconnects the line, and the lookup must then find no device.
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
    // A disconnected call still needs a drop before the line is Idle.
    EXPECT_EQ(tapi->LineDrop(), LineResult::Success);
    ASSERT_TRUE(waitUntil([&] { return events->has(QStringLiteral("Idle")); }));
}

TEST_F(SipLine, AnOutgoingCallIsAnsweredByTheFarEndAndDroppedWithBye) {
    open();
    // autoAnswer has the peer pick up on its own, so the line's outgoing call connects without a
    // command to the peer.
    Baresip peer({.sayWave = {}, .autoAnswer = true});
    ASSERT_TRUE(peer.start());
    // Text that is no URI and a bare number with no registrar configured are both refused before
    // anything is sent.
    EXPECT_EQ(tapi->Dial(QStringLiteral("not a number")), LineResult::InvalidArgument);
    EXPECT_EQ(tapi->Dial(QStringLiteral("5551234")), LineResult::InvalidArgument)
        << "no provider to route it";
    ASSERT_EQ(tapi->Dial(peer.uri()), LineResult::Success);
    // While the first call is in progress, a second Dial is refused.
    EXPECT_EQ(tapi->Dial(peer.uri()), LineResult::InvalidCallState);
    ASSERT_TRUE(waitUntil([&] { return events->has(QStringLiteral("Connected")); }, 20s))
        << trace().toStdString() << peer.output().toStdString();
    // Dialing is the first event of an outgoing call, before Connected.
    EXPECT_EQ(events->events.first(), QStringLiteral("Dialing"));
    EXPECT_TRUE(tapi->IsCallConnected());
    ASSERT_TRUE(peer.waitEvent(QStringLiteral("CALL_ESTABLISHED")));
    EXPECT_EQ(tapi->LineDrop(), LineResult::Success);
    EXPECT_TRUE(peer.waitEvent(QStringLiteral("CALL_CLOSED")));
    ASSERT_TRUE(waitUntil([&] { return events->has(QStringLiteral("Idle")); }));
}

// Dropping after the peer has seen the incoming call but before it answers must close the call at
// the peer with no Connected on the line.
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
    // A second Tapi over the same config; it is not initialised, and LineOpen alone decides
    // whether it gets the line.
    Tapi second(backends(config));
    second.setLineIndex(1);
    // Allocated while the first Tapi holds the line; once that one closes, the same call succeeds,
    // so the port and lock were released.
    EXPECT_EQ(second.LineOpen(6, 6), LineResult::Allocated);
    EXPECT_EQ(tapi->LineClose(), LineResult::Success);
    // Closed, the line can be opened again at once, on the same port.
    EXPECT_EQ(second.LineOpen(6, 6), LineResult::Success);
}

// The UdpCaller never sends ACK, so the answered session keeps resending its 200; closing the line
// then must still free the UDP port, which is checked by binding it again.
TEST_F(SipLine, ClosedWhileItsAnswerAwaitsTheAckTheLineLetsGoOfItsPort) {
    open();
    zolt::test::UdpCaller caller;
    ASSERT_TRUE(caller.bind());
    QObject::connect(tapi.get(), &Tapi::Ring, tapi.get(), [&](long) { tapi->LineAnswer(); });
    caller.send(caller.invite(config.listenPort, caller.offer()));
    // Answered, and never acknowledged: the session still resends its 200.
    ASSERT_FALSE(caller.waitResponse(200, 20s).isEmpty()) << trace().toStdString();
    EXPECT_EQ(tapi->LineClose(), LineResult::Success);
    QUdpSocket next;
    EXPECT_TRUE(next.bind(QHostAddress::LocalHost, config.listenPort)) << next.errorString().toStdString();
}

// No open() here: another socket holds the listen port, so LineOpen fails with
// ResourceUnavailable; once the port is free the same Tapi opens, so the failed open left no lock
// behind.
TEST_F(SipLine, APortInUseFailsTheOpenAndReleasesTheLock) {
    QUdpSocket squatter;
    ASSERT_TRUE(squatter.bind(QHostAddress::LocalHost, config.listenPort));
    Tapi line(backends(config));
    line.setLineIndex(1);
    EXPECT_EQ(line.LineOpen(6, 6), LineResult::ResourceUnavailable);
    squatter.close();
    EXPECT_EQ(line.LineOpen(6, 6), LineResult::Success);
}

// One row of the dialUri table: registers adds an account and registrar to the config, and an
// empty uri means the text must be refused.
struct DialCase {
    const char* name;
    const char* number;
    bool registers;
    const char* uri;
};

// Each row gets a fresh config. Formatting is dropped from numbers, so "(555) 123-4567" becomes
// 5551234567, and '#' is percent-escaped as %23. A number is routed only through a configured
// registrar, while text with a line break, blank text or words give an empty string.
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

namespace {

namespace scenario = zolt::test::scenario;
using zolt::test::Sipp;

// A Sipp target: the line's loopback host and port, with no scheme.
QString target(const sip::SipConfig& config) {
    return QStringLiteral("127.0.0.1:%1").arg(config.listenPort);
}

// The URI the line dials to reach a Sipp callee on the given port.
QString lineTarget(quint16 port) {
    return QStringLiteral("sip:callee@127.0.0.1:%1").arg(port);
}

// Touch-tone keys as they sound on a line, u-law encoded: 100 ms of tone,
// 100 ms of quiet each, after half a second of quiet.
QByteArray ulawKeys(const QString& keys) {
    // The low and high frequencies of the keypad keys this file sends; a key not listed gets the
    // pair (0, 0).
    static const QHash<QChar, std::pair<double, double>> tones{
        {QLatin1Char('1'), {697, 1209}}, {QLatin1Char('4'), {770, 1209}}, {QLatin1Char('7'), {852, 1209}},
        {QLatin1Char('0'), {941, 1336}}, {QLatin1Char('#'), {941, 1477}}, {QLatin1Char('9'), {852, 1477}}};
    // 4000 samples is half a second at 8 kHz, and each key then adds 800 samples of tone and 800
    // of quiet, 100 ms each.
    QVector<qint16> audio(4000, 0);
    for (const QChar key : keys) {
        const auto [low, high] = tones.value(key);
        const QVector<qint16> a = zolt::test::sine(800, low, 8000, 6000);
        const QVector<qint16> b = zolt::test::sine(800, high, 8000, 6000);
        for (int i = 0; i < 800; ++i)
            audio.append(qint16(a[i] + b[i]));
        audio += QVector<qint16>(800, 0);
    }
    // A final second of quiet; for "47#" the audio comes to 4000 + 3 × 1600 + 8000 = 16800
    // samples, 2.1 s, before u-law encoding.
    audio += QVector<qint16>(8000, 0);
    return zolt::test::ulaw(audio);
}

// The Sipp offer has PCMU only, so no telephone events are agreed and the line must find the keys
// in the audio itself. The full event list, ending with Disconnected from the caller's BYE, must
// match exactly, and the WaveIn audio must decode to the same keys.
TEST_F(SipLine, InBandKeysAndTheCallersByeWhenNoTelephoneEventsWereAgreed) {
    open();
    QObject::connect(tapi.get(), &Tapi::Ring, tapi.get(), [&](long) { tapi->LineAnswer(); });
    QVector<qint16> heard;
    QObject::connect(tapi.get(), &Tapi::Connected, tapi.get(), [&] {
        tapi->LineMonitorDigits(true);
        QObject::connect(lineAudioForDevice(tapi->GetID(LineIdClass::WaveIn)), &LineAudio::received,
                         tapi.get(), [&](const QVector<qint16>& f) { heard += f; });
    });
    const QString keys = install.file(QStringLiteral("keys.ulaw"));
    {
        QFile f(keys);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ulawKeys(QStringLiteral("47#")));
    }
    // The scenario takes the answer as 200, plays the key file, then sends BYE.
    Sipp caller(
        scenario::invite(scenario::pcmuOnlySdp(), QStringLiteral("200"), scenario::playAndBye(keys, 3000)),
        target(config));
    ASSERT_TRUE(caller.start());
    EXPECT_EQ(caller.waitExit(), 0) << caller.output().toStdString() << caller.messages().toStdString();
    ASSERT_TRUE(waitUntil([&] { return events->has(QStringLiteral("Disconnected")); }, 15s))
        << trace().toStdString();
    EXPECT_EQ(events->events,
              (QStringList{QStringLiteral("IncomingCall"), QStringLiteral("Ring 1"),
                           QStringLiteral("CallerID Bob Caller|+15550001"), QStringLiteral("Connected"),
                           QStringLiteral("Digit 4"), QStringLiteral("Digit 7"), QStringLiteral("Digit #"),
                           QStringLiteral("Disconnected")}))
        << trace().toStdString();
    EXPECT_EQ(zolt::test::detectKeys(heard), QStringLiteral("47#"));
}

TEST_F(SipLine, AFarEndThatStopsSendingAudioIsHungUpOn) {
    // With a 1.5 s RTP timeout and a caller that answers and then only waits for BYE, the line
    // must end the connected call itself, and the caller's scenario must see that BYE to exit 0.
    config.rtpTimeoutMs = 1500;
    open();
    QObject::connect(tapi.get(), &Tapi::Ring, tapi.get(), [&](long) { tapi->LineAnswer(); });
    Sipp caller(scenario::invite(scenario::pcmuOnlySdp(), QStringLiteral("200"), scenario::awaitBye()),
                target(config));
    ASSERT_TRUE(caller.start());
    EXPECT_EQ(caller.waitExit(), 0) << caller.output().toStdString() << caller.messages().toStdString();
    ASSERT_TRUE(waitUntil([&] { return events->has(QStringLiteral("Disconnected")); }, 15s))
        << trace().toStdString();
    EXPECT_TRUE(events->has(QStringLiteral("Connected")));
}

// While the first call still rings, a second INVITE, expected by its scenario to get 486, must not
// show as another IncomingCall, and the first call can still be answered.
TEST_F(SipLine, ASecondCallWhileOneIsInProgressGetsBusy) {
    open();
    Baresip first({});
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(first.command(QStringLiteral("dial"), lineUri(config)));
    ASSERT_TRUE(waitUntil([&] { return events->has(QStringLiteral("Ring 1")); }, 15s));
    Sipp second(scenario::invite(scenario::pcmuOnlySdp(), QStringLiteral("486")), target(config));
    ASSERT_TRUE(second.start());
    EXPECT_EQ(second.waitExit(), 0) << second.messages().toStdString();
    EXPECT_EQ(events->count(QStringLiteral("IncomingCall")), 1);
    // The first call goes on.
    EXPECT_EQ(tapi->LineAnswer(), LineResult::Success);
    EXPECT_TRUE(first.waitEvent(QStringLiteral("CALL_ESTABLISHED")));
}

// An SDP body to offer; bracketed fields are SIPp keywords that it fills in when sending.
struct BadOffer {
    const char* name;
    const char* sdp;
};

// Each offer must be refused with 488, then raw datagrams that are not SIP, a broken request line
// and 3000 bytes of filler, must leave no events; after all of it a normal call still connects.
TEST_F(SipLine, MalformedOffersAreRefusedAndTheLineGoesOn) {
    open();
    const BadOffer offers[] = {
        {"not a description", "this is not SDP\n"},
        {"no audio format we speak", "v=0\no=x 1 1 IN IP4 [local_ip]\ns=-\nc=IN IP4 [media_ip]\nt=0 0\n"
                                     "m=audio [media_port] RTP/AVP 3\na=rtpmap:3 GSM/8000\n"},
        {"no address", "v=0\no=x 1 1 IN IP4 [local_ip]\ns=-\nt=0 0\nm=audio [media_port] RTP/AVP 0\n"},
        {"audio refused", "v=0\no=x 1 1 IN IP4 [local_ip]\ns=-\nc=IN IP4 [media_ip]\nt=0 0\n"
                          "m=audio 0 RTP/AVP 0\n"},
        {"a dynamic type without its rtpmap", "v=0\no=x 1 1 IN IP4 [local_ip]\ns=-\nc=IN IP4 [media_ip]\n"
                                              "t=0 0\nm=audio [media_port] RTP/AVP 96\n"},
    };
    for (const BadOffer& offer : offers) {
        Sipp caller(scenario::invite(QString::fromLatin1(offer.sdp), QStringLiteral("488")), target(config));
        ASSERT_TRUE(caller.start());
        EXPECT_EQ(caller.waitExit(), 0) << offer.name << caller.messages().toStdString();
    }
    // Bytes that are no SIP at all.
    QUdpSocket junk;
    ASSERT_TRUE(zolt::test::bindUnusedPort(junk));
    junk.writeDatagram(QByteArray("INVITE \x01\x02\r\n\r\n garbage", 22), QHostAddress::LocalHost,
                       config.listenPort);
    junk.writeDatagram(QByteArray(3000, 'x'), QHostAddress::LocalHost, config.listenPort);
    EXPECT_TRUE(events->events.isEmpty()) << trace().toStdString();

    QObject::connect(tapi.get(), &Tapi::Ring, tapi.get(), [&](long) { tapi->LineAnswer(); });
    Baresip peer({});
    ASSERT_TRUE(peer.start());
    ASSERT_TRUE(peer.command(QStringLiteral("dial"), lineUri(config)));
    EXPECT_TRUE(peer.waitEvent(QStringLiteral("CALL_ESTABLISHED")));
}

// The m= line and attributes of a session description, without the port.
QByteArrayList mediaLines(const QByteArray& message) {
    QByteArrayList lines;
    // The body starts after the first blank line. For "m=audio 4000 RTP/AVP 0" the kept line is
    // "m=audio RTP/AVP 0", so answers from calls on different ports compare equal; c= and o= lines
    // are dropped.
    const QByteArray body = message.mid(message.indexOf("\r\n\r\n") + 4);
    for (QByteArray line : body.split('\n')) {
        line = line.trimmed();
        if (line.startsWith("m=audio "))
            lines << "m=audio" + line.mid(line.indexOf(' ', 8));
        else if (line.startsWith("a="))
            lines << line;
    }
    return lines;
}

// An offer's payload numbers and rtpmap lines; when answerHas is empty, the answer to the bare
// offer must equal the answer to the offer with its rtpmap lines.
struct StaticOffer {
    const char* name;
    QByteArray formats;
    QByteArray rtpmaps;
    // Of the answer; absent: the answer to the same offer with its rtpmap lines.
    QByteArray answerHas;
    QByteArray answerLacks;
};

// Static payload types need no rtpmap line: an offer naming PCMU or PCMA by
// number alone is answered as the same offer with its rtpmap lines. A
// dynamic type (telephone events) is nothing without its own.
TEST_F(SipLine, AStaticPayloadTypeWithoutItsRtpmapIsAnsweredAsWithIt) {
    open();
    QObject::connect(tapi.get(), &Tapi::Ring, tapi.get(), [&](long) { tapi->LineAnswer(); });
    // The answer to an offer of these formats with these rtpmap lines, from
    // a caller of its own.
    const auto answer = [&](const QByteArray& formats, const QByteArray& rtpmaps) {
        // Each call starts from an empty trace, so Disconnected and Idle below belong to this
        // call.
        events->events.clear();
        zolt::test::UdpCaller caller;
        if (!caller.bind()) {
            ADD_FAILURE() << "no ports for the caller";
            return QByteArrayList();
        }
        QByteArray offer = caller.offer();
        // The caller's own PCMU offer has its format list and rtpmap replaced; with empty rtpmaps
        // the numbers stand alone.
        offer.replace("RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n", "RTP/AVP " + formats + "\r\n" + rtpmaps);
        caller.send(caller.invite(config.listenPort, offer));
        const QByteArray answered = caller.waitResponse(200, 20s);
        if (answered.isEmpty()) {
            ADD_FAILURE() << "not answered: " << caller.statuses().size() << " " << trace().toStdString();
            return QByteArrayList();
        }
        // ACK and BYE end the call from the caller's side; the line still needs a drop to reach
        // Idle before the next offer.
        caller.ack();
        caller.bye();
        EXPECT_TRUE(waitUntil([&] { return events->has(QStringLiteral("Disconnected")); }, 15s))
            << trace().toStdString();
        EXPECT_EQ(tapi->LineDrop(), LineResult::Success);
        EXPECT_TRUE(waitUntil([&] { return events->has(QStringLiteral("Idle")); }));
        return mediaLines(answered);
    };
    // Offering 101 with no rtpmap must leave only PCMU in the answer, with no telephone-event
    // line.
    const StaticOffer offers[] = {
        {"PCMU", "0", "a=rtpmap:0 PCMU/8000\r\n", {}, {}},
        {"PCMA", "8", "a=rtpmap:8 PCMA/8000\r\n", {}, {}},
        {"PCMA before PCMU", "8 0", "a=rtpmap:8 PCMA/8000\r\na=rtpmap:0 PCMU/8000\r\n", {}, {}},
        {"telephone events without their rtpmap", "0 101", "a=rtpmap:0 PCMU/8000\r\n", "m=audio RTP/AVP 0",
         "telephone-event"},
    };
    for (const StaticOffer& o : offers) {
        SCOPED_TRACE(o.name);
        const QByteArrayList bare = answer(o.formats, {});
        ASSERT_FALSE(bare.isEmpty());
        if (!o.answerHas.isEmpty()) {
            EXPECT_TRUE(bare.contains(o.answerHas)) << bare.join('|').constData();
            EXPECT_FALSE(bare.join('|').contains(o.answerLacks)) << bare.join('|').constData();
            continue;
        }
        EXPECT_EQ(bare, answer(o.formats, o.rtpmaps));
        // The answer keeps the offer's first format first: for "8 0", left(1) is "8", so the m=
        // line must start "m=audio RTP/AVP 8".
        EXPECT_TRUE(bare.value(0).startsWith("m=audio RTP/AVP " + o.formats.left(1)))
            << bare.value(0).constData();
    }
}

// A final status for the refusing scenario and the ring time it is given first.
struct Refusal {
    int status;
    int ringMs;
};

TEST_F(SipLine, AnOutgoingCallRefusedOrUnansweredEndsWithoutAConnect) {
    open();
    // One fresh Sipp callee per refusal: 486 with no ringing, then 408 after 500 ms.
    for (const Refusal r : {Refusal{486, 0}, Refusal{408, 500}}) {
        Sipp callee(scenario::refuse(r.status, r.ringMs), QString());
        ASSERT_TRUE(callee.start());
        events->events.clear();
        ASSERT_EQ(tapi->Dial(lineTarget(callee.port())), LineResult::Success);
        ASSERT_TRUE(waitUntil([&] { return events->has(QStringLiteral("Disconnected")); }, 20s))
            << r.status << " " << trace().toStdString() << callee.messages().toStdString();
        // A refused call shows Dialing and Disconnected and nothing between, so no Connected.
        EXPECT_EQ(events->events, (QStringList{QStringLiteral("Dialing"), QStringLiteral("Disconnected")}));
        EXPECT_EQ(tapi->LineDrop(), LineResult::Success);
        ASSERT_TRUE(waitUntil([&] { return events->has(QStringLiteral("Idle")); }));
        EXPECT_EQ(callee.waitExit(), 0) << r.status << callee.messages().toStdString();
    }
}

TEST_F(SipLine, AnOutgoingCallNobodyAnswersIsCancelledAfterTheDialTime) {
    // With a 1.5 s dial timeout and a callee that rings until cancelled, the line must give up on
    // its own, and the callee scenario must end cleanly.
    config.dialTimeoutMs = 1500;
    open();
    Sipp callee(scenario::ringUntilCancel(), QString());
    ASSERT_TRUE(callee.start());
    ASSERT_EQ(tapi->Dial(lineTarget(callee.port())), LineResult::Success);
    ASSERT_TRUE(waitUntil([&] { return events->has(QStringLiteral("Disconnected")); }, 20s))
        << trace().toStdString();
    EXPECT_FALSE(events->has(QStringLiteral("Connected")));
    EXPECT_EQ(callee.waitExit(), 0) << callee.messages().toStdString() << callee.output().toStdString();
}

TEST_F(SipLine, RegistersWithADigestAndNeverSendsThePassword) {
    // The registrar scenario starts first so its port is known before open(), which starts the
    // registration. The captured messages must carry a digest Authorization header and never the
    // password text itself.
    Sipp registrar(scenario::registrar(QStringLiteral("100"), QStringLiteral("s3cret-pw")), QString());
    ASSERT_TRUE(registrar.start());
    config.account = QStringLiteral("100");
    config.password = QStringLiteral("s3cret-pw");
    config.registrar = QStringLiteral("127.0.0.1:%1").arg(registrar.port());
    open();
    EXPECT_EQ(registrar.waitExit(), 0)
        << registrar.messages().toStdString() << registrar.output().toStdString();
    const QString messages = registrar.messages();
    EXPECT_TRUE(messages.contains(QStringLiteral("Authorization: Digest"))) << messages.toStdString();
    EXPECT_FALSE(messages.contains(QStringLiteral("s3cret-pw")));
}

} // namespace
