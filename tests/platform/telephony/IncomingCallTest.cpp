/*
 * Drives whole incoming calls end to end: each test opens a Tapi line in a temporary install and
 * starts the linesim program as the far end with command-line options. Qt connections on Tapi
 * signals do the service's part, such as answering on Ring and wiring LineAudio on Connected.
 * Results are checked on three sides. LineEvents records the service's events as ordered texts,
 * linesim reports its stdout lines and exit code, and audio is compared sample for sample with
 * findSamples or decoded with detectKeys.
 */
#include "LineEvents.h"
#include "LineTestSupport.h"

#include "platform/telephony/LineAudio.h"
#include "platform/telephony/SimProtocol.h"
#include "platform/telephony/Tapi.h"
#include "platform/wave/Wave.h"
#include "tests/support/Programs.h"
#include "tests/support/TempInstall.h"

#include <QFile>
#include <QProcessEnvironment>

#include <sndfile.h>

#include <gtest/gtest.h>

using namespace zolt::telephony;
using zolt::test::LineEvents;
using zolt::test::LinesimRun;
using zolt::test::TempInstall;
using zolt::test::waitUntil;

namespace {

// Replaces each linesim line that begins with "CAPTURED " by a bare "CAPTURED", since its trailing
// number is the capture's sample total and depends on how long the call ran; the first test checks
// that number separately against the file it reads back.
QStringList withoutCount(QStringList lines) {
    for (QString& line : lines) {
        if (line.startsWith(QLatin1String("CAPTURED ")))
            line = QStringLiteral("CAPTURED");
    }
    return lines;
}

// Answers at the second ring, so the caller id sent between the rings is reported first; then it
// plays a sweep into the line, turns on digit monitoring and drops the call once linesim has sent
// 12# and the playback queue has drained.
TEST(IncomingCall, AWholeCallWithCallerIdAudioAndDigits) {
    TempInstall install;
    Tapi tapi;
    LineEvents events(&tapi);
    ASSERT_EQ(tapi.LineOpen(6, 6), LineResult::Success);
    // Before any call no LineAudio is bound to the line's wave-out device id; after the call the
    // wave-in lookup must be null again.
    EXPECT_EQ(lineAudioForDevice(tapi.GetID(LineIdClass::WaveOut)), nullptr) << "no call, no audio";

    // say goes to say.wav for linesim to speak at answer; played is a separate 4000-sample sweep
    // at amplitude 9000 that the service sends the other way, so each direction can be searched
    // for on its own.
    const QVector<qint16> say = zolt::test::sweep(8000);
    ASSERT_TRUE(zolt::test::writeWave(install.file(QStringLiteral("say.wav")), say));
    const QVector<qint16> played = zolt::test::sweep(4000, 8000, 9000);

    QVector<qint16> received;
    int drained = 0;
    bool closed = false;
    QObject::connect(&tapi, &Tapi::Ring, &tapi, [&](long count) {
        // Only ring 2 answers, giving the expected order Ring 1, CallerID, Ring 2, Connected.
        if (count == 2) {
            EXPECT_EQ(tapi.LineAnswer(), LineResult::Success);
        }
    });
    QObject::connect(&tapi, &Tapi::Connected, &tapi, [&] {
        EXPECT_TRUE(tapi.IsCallConnected());
        // Both device ids resolve to one LineAudio object, which delivers what the caller sends
        // and accepts what the line plays.
        LineAudio* in = lineAudioForDevice(tapi.GetID(LineIdClass::WaveIn));
        LineAudio* out = lineAudioForDevice(tapi.GetID(LineIdClass::WaveOut));
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(in, out);
        QObject::connect(in, &LineAudio::received, &tapi, [&](const QVector<qint16>& frame) {
            // Every received frame has exactly kLineFrameSamples samples; frames are appended in
            // arrival order so the caller's sweep can later be found contiguous in received.
            EXPECT_EQ(frame.size(), kLineFrameSamples);
            received += frame;
        });
        QObject::connect(out, &LineAudio::playbackDrained, &tapi, [&] { ++drained; });
        QObject::connect(out, &LineAudio::closed, &tapi, [&] { closed = true; });
        EXPECT_EQ(tapi.LineMonitorDigits(true), LineResult::Success);
        out->write(played);
        // Right after write the whole block is still queued, so pendingSamples equals its length;
        // playbackDrained fires once that queue has emptied.
        EXPECT_EQ(out->pendingSamples(), played.size());
    });

    // linesim plays a caller with number 5551234 and name Alice Smith, rings every 300 ms, speaks
    // say.wav once answered, sends the keys 1, 2 and #, and records everything the line sends into
    // out.wav.
    LinesimRun call({QStringLiteral("call"), QStringLiteral("--from"), QStringLiteral("5551234"),
                     QStringLiteral("--name"), QStringLiteral("Alice Smith"), QStringLiteral("--ring-ms"),
                     QStringLiteral("300"), QStringLiteral("--say-at-answer"), QStringLiteral("--say"),
                     install.file(QStringLiteral("say.wav")), QStringLiteral("--digits"),
                     QStringLiteral("12#"), QStringLiteral("--capture"),
                     install.file(QStringLiteral("out.wav"))},
                    install.path());
    ASSERT_TRUE(call.waitFor(QStringLiteral("DIGITS"))) << call.errors().toStdString();
    // DIGITS only says linesim sent the keys, so the wait also needs three Digit events (count
    // matches by prefix) and a drained playback before dropping; on timeout the message shows the
    // counter, the events and linesim's lines.
    ASSERT_TRUE(waitUntil([&] { return drained > 0 && events.count(QStringLiteral("Digit")) == 3; }))
        << drained << " " << events.events.join(QLatin1Char('|')).toStdString() << " "
        << call.lines().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(tapi.LineDrop(), LineResult::Success);
    EXPECT_EQ(call.waitExit(), 0) << call.errors().toStdString();
    // Idle is awaited as an event instead of being assumed once LineDrop returns.
    ASSERT_TRUE(waitUntil([&] { return events.has(QStringLiteral("Idle")); }));

    // The CallerID event joins name and number with "|", while linesim prints the number before
    // the name.
    EXPECT_EQ(events.events,
              (QStringList{QStringLiteral("IncomingCall"), QStringLiteral("Ring 1"),
                           QStringLiteral("CallerID Alice Smith|5551234"), QStringLiteral("Ring 2"),
                           QStringLiteral("Connected"), QStringLiteral("Digit 1"), QStringLiteral("Digit 2"),
                           QStringLiteral("Digit #"), QStringLiteral("Idle")}));
    // linesim's view of the same call: SAID after answering, DROPPED when the service ended it,
    // then the capture report before IDLE.
    EXPECT_EQ(withoutCount(call.lines()),
              (QStringList{QStringLiteral("RING 1"), QStringLiteral("CALLERID 5551234 Alice Smith"),
                           QStringLiteral("RING 2"), QStringLiteral("ANSWERED"), QStringLiteral("SAID"),
                           QStringLiteral("DIGITS 12#"), QStringLiteral("DROPPED"),
                           QStringLiteral("CAPTURED"), QStringLiteral("IDLE")}));
    // The single write drained exactly once, and the audio object reported closed when the call
    // ended.
    EXPECT_EQ(drained, 1);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(tapi.IsCallConnected());
    EXPECT_EQ(lineAudioForDevice(tapi.GetID(LineIdClass::WaveIn)), nullptr);

    // The caller's words arrive sample for sample, the keys also in the audio.
    EXPECT_GE(zolt::test::findSamples(received, say), 0);
    EXPECT_EQ(zolt::test::detectKeys(received), QStringLiteral("12#"));

    // What the line played is in the capture, sample for sample.
    const zolt::test::WaveData capture = zolt::test::readWave(install.file(QStringLiteral("out.wav")));
    EXPECT_EQ(capture.rate, 8000);
    EXPECT_EQ(capture.channels, 1);
    EXPECT_EQ(capture.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // The played sweep appears unchanged in the 8000 Hz mono 16-bit capture, and linesim's
    // CAPTURED line names exactly the capture's sample count.
    EXPECT_GE(zolt::test::findSamples(capture.samples, played), 0);
    EXPECT_TRUE(call.has(QStringLiteral("CAPTURED %1").arg(capture.samples.size())));
}

// A file played into the line is refilled as the line sends it, many times
// its queue's lead: the caller hears it whole and unbroken. What the caller
// says is recorded sample for sample meanwhile.
TEST(IncomingCall, APlayedFileIsHeardUnbrokenAndTheCallerIsRecordedSampleForSample) {
    TempInstall install;
    Tapi tapi;
    LineEvents events(&tapi);
    ASSERT_EQ(tapi.LineOpen(6, 6), LineResult::Success);
    // greeting is 16000 samples at 8000 Hz, two seconds of audio; say is 12000 samples.
    const QVector<qint16> greeting = zolt::test::sweep(16000, 8000, 9000);
    const QVector<qint16> say = zolt::test::sweep(12000);
    ASSERT_TRUE(zolt::test::writeWave(install.file(QStringLiteral("greeting.wav")), greeting));
    ASSERT_TRUE(zolt::test::writeWave(install.file(QStringLiteral("say.wav")), say));
    const QString recorded = install.file(QStringLiteral("recorded.wav"));

    zolt::wave::Wave wave;
    ASSERT_EQ(wave.Open(), zolt::wave::result::kOk);
    int playEnded = 0;
    // PlayEnded is counted so the test can wait until the whole greeting has gone out.
    QObject::connect(&wave, &zolt::wave::Wave::PlayEnded, &tapi, [&] { ++playEnded; });
    QObject::connect(&tapi, &Tapi::Ring, &tapi, [&](long) { tapi.LineAnswer(); });
    // Here zolt::wave::Wave carries the audio: on Connected it plays greeting.wav to the wave-out
    // device id and records the wave-in id into recorded.wav as PCM.
    QObject::connect(&tapi, &Tapi::Connected, &tapi, [&] {
        const auto& pcm = zolt::mdlWaveFormats::table().gwfPCM;
        EXPECT_EQ(
            wave.Play(install.file(QStringLiteral("greeting.wav")), int(tapi.GetID(LineIdClass::WaveOut))),
            zolt::wave::result::kOk);
        EXPECT_EQ(wave.StartRecord(int(tapi.GetID(LineIdClass::WaveIn)), recorded, pcm, pcm, 0, true),
                  zolt::wave::result::kOk);
    });

    LinesimRun call({QStringLiteral("call"), QStringLiteral("--from"), QStringLiteral("5551234"),
                     QStringLiteral("--ring-ms"), QStringLiteral("300"), QStringLiteral("--say-at-answer"),
                     QStringLiteral("--say"), install.file(QStringLiteral("say.wav")),
                     QStringLiteral("--capture"), install.file(QStringLiteral("heard.wav"))},
                    install.path());
    // Recording stops only after linesim reports SAID and the greeting's play has ended once, and
    // both happen before the call is dropped.
    ASSERT_TRUE(call.waitFor(QStringLiteral("SAID"))) << call.errors().toStdString();
    ASSERT_TRUE(waitUntil([&] { return playEnded == 1; }));
    EXPECT_EQ(wave.StopRecord(), zolt::wave::result::kOk);
    EXPECT_EQ(tapi.LineDrop(), LineResult::Success);
    EXPECT_EQ(call.waitExit(), 0) << call.errors().toStdString();

    EXPECT_EQ(wave.LastPlayError(), zolt::wave::result::kOk);
    const zolt::test::WaveData heard = zolt::test::readWave(install.file(QStringLiteral("heard.wav")));
    // heard.wav is linesim's capture of the line, so the full greeting must appear in it without a
    // gap; the recording must hold the caller's sweep sample for sample at 8000 Hz.
    EXPECT_GE(zolt::test::findSamples(heard.samples, greeting), 0);
    const zolt::test::WaveData recording = zolt::test::readWave(recorded);
    EXPECT_EQ(recording.rate, 8000);
    EXPECT_GE(zolt::test::findSamples(recording.samples, say), 0);
}

// Without --from or --name linesim sends no caller id, so no CallerID event is expected; it rings
// twice and hangs up unanswered.
TEST(IncomingCall, CallerWithoutCallerIdHangsUpBeforeTheAnswer) {
    TempInstall install;
    Tapi tapi;
    LineEvents events(&tapi);
    ASSERT_EQ(tapi.LineOpen(6, 6), LineResult::Success);
    LinesimRun call({QStringLiteral("call"), QStringLiteral("--rings"), QStringLiteral("2"),
                     QStringLiteral("--ring-ms"), QStringLiteral("200")},
                    install.path());
    EXPECT_EQ(call.waitExit(), 0) << call.errors().toStdString();
    EXPECT_EQ(call.lines(), (QStringList{QStringLiteral("RING 1"), QStringLiteral("RING 2"),
                                         QStringLiteral("HANGUP"), QStringLiteral("IDLE")}));
    ASSERT_TRUE(waitUntil([&] { return events.has(QStringLiteral("Disconnected")); }));
    EXPECT_EQ(events.events, (QStringList{QStringLiteral("IncomingCall"), QStringLiteral("Ring 1"),
                                          QStringLiteral("Ring 2"), QStringLiteral("Disconnected")}));
    // After Disconnected the call can no longer be answered, yet it exists until dropped: the
    // first LineDrop succeeds and leads to Idle, the second finds no call.
    EXPECT_EQ(tapi.LineAnswer(), LineResult::InvalidCallState) << "nobody left to answer";
    EXPECT_EQ(tapi.LineDrop(), LineResult::Success);
    ASSERT_TRUE(waitUntil([&] { return events.has(QStringLiteral("Idle")); }));
    EXPECT_EQ(tapi.LineDrop(), LineResult::NoCall);
}

TEST(IncomingCall, CallerHangsUpAfterTheAnswerAndTheLineGoesIdleByItself) {
    TempInstall install;
    Tapi tapi;
    LineEvents events(&tapi);
    ASSERT_EQ(tapi.LineOpen(6, 6), LineResult::Success);
    bool closed = false;
    QObject::connect(&tapi, &Tapi::Ring, &tapi, [&](long) { tapi.LineAnswer(); });
    QObject::connect(&tapi, &Tapi::Connected, &tapi, [&] {
        // The wave-in LineAudio is looked up only once connected, so its closed signal is hooked
        // up from the Connected handler.
        QObject::connect(lineAudioForDevice(tapi.GetID(LineIdClass::WaveIn)), &LineAudio::closed, &tapi,
                         [&] { closed = true; });
    });
    // linesim hangs up on its own 300 ms after being answered at the first ring.
    LinesimRun call({QStringLiteral("call"), QStringLiteral("--ring-ms"), QStringLiteral("200"),
                     QStringLiteral("--hangup-ms"), QStringLiteral("300")},
                    install.path());
    EXPECT_EQ(call.waitExit(), 0) << call.errors().toStdString();
    EXPECT_EQ(call.lines(), (QStringList{QStringLiteral("RING 1"), QStringLiteral("ANSWERED"),
                                         QStringLiteral("HANGUP"), QStringLiteral("IDLE")}));
    ASSERT_TRUE(waitUntil([&] { return events.has(QStringLiteral("Disconnected")); }));
    EXPECT_TRUE(closed);
    EXPECT_FALSE(tapi.IsCallConnected());
    // Nobody drops it here: the line still ends the call.
    ASSERT_TRUE(waitUntil([&] { return events.has(QStringLiteral("Idle")); }, std::chrono::seconds(15)));
    EXPECT_EQ(events.events, (QStringList{QStringLiteral("IncomingCall"), QStringLiteral("Ring 1"),
                                          QStringLiteral("Connected"), QStringLiteral("Disconnected"),
                                          QStringLiteral("Idle")}));
}

TEST(IncomingCall, AFarEndThatVanishesIsAHangUp) {
    TempInstall install;
    Tapi tapi;
    LineEvents events(&tapi);
    ASSERT_EQ(tapi.LineOpen(6, 6), LineResult::Success);
    QObject::connect(&tapi, &Tapi::Ring, &tapi, [&](long) { tapi.LineAnswer(); });
    LinesimRun call({QStringLiteral("call"), QStringLiteral("--ring-ms"), QStringLiteral("200")},
                    install.path());
    ASSERT_TRUE(call.waitFor(QStringLiteral("ANSWERED")));
    ASSERT_TRUE(waitUntil([&] { return events.has(QStringLiteral("Connected")); }));
    LineAudio* audio = lineAudioForDevice(tapi.GetID(LineIdClass::WaveOut));
    ASSERT_NE(audio, nullptr);
    // The line keeps sending into a socket nobody reads any more.
    audio->write(zolt::test::sine(16000, 440));
    // Killing linesim abruptly, with no HANGUP sent, must still be reported as Disconnected; the
    // queued tone is then discarded, leaving the audio inactive with nothing pending.
    call.kill();
    ASSERT_TRUE(waitUntil([&] { return events.has(QStringLiteral("Disconnected")); }));
    EXPECT_FALSE(audio->isActive());
    EXPECT_EQ(audio->pendingSamples(), 0);
    // The call still has to be dropped before the line reaches Idle.
    EXPECT_EQ(tapi.LineDrop(), LineResult::Success);
    ASSERT_TRUE(waitUntil([&] { return events.has(QStringLiteral("Idle")); }));

    // The line takes the next call.
    LinesimRun next({QStringLiteral("call"), QStringLiteral("--ring-ms"), QStringLiteral("200"),
                     QStringLiteral("--hangup-ms"), QStringLiteral("100")},
                    install.path());
    // The second caller hangs up 100 ms after its answer; ANSWERED shows the same Ring handler
    // answers on the line that was just reused.
    EXPECT_EQ(next.waitExit(), 0) << next.errors().toStdString();
    EXPECT_TRUE(next.has(QStringLiteral("ANSWERED")));
}

TEST(IncomingCall, OneCallAtATimeAndOnlyWhereItFits) {
    TempInstall install;
    Tapi tapi;
    LineEvents events(&tapi);
    ASSERT_EQ(tapi.LineOpen(6, 6), LineResult::Success);
    // With no call, LineAnswer and LineMonitorDigits both report NoCall.
    EXPECT_EQ(tapi.LineAnswer(), LineResult::NoCall);
    EXPECT_EQ(tapi.LineMonitorDigits(true), LineResult::NoCall);

    // first rings up to 30 times at 300 ms, so it is still ringing through the checks below.
    LinesimRun first({QStringLiteral("call"), QStringLiteral("--ring-ms"), QStringLiteral("300"),
                      QStringLiteral("--rings"), QStringLiteral("30")},
                     install.path());
    ASSERT_TRUE(first.waitFor(QStringLiteral("RING 1")));
    EXPECT_EQ(tapi.Dial(QStringLiteral("5550100")), LineResult::InvalidCallState) << "the line is ringing";

    LinesimRun second({QStringLiteral("call")}, install.path());
    EXPECT_EQ(second.waitExit(), 4);
    EXPECT_TRUE(second.errors().contains(QLatin1String("line 1 is busy"))) << second.errors().toStdString();

    EXPECT_EQ(tapi.LineAnswer(), LineResult::Success);
    // A second answer on a connected call is a call-state error, not NoCall.
    EXPECT_EQ(tapi.LineAnswer(), LineResult::InvalidCallState);
    ASSERT_TRUE(waitUntil([&] { return events.has(QStringLiteral("Connected")); }));
    // Closing the line ends the call for the far end too.
    EXPECT_EQ(tapi.LineClose(), LineResult::Success);
    // linesim reports DROPPED and exits 0 after the close.
    EXPECT_EQ(first.waitExit(), 0) << first.errors().toStdString();
    EXPECT_TRUE(first.has(QStringLiteral("DROPPED")));
}

// A caller rings on whether or not anyone holds the line; once the call is
// over, a line nobody holds goes as before.
TEST(IncomingCall, ACallRingsOnWhileTheLineIsClosedForLong) {
    TempInstall install;
    Tapi tapi;
    LineEvents events(&tapi);
    ASSERT_EQ(tapi.LineOpen(6, 6), LineResult::Success);
    // Five seconds of rings: well beyond the time a line nobody uses is kept.
    LinesimRun call({QStringLiteral("call"), QStringLiteral("--rings"), QStringLiteral("20"),
                     QStringLiteral("--ring-ms"), QStringLiteral("250")},
                    install.path());
    // The line is closed right after the first ring; linesim still rings all 20 times, then hangs
    // up.
    ASSERT_TRUE(waitUntil([&] { return events.has(QStringLiteral("Ring 1")); }));
    EXPECT_EQ(tapi.LineClose(), LineResult::Success);

    EXPECT_EQ(call.waitExit(), 0) << call.errors().toStdString();
    const QStringList lines = call.lines();
    EXPECT_TRUE(lines.contains(QStringLiteral("RING 20"))) << lines.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(lines.mid(lines.size() - 2).join(QLatin1Char(' ')).toStdString(), "HANGUP IDLE");
    const QString socket = zolt::telephony::sim::lineSocketPath(install.path(), 1);
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(socket); }, std::chrono::seconds(10)));
}

TEST(IncomingCall, LinesimFailsClearlyWithoutAService) {
    TempInstall install;
    {
        // With no Tapi at all linesim prints nothing to stdout and exits 2, naming the line it
        // tried.
        LinesimRun call({QStringLiteral("call")}, install.path());
        EXPECT_EQ(call.waitExit(), 2);
        EXPECT_TRUE(call.errors().contains(QLatin1String("no service holds line 1")))
            << call.errors().toStdString();
        EXPECT_TRUE(call.lines().isEmpty());
    }
    {
        // Just closed: the far end is still there for a moment, but nobody holds the line.
        Tapi tapi;
        // LineClose's result is not checked; linesim started right after it still exits 2, with a
        // different message from the case without any service.
        ASSERT_EQ(tapi.LineOpen(6, 6), LineResult::Success);
        tapi.LineClose();
        LinesimRun call({QStringLiteral("call")}, install.path());
        EXPECT_EQ(call.waitExit(), 2);
        EXPECT_TRUE(call.errors().contains(QLatin1String("neither the line nor its modem port is open")))
            << call.errors().toStdString();
    }
    {
        LinesimRun call({QStringLiteral("call"), QStringLiteral("--line"), QStringLiteral("2")},
                        install.path());
        EXPECT_EQ(call.waitExit(), 2);
        EXPECT_TRUE(call.errors().contains(QLatin1String("no service holds line 2")));
    }
}

TEST(IncomingCall, LinesimNoticesTheServiceGoingAway) {
    TempInstall install;
    QProcess holder;
    // The holder inherits the environment with ZOLT_HOME set to the install, so it opens the line
    // there; its first stdout line must be "OPEN 0" before any call is placed.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZOLT_HOME"), install.path());
    holder.setProcessEnvironment(env);
    holder.start(zolt::test::helperPath(QStringLiteral("line_holder")), {QStringLiteral("answer")});
    ASSERT_TRUE(waitUntil([&] { return holder.canReadLine(); }));
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("OPEN 0"));

    LinesimRun call({QStringLiteral("call"), QStringLiteral("--ring-ms"), QStringLiteral("200")},
                    install.path());
    ASSERT_TRUE(call.waitFor(QStringLiteral("ANSWERED"))) << call.errors().toStdString();
    // Killing the holding process mid-call makes linesim exit 3 and say the service went away.
    holder.kill();
    holder.waitForFinished(5000);
    EXPECT_EQ(call.waitExit(), 3);
    EXPECT_TRUE(call.errors().contains(QLatin1String("went away"))) << call.errors().toStdString();
}

} // namespace
