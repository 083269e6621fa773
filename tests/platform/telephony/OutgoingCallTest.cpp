/*
 * Tests dialling out from an opened line, with linesim run as the far end in its "answer" mode
 * inside a fresh temporary installation per test. Each test opens the line through Tapi, starts a
 * LinesimRun whose printed lines tell the far end's side of the call, and records Tapi's state
 * signals through LineEvents. Order matters: where the far end must be ready, the test waits for
 * its WAITING line before dialling, and LineDrop then ends the call before the test waits for Idle
 * and compares the events. The first test also checks audio both ways by finding a known sweep and
 * sine in what each side heard.
 */
#include "LineEvents.h"
#include "LineTestSupport.h"

#include "platform/telephony/LineAudio.h"
#include "platform/telephony/Tapi.h"
#include "tests/support/Programs.h"
#include "tests/support/TempInstall.h"

#include <gtest/gtest.h>

using namespace zolt::telephony;
using zolt::test::LineEvents;
using zolt::test::LinesimRun;
using zolt::test::TempInstall;
using zolt::test::waitUntil;

namespace {

// The far end answers after two rings of 200 ms, says a sweep and captures what the line sends,
// while the line plays a sine once connected.
TEST(OutgoingCall, AnsweredAfterTwoRingsWithAudioBothWays) {
    TempInstall install;
    Tapi tapi;
    LineEvents events(&tapi);
    ASSERT_EQ(tapi.LineOpen(6, 6), LineResult::Success);
    // 4000 samples at the default 8000 Hz are half a second, written as say.wav for the far end to
    // play.
    const QVector<qint16> say = zolt::test::sweep(4000);
    ASSERT_TRUE(zolt::test::writeWave(install.file(QStringLiteral("say.wav")), say));
    // A 1000 Hz sine at a lower amplitude, distinct from the sweep, so finding it in the far end's
    // capture shows the line's own audio crossed.
    const QVector<qint16> played = zolt::test::sine(4000, 1000, 8000, 7000);

    QVector<qint16> received;
    // The line's audio object is fetched by its WaveOut device id only when Connected fires; using
    // tapi as the context ends both connections with it.
    QObject::connect(&tapi, &Tapi::Connected, &tapi, [&] {
        LineAudio* audio = lineAudioForDevice(tapi.GetID(LineIdClass::WaveOut));
        // An ASSERT inside this handler returns only from the handler, so the test goes on and the
        // findSamples checks below fail instead.
        ASSERT_NE(audio, nullptr);
        QObject::connect(audio, &LineAudio::received, &tapi,
                         [&](const QVector<qint16>& f) { received += f; });
        audio->write(played);
    });

    LinesimRun answer({QStringLiteral("answer"), QStringLiteral("--after-rings"), QStringLiteral("2"),
                       QStringLiteral("--ring-ms"), QStringLiteral("200"), QStringLiteral("--say"),
                       install.file(QStringLiteral("say.wav")), QStringLiteral("--capture"),
                       install.file(QStringLiteral("out.wav"))},
                      install.path());
    // Dialling before WAITING would race the far end's start; the far end's error output is shown
    // on failure.
    ASSERT_TRUE(answer.waitFor(QStringLiteral("WAITING"))) << answer.errors().toStdString();
    EXPECT_EQ(tapi.Dial(QStringLiteral("555 0100")), LineResult::Success);
    // A second dial while the first call is under way is refused with InvalidCallState, and the
    // blank inside the first number is accepted.
    EXPECT_EQ(tapi.Dial(QStringLiteral("5550101")), LineResult::InvalidCallState);
    ASSERT_TRUE(answer.waitFor(QStringLiteral("SAID")));
    // What the far end said is still on its way when it reports it said: a
    // loaded machine delivers the last frames later.
    waitUntil([&] { return zolt::test::findSamples(received, say) >= 0; }, std::chrono::seconds(20));
    // Let the last of the line's own audio reach the far end.
    zolt::test::spin(std::chrono::milliseconds(300));
    // Dropping only after the wait keeps the far end's capture complete; the far end is expected
    // to exit 0 and the line to reach Idle.
    EXPECT_EQ(tapi.LineDrop(), LineResult::Success);
    EXPECT_EQ(answer.waitExit(), 0) << answer.errors().toStdString();
    ASSERT_TRUE(waitUntil([&] { return events.has(QStringLiteral("Idle")); }));

    EXPECT_EQ(events.events,
              (QStringList{QStringLiteral("Dialing"), QStringLiteral("Connected"), QStringLiteral("Idle")}));
    QStringList lines = answer.lines();
    // Nine lines are expected; the one at index 7 starts with "CAPTURED " and carries variable
    // text, so it is checked by prefix and removed before the rest is compared exactly.
    ASSERT_EQ(lines.size(), 9) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(lines[7].startsWith(QLatin1String("CAPTURED ")));
    lines.removeAt(7);
    EXPECT_EQ(lines,
              (QStringList{QStringLiteral("WAITING"), QStringLiteral("DIAL 555 0100"),
                           QStringLiteral("RING 1"), QStringLiteral("RING 2"), QStringLiteral("ANSWERED"),
                           QStringLiteral("SAID"), QStringLiteral("DROPPED"), QStringLiteral("IDLE")}));
    // waitUntil above does not fail the test by itself, so the sweep is looked for again here.
    EXPECT_GE(zolt::test::findSamples(received, say), 0);
    EXPECT_GE(zolt::test::findSamples(zolt::test::readWave(install.file(QStringLiteral("out.wav"))).samples,
                                      played),
              0);
}

// Dialling succeeds with no far end running yet; a far end started afterwards still receives the
// call and refuses it.
TEST(OutgoingCall, DialledBeforeTheFarEndWaitsAndRefused) {
    TempInstall install;
    Tapi tapi;
    LineEvents events(&tapi);
    ASSERT_EQ(tapi.LineOpen(6, 6), LineResult::Success);
    EXPECT_EQ(tapi.Dial(QStringLiteral("5550100")), LineResult::Success);
    LinesimRun answer({QStringLiteral("answer"), QStringLiteral("--refuse")}, install.path());
    EXPECT_EQ(answer.waitExit(), 0) << answer.errors().toStdString();
    EXPECT_EQ(answer.lines(), (QStringList{QStringLiteral("WAITING"), QStringLiteral("DIAL 5550100"),
                                           QStringLiteral("REFUSED"), QStringLiteral("IDLE")}));
    // A refusal gives Disconnected without the line being connected, and LineDrop is still needed
    // to bring it to Idle.
    ASSERT_TRUE(waitUntil([&] { return events.has(QStringLiteral("Disconnected")); }));
    EXPECT_FALSE(tapi.IsCallConnected());
    EXPECT_EQ(tapi.LineDrop(), LineResult::Success);
    ASSERT_TRUE(waitUntil([&] { return events.has(QStringLiteral("Idle")); }));
    EXPECT_EQ(events.events, (QStringList{QStringLiteral("Dialing"), QStringLiteral("Disconnected"),
                                          QStringLiteral("Idle")}));
}

// With rings every 100 ms and no answer, the test drops after the third ring; the far end reports
// DROPPED and never ANSWERED, and the line passes from Dialing straight to Idle.
TEST(OutgoingCall, LeftRingingUntilTheCallerGivesUp) {
    TempInstall install;
    Tapi tapi;
    LineEvents events(&tapi);
    ASSERT_EQ(tapi.LineOpen(6, 6), LineResult::Success);
    LinesimRun answer({QStringLiteral("answer"), QStringLiteral("--no-answer"), QStringLiteral("--ring-ms"),
                       QStringLiteral("100")},
                      install.path());
    ASSERT_TRUE(answer.waitFor(QStringLiteral("WAITING")));
    EXPECT_EQ(tapi.Dial(QStringLiteral("5550100")), LineResult::Success);
    ASSERT_TRUE(answer.waitFor(QStringLiteral("RING 3")));
    EXPECT_FALSE(tapi.IsCallConnected());
    EXPECT_EQ(tapi.LineDrop(), LineResult::Success);
    EXPECT_EQ(answer.waitExit(), 0);
    EXPECT_TRUE(answer.has(QStringLiteral("DROPPED")));
    EXPECT_FALSE(answer.has(QStringLiteral("ANSWERED")));
    ASSERT_TRUE(waitUntil([&] { return events.has(QStringLiteral("Idle")); }));
    EXPECT_EQ(events.events, (QStringList{QStringLiteral("Dialing"), QStringLiteral("Idle")}));
}

// Every number here is checked by Dial itself, with no far end running; 65 digits are one too
// many.
TEST(OutgoingCall, NumbersThatCannotBeDialled) {
    TempInstall install;
    Tapi tapi;
    ASSERT_EQ(tapi.LineOpen(6, 6), LineResult::Success);
    struct Case {
        const char* name;
        QString number;
    };
    const Case refused[] = {
        {"empty", QString()},
        {"blanks", QStringLiteral("   ")},
        {"line break", QStringLiteral("555\n0100")},
        {"letter", QStringLiteral("555x")},
        {"too long", QString(65, QLatin1Char('5'))},
    };
    for (const Case& c : refused)
        EXPECT_EQ(tapi.Dial(c.number), LineResult::InvalidArgument) << c.name;
    // Plus, parentheses, blanks, dash, comma and hash all pass.
    EXPECT_EQ(tapi.Dial(QStringLiteral("+1 (555) 010-0,123#")), LineResult::Success);
}

// A far end whose 300 ms wait passes with no call exits with code 5 and says so on its error
// output.
TEST(OutgoingCall, AFarEndWaitingInVainGivesUp) {
    TempInstall install;
    Tapi tapi;
    ASSERT_EQ(tapi.LineOpen(6, 6), LineResult::Success);
    LinesimRun answer({QStringLiteral("answer"), QStringLiteral("--wait-ms"), QStringLiteral("300")},
                      install.path());
    EXPECT_EQ(answer.waitExit(), 5);
    EXPECT_TRUE(answer.errors().contains(QLatin1String("no outgoing call came")));
    LinesimRun second({QStringLiteral("answer"), QStringLiteral("--wait-ms"), QStringLiteral("2000")},
                      install.path());
    ASSERT_TRUE(second.waitFor(QStringLiteral("WAITING")));
    LinesimRun third({QStringLiteral("answer")}, install.path());
    // While the second far end waits, a third started in the same installation exits with code 4.
    EXPECT_EQ(third.waitExit(), 4) << "one far end waits at a time";
}

} // namespace
