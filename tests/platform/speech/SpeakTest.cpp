/*
 * Tests SpeechEngine speaking into a telephone line's audio. FakeLineAudio records each write and
 * drains its queue on a timer when autoPump is true, or only when a test calls pump(). The
 * SpeakIntoLine fixture routes the engine through a resolver that answers only for kLineId once a
 * line exists, so useLine must create the line before SetAudioOutput can succeed. EndLog collects
 * EndStream and StreamFailed, and the tests check each stream's number and reason, and that no
 * second end follows, after running the event loop with waitUntil and spin.
 */
#include "platform/speech/SpeechEngine.h"
#include "tests/platform/speech/SpeechTestSupport.h"
#include "tests/support/Programs.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace zolt::speech {
namespace {

using namespace std::chrono_literals;
using test::EndLog;
using test::FakeLineAudio;
using test::rms;
using zolt::test::spin;
using zolt::test::waitUntil;

// Every line test routes to this one id: the fixture's resolver answers only for it, and the
// registration test registers its line under it.
constexpr int kLineId = telephony::kLineWaveDeviceBase + 2;
const QString kPrompt = QStringLiteral("You have two new messages. To hear them, press one.");
// Six copies of a long sentence, so speech is still under way when a test stops it, replaces it or
// hangs up.
const QString kLong =
    QStringLiteral("This is a long announcement that goes on and on, sentence after sentence, "
                   "so that there is plenty of time to cut it off in the middle. ")
        .repeated(6);

using Ends = QList<std::pair<long, EndReason>>;

// line_ is declared before engine_, so it is destroyed after the engine that may still hold it;
// log_ comes last because its constructor connects to engine_.
class SpeakIntoLine : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SpeechEngine::IsAvailable());
        // Returns nullptr for any other id and before useLine runs, which is how
        // LineWithoutCallCannotBeChosen gets NoLine.
        engine_.setLineResolver([this](int id) -> telephony::LineAudio* {
            return id == kLineId && line_ ? line_.get() : nullptr;
        });
    }

    // With autoPump false, written samples stay queued until the test calls pump(), so it can
    // observe speech that has been written but not yet played.
    void useLine(bool autoPump) {
        line_ = std::make_unique<FakeLineAudio>(autoPump);
        ASSERT_TRUE(engine_.SetAudioOutput(kLineId).ok());
    }

    std::unique_ptr<FakeLineAudio> line_;
    SpeechEngine engine_;
    EndLog log_{engine_};
};

TEST_F(SpeakIntoLine, DeliversWholeFramesAt8kHzAndEndsOnce) {
    useLine(true);
    const auto started = engine_.Speak(kPrompt);
    ASSERT_TRUE(started.status.ok()) << started.status.description.toStdString();
    // A fresh engine numbers its first stream 1.
    EXPECT_EQ(started.streamNumber, 1);
    EXPECT_TRUE(engine_.isSpeaking());
    // Waits up to 20 s for the end; the 100 ms spin afterwards gives a duplicate end the chance to
    // arrive before the list is compared.
    ASSERT_TRUE(waitUntil([&] { return !log_.ends.isEmpty(); }, 20s));
    spin(100ms);
    EXPECT_EQ(log_.ends, (Ends{{1, EndReason::Completed}}));
    EXPECT_FALSE(engine_.isSpeaking());

    // Each write must be a whole number of line frames, never a partial frame.
    for (const qsizetype size : line_->writeSizes) {
        EXPECT_EQ(size % telephony::kLineFrameSamples, 0);
    }
    // An RMS above 1000 separates speech from silence or near-silence.
    EXPECT_GT(rms(line_->written), 1000.0);

    // The same text in an 8 kHz file: as long, and the same waveform.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("prompt.wav"));
    ASSERT_TRUE(engine_.SpeakToWaveFile(kPrompt, file, kFormat8kHz16BitMono, SpeakFlag::IsXML).ok());
    const auto wave = test::readWave(file);
    // The tolerance is 0.05 * 8000 = 400 samples, that is 50 ms at 8 kHz.
    EXPECT_NEAR(double(line_->written.size()), double(wave.samples.size()), 0.05 * 8000);
    // Compares loudness contours in 400-sample frames (50 ms at 8 kHz), because two renderings
    // differ slightly sample by sample.
    EXPECT_GT(test::envelopeCorrelation(line_->written, wave.samples, 400), 0.8);
}

TEST_F(SpeakIntoLine, EndsOnlyWhenTheLineHasPlayedEverything) {
    useLine(false);
    ASSERT_TRUE(engine_.Speak(QStringLiteral("Hello.")).status.ok());
    // More than 4000 queued samples is over half a second at 8 kHz left unplayed.
    ASSERT_TRUE(waitUntil([&] { return line_->pendingSamples() > 4000; }));
    spin(200ms);
    EXPECT_TRUE(log_.ends.isEmpty()) << "samples still queued on the line";
    // pump() emits playbackDrained synchronously, so the Completed end must arrive before pump
    // returns; the check follows without any wait.
    line_->pump();
    EXPECT_EQ(log_.ends, (Ends{{1, EndReason::Completed}}));
}

// Stop must end the stream with Stopped before it returns, clear the line's queue through
// clearPlayback, and stop all further writes.
TEST_F(SpeakIntoLine, StopCutsOffWithOneEnd) {
    useLine(false);
    ASSERT_TRUE(engine_.Speak(kLong).status.ok());
    ASSERT_TRUE(waitUntil([&] { return !line_->written.isEmpty(); }));
    engine_.Stop();
    EXPECT_EQ(log_.ends, (Ends{{1, EndReason::Stopped}})) << "signalled before Stop returns";
    EXPECT_GE(line_->clears, 1);
    EXPECT_EQ(line_->pendingSamples(), 0);
    EXPECT_FALSE(engine_.isSpeaking());

    // Snapshot of everything written up to Stop; it must not grow afterwards even after waiting
    // and pumping.
    const qsizetype writtenAtStop = line_->written.size();
    spin(300ms);
    line_->pump();
    EXPECT_EQ(line_->written.size(), writtenAtStop) << "nothing more reaches the line";
    EXPECT_EQ(log_.ends.size(), 1);

    // A second Stop with nothing playing must not signal another end.
    engine_.Stop();
    EXPECT_EQ(log_.ends.size(), 1) << "stopping silence signals nothing";
}

// A second Speak while the first is under way ends stream 1 with Stopped before it returns and
// starts stream 2.
TEST_F(SpeakIntoLine, NewTextCutsOffTheCurrentOne) {
    useLine(true);
    ASSERT_TRUE(engine_.Speak(kLong).status.ok());
    const auto second = engine_.Speak(QStringLiteral("Goodbye."));
    EXPECT_EQ(second.streamNumber, 2);
    EXPECT_EQ(log_.ends, (Ends{{1, EndReason::Stopped}}));
    ASSERT_TRUE(waitUntil([&] { return log_.ends.size() == 2; }, 20s));
    spin(100ms);
    // The bound below is 3 * kLineSampleRate samples, three seconds of audio.
    EXPECT_EQ(log_.ends, (Ends{{1, EndReason::Stopped}, {2, EndReason::Completed}}));
    // Far less than the long text: only "Goodbye." was played out.
    EXPECT_LT(line_->written.size(), 3 * telephony::kLineSampleRate);
}

// Speaking empty text stops the current stream but starts none: stream number 0 and an ok status.
TEST_F(SpeakIntoLine, EmptyTextOnlyStops) {
    useLine(false);
    ASSERT_TRUE(engine_.Speak(kLong).status.ok());
    const auto none = engine_.Speak(QString());
    EXPECT_EQ(none.streamNumber, 0);
    EXPECT_TRUE(none.status.ok());
    spin(100ms);
    EXPECT_EQ(log_.ends, (Ends{{1, EndReason::Stopped}}));
}

// hangUp sets active false, clears the queue and emits closed synchronously; the engine must end
// the stream Failed and report LineClosed through StreamFailed before hangUp returns.
TEST_F(SpeakIntoLine, HangUpFailsTheStream) {
    useLine(false);
    ASSERT_TRUE(engine_.Speak(kLong).status.ok());
    ASSERT_TRUE(waitUntil([&] { return !line_->written.isEmpty(); }));
    line_->hangUp();
    EXPECT_EQ(log_.ends, (Ends{{1, EndReason::Failed}}));
    ASSERT_EQ(log_.failures.size(), 1);
    EXPECT_EQ(log_.failures.front().second, ErrorCode::LineClosed);
    spin(200ms);
    EXPECT_EQ(log_.ends.size(), 1);
}

// No line exists yet, so the resolver returns nullptr and routing fails with NoLine and a
// description.
TEST_F(SpeakIntoLine, LineWithoutCallCannotBeChosen) {
    const Result r = engine_.SetAudioOutput(kLineId);
    EXPECT_EQ(r.code, ErrorCode::NoLine);
    EXPECT_FALSE(r.description.isEmpty());

    // Routed while the call was up, spoken after it ended.
    useLine(false);
    // The line is routed while active and then marked inactive: Speak returns NoLine but still
    // hands out a stream number, whose Failed end arrives later from the event loop, not inside
    // Speak.
    line_->active = false;
    const auto started = engine_.Speak(kPrompt);
    EXPECT_EQ(started.status.code, ErrorCode::NoLine);
    EXPECT_TRUE(log_.ends.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !log_.ends.isEmpty(); }));
    EXPECT_EQ(log_.ends, (Ends{{started.streamNumber, EndReason::Failed}}));
    EXPECT_TRUE(line_->written.isEmpty());
}

// The handler speaks again from inside EndStream. repeats reaches 1 and then 2 on the first two
// Completed ends, each starting another stream; at 3 it stops, so exactly three Completed streams,
// numbered 1 to 3, are expected.
TEST_F(SpeakIntoLine, HandlerMaySpeakAgainFromTheEnd) {
    useLine(true);
    int repeats = 0;
    QObject::connect(&engine_, &SpeechEngine::EndStream, &engine_, [&](long, EndReason reason) {
        if (reason == EndReason::Completed && ++repeats < 3) {
            engine_.Speak(QStringLiteral("Again."));
        }
    });
    ASSERT_TRUE(engine_.Speak(QStringLiteral("Once.")).status.ok());
    ASSERT_TRUE(waitUntil([&] { return log_.ends.size() == 3; }, 20s));
    spin(100ms);
    EXPECT_EQ(log_.ends,
              (Ends{{1, EndReason::Completed}, {2, EndReason::Completed}, {3, EndReason::Completed}}));
}

// Without a resolver, the engine finds the line through telephony::registerLineAudio: NoLine
// before registration, success after, and NoLine with a Failed end once it is unregistered.
TEST(SpeakIntoRegisteredLine, FindsTheLineByItsWaveOutId) {
    ASSERT_TRUE(SpeechEngine::IsAvailable());
    SpeechEngine engine;
    EndLog log(engine);
    EXPECT_EQ(engine.SetAudioOutput(kLineId).code, ErrorCode::NoLine);

    FakeLineAudio line(true);
    telephony::registerLineAudio(kLineId, &line);
    ASSERT_TRUE(engine.SetAudioOutput(kLineId).ok());
    ASSERT_TRUE(engine.Speak(QStringLiteral("Hello.")).status.ok());
    ASSERT_TRUE(waitUntil([&] { return !log.ends.isEmpty(); }, 20s));
    EXPECT_EQ(log.ends, (Ends{{1, EndReason::Completed}}));
    EXPECT_GT(rms(line.written), 1000.0);

    // The call is over: the next text has no line to go to.
    telephony::unregisterLineAudio(kLineId);
    const auto after = engine.Speak(QStringLiteral("Hello again."));
    EXPECT_EQ(after.status.code, ErrorCode::NoLine);
    ASSERT_TRUE(waitUntil([&] { return log.ends.size() == 2; }));
    EXPECT_EQ(log.ends.back(), std::make_pair(after.streamNumber, EndReason::Failed));
}

// Two engines speak the same prompt at once on separate lines, b at rate 5. The wait counts total
// ends, so it expects round + 1 ends per engine.
TEST(SpeakTwoVoices, SynthesesDoNotMix) {
    ASSERT_TRUE(SpeechEngine::IsAvailable());
    FakeLineAudio lineA(true);
    FakeLineAudio lineB(true);
    SpeechEngine a;
    SpeechEngine b;
    a.setLineResolver([&](int) { return &lineA; });
    b.setLineResolver([&](int) { return &lineB; });
    ASSERT_TRUE(a.SetAudioOutput(kLineId).ok());
    ASSERT_TRUE(b.SetAudioOutput(kLineId).ok());
    // b speaks faster, so its recording must match a rate-5 reference and not a.
    ASSERT_TRUE(b.SetRate(5).ok());
    EndLog logA(a);
    EndLog logB(b);

    for (int round = 0; round < 2; ++round) {
        lineA.written.clear();
        lineB.written.clear();
        ASSERT_TRUE(a.Speak(kPrompt).status.ok());
        ASSERT_TRUE(b.Speak(kPrompt).status.ok());
        ASSERT_TRUE(
            waitUntil([&] { return logA.ends.size() == round + 1 && logB.ends.size() == round + 1; }, 20s));
        // Only the second round's recordings are compared, after both engines have already spoken
        // once.
        if (round == 0) {
            continue;
        }
        // Each voice keeps its own rate while the other speaks.
        QTemporaryDir dir;
        // A separate engine renders the reference files at the default 8 kHz file format, so their
        // sample counts compare directly with the line recordings.
        SpeechEngine reference;
        ASSERT_TRUE(reference.SpeakToWaveFile(kPrompt, dir.filePath(QStringLiteral("a.wav"))).ok());
        ASSERT_TRUE(reference.SetRate(5).ok());
        ASSERT_TRUE(reference.SpeakToWaveFile(kPrompt, dir.filePath(QStringLiteral("b.wav"))).ok());
        const auto expectA = test::readWave(dir.filePath(QStringLiteral("a.wav"))).samples;
        const auto expectB = test::readWave(dir.filePath(QStringLiteral("b.wav"))).samples;
        EXPECT_NEAR(double(lineA.written.size()), double(expectA.size()), 0.05 * 8000);
        EXPECT_NEAR(double(lineB.written.size()), double(expectB.size()), 0.05 * 8000);
        EXPECT_GT(test::envelopeCorrelation(lineA.written, expectA, 400), 0.8);
        EXPECT_GT(test::envelopeCorrelation(lineB.written, expectB, 400), 0.8);
    }
}

// An engine destroyed while speaking kLong must not disturb a later engine on the same line; after
// a short spin the recording is cleared so only the new engine's speech is measured.
TEST(SpeakLifetime, DestroyingAVoiceMidSpeechLeavesOthersWorking) {
    ASSERT_TRUE(SpeechEngine::IsAvailable());
    FakeLineAudio line(true);
    {
        SpeechEngine doomed;
        doomed.setLineResolver([&](int) { return &line; });
        ASSERT_TRUE(doomed.SetAudioOutput(kLineId).ok());
        ASSERT_TRUE(doomed.Speak(kLong).status.ok());
    }
    spin(100ms);
    line.written.clear();

    SpeechEngine engine;
    engine.setLineResolver([&](int) { return &line; });
    ASSERT_TRUE(engine.SetAudioOutput(kLineId).ok());
    EndLog log(engine);
    ASSERT_TRUE(engine.Speak(kPrompt).status.ok());
    ASSERT_TRUE(waitUntil([&] { return !log.ends.isEmpty(); }, 20s));
    // Stream numbers belong to each engine: the new engine again starts at 1.
    EXPECT_EQ(log.ends, (Ends{{1, EndReason::Completed}}));
    EXPECT_GT(rms(line.written), 1000.0);
}

// Runs only where GetAudioOutputs is empty. Routing to device 0 fails with BadDevice, and Speak
// then returns NoDevice with a positive stream number whose Failed end comes later from the event
// loop.
TEST(SpeakOnDevice, MissingDeviceFailsCleanlyAndStillEnds) {
    ASSERT_TRUE(SpeechEngine::IsAvailable());
    if (!SpeechEngine::GetAudioOutputs().isEmpty()) {
        GTEST_SKIP() << "this machine has a sound device";
    }
    SpeechEngine engine;
    EndLog log(engine);

    const Result routed = engine.SetAudioOutput(0);
    EXPECT_EQ(routed.code, ErrorCode::BadDevice);
    EXPECT_FALSE(routed.description.isEmpty());

    const auto started = engine.Speak(kPrompt);
    EXPECT_EQ(started.status.code, ErrorCode::NoDevice);
    EXPECT_FALSE(started.status.description.isEmpty());
    EXPECT_GT(started.streamNumber, 0);
    EXPECT_FALSE(engine.isSpeaking());
    EXPECT_TRUE(log.ends.isEmpty()) << "the end comes from the event loop";
    ASSERT_TRUE(waitUntil([&] { return !log.ends.isEmpty(); }));
    spin(100ms);
    EXPECT_EQ(log.ends, (Ends{{started.streamNumber, EndReason::Failed}}));
}

// A new engine starts at the 22 kHz format; an unknown format 0 is refused with BadFormat and
// leaves the earlier 8 kHz setting in place.
TEST(SpeakOnDevice, FormatTypesAreCheckedWhenSet) {
    SpeechEngine engine;
    EXPECT_EQ(engine.outputFormat(), kFormat22kHz16BitMono);
    EXPECT_TRUE(engine.SetOutputFormat(kFormat8kHz16BitMono).ok());
    EXPECT_EQ(engine.SetOutputFormat(0).code, ErrorCode::BadFormat);
    EXPECT_EQ(engine.outputFormat(), kFormat8kHz16BitMono);
}

} // namespace
} // namespace zolt::speech
