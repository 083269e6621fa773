/*
 * Drives the linesim program as a child process against a line that each test opens itself through
 * Tapi, and checks both what linesim prints and what the line hears. The line is opened before
 * linesim starts. answerAndListen or KeyListener then answer on Ring and, once Connected, append
 * every incoming audio frame to a vector. The audio checks find loud samples above a fixed
 * threshold and turn sample counts into seconds at 8000 samples a second. They compare those
 * timings, lengths and zero-crossing frequencies with what linesim's command line asked for.
 */
#include "LineEvents.h"
#include "LineTestSupport.h"

#include "platform/telephony/LineAudio.h"
#include "platform/telephony/Tapi.h"
#include "tests/support/Programs.h"
#include "tests/support/TempInstall.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>

using namespace zolt::telephony;
using zolt::test::LinesimRun;
using zolt::test::TempInstall;
using zolt::test::waitUntil;

namespace {

// The line answers the call it is rung with, plays `played` into it and keeps
// what the far end says in `received`.
void answerAndListen(Tapi& tapi, QVector<qint16>& received, const QVector<qint16>& played = {}) {
    // Answering on Ring is what brings the call to Connected; the ring count passed in is ignored.
    QObject::connect(&tapi, &Tapi::Ring, &tapi, [&tapi](long) { tapi.LineAnswer(); });
    // played is captured by value because this lambda runs long after the call returns, when a
    // defaulted argument would be gone; received is captured by reference and must outlive tapi.
    QObject::connect(&tapi, &Tapi::Connected, &tapi, [&tapi, &received, played] {
        // The audio device is looked up only once connected, and tapi as context object
        // disconnects the handler when tapi is destroyed.
        QObject::connect(lineAudioForDevice(tapi.GetID(LineIdClass::WaveIn)), &LineAudio::received, &tapi,
                         [&received](const QVector<qint16>& f) { received += f; });
        // With played empty the line sends nothing toward the caller.
        if (!played.isEmpty())
            lineAudioForDevice(tapi.GetID(LineIdClass::WaveOut))->write(played);
    });
}

TEST(Linesim, BadCommandLinesAreRefusedBeforeAnyCall) {
    TempInstall install;
    // A line is open, so only the command line can be at fault.
    Tapi tapi;
    ASSERT_EQ(tapi.LineOpen(6, 6), LineResult::Success);
    // events records everything the line sees, so the check after the loop can show that no
    // refused run placed a call.
    zolt::test::LineEvents events(&tapi);
    struct Case {
        const char* name;
        QStringList args;
        const char* message;
    };
    // Each message only has to appear somewhere in linesim's error output; for example, the
    // unknown option case needs just "loud" named.
    const Case cases[] = {
        {"no mode", {}, "say call or answer"},
        {"unknown mode", {QStringLiteral("dial")}, "unknown mode dial"},
        {"rings not a number",
         {QStringLiteral("call"), QStringLiteral("--rings"), QStringLiteral("x")},
         "--rings"},
        {"ring period zero",
         {QStringLiteral("call"), QStringLiteral("--ring-ms"), QStringLiteral("0")},
         "--ring-ms"},
        {"line out of range",
         {QStringLiteral("call"), QStringLiteral("--line"), QStringLiteral("9")},
         "--line"},
        {"bad key", {QStringLiteral("call"), QStringLiteral("--digits"), QStringLiteral("12x")}, "--digits"},
        {"keys without length",
         {QStringLiteral("call"), QStringLiteral("--digits"), QStringLiteral("1"), QStringLiteral("--key-ms"),
          QStringLiteral("0")},
         "--key-ms"},
        {"refuse and ring",
         {QStringLiteral("answer"), QStringLiteral("--refuse"), QStringLiteral("--no-answer")},
         "exclude"},
        {"unknown option", {QStringLiteral("call"), QStringLiteral("--loud")}, "loud"},
        {"say at answer when answering",
         {QStringLiteral("answer"), QStringLiteral("--say-at-answer")},
         "--say-at-answer is for call"},
        {"say file missing",
         {QStringLiteral("call"), QStringLiteral("--say"), install.file(QStringLiteral("none.wav"))},
         "cannot read"},
        {"capture folder missing",
         {QStringLiteral("call"), QStringLiteral("--capture"),
          install.file(QStringLiteral("no/such/out.wav"))},
         "cannot write"},
    };
    // Every bad command line must end with exit code 1, explain itself on the error stream and
    // print no lines.
    for (const Case& c : cases) {
        LinesimRun run(c.args, install.path());
        EXPECT_EQ(run.waitExit(), 1) << c.name;
        EXPECT_TRUE(run.errors().contains(QString::fromLatin1(c.message)))
            << c.name << ": " << run.errors().toStdString();
        EXPECT_TRUE(run.lines().isEmpty()) << c.name;
    }
    // The pause gives any stray call from the runs time to reach the line before the empty event
    // list is trusted.
    zolt::test::spin(std::chrono::milliseconds(100));
    EXPECT_TRUE(events.events.isEmpty()) << "no call reached the line";
}

TEST(Linesim, HelpPrintsTheUsageAndSucceeds) {
    TempInstall install;
    for (const QStringList& args : {QStringList{QStringLiteral("--help")}, QStringList{QStringLiteral("-h")},
                                    QStringList{QStringLiteral("call"), QStringLiteral("--help")}}) {
        // Run directly with QProcess so exit status, exit code and the two output streams can each
        // be checked.
        QProcess run;
        run.start(zolt::test::programPath(QStringLiteral("linesim")), args);
        // The plain flags and help after the call mode must all print the full usage, exit 0 and
        // leave standard error empty.
        ASSERT_TRUE(run.waitForFinished(10000));
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), 0) << args.join(' ').toStdString();
        const QByteArray out = run.readAllStandardOutput();
        EXPECT_TRUE(out.contains("linesim call [--from NUMBER]")) << out.constData();
        EXPECT_TRUE(out.contains("linesim answer")) << out.constData();
        EXPECT_TRUE(out.contains("--hangup-ms")) << out.constData();
        EXPECT_TRUE(run.readAllStandardError().isEmpty());
    }
}

TEST(Linesim, SayAudioOfAnotherRateAndChannelsBecomesLineAudio) {
    TempInstall install;
    // Half a second of 1 kHz at 16 kHz, the same in both channels.
    const QVector<qint16> mono = zolt::test::sine(8000, 1000, 16000, 10000);
    QVector<qint16> stereo;
    // Each sample is written twice, left then right, giving interleaved two-channel audio.
    for (const qint16 s : mono)
        stereo << s << s;
    ASSERT_TRUE(zolt::test::writeWave(install.file(QStringLiteral("say16k.wav")), stereo, 16000, 2));

    Tapi tapi;
    ASSERT_EQ(tapi.LineOpen(6, 6), LineResult::Success);
    QVector<qint16> received;
    answerAndListen(tapi, received);
    // --say-at-answer makes linesim speak as soon as the call is answered.
    LinesimRun call({QStringLiteral("call"), QStringLiteral("--ring-ms"), QStringLiteral("200"),
                     QStringLiteral("--say-at-answer"), QStringLiteral("--say"),
                     install.file(QStringLiteral("say16k.wav"))},
                    install.path());
    // SAID marks that the file has been sent; the short spin lets the last frames land in received
    // before the line is dropped.
    ASSERT_TRUE(call.waitFor(QStringLiteral("SAID"))) << call.errors().toStdString();
    zolt::test::spin(std::chrono::milliseconds(200));
    // Dropping from this side ends the call, after which linesim must exit with 0.
    tapi.LineDrop();
    EXPECT_EQ(call.waitExit(), 0);

    // Loud samples span about half a second at 8 kHz, and swing 1000 times a second.
    qsizetype first = -1, last = -1, crossings = 0;
    for (qsizetype i = 0; i < received.size(); ++i) {
        // Anything beyond 2000 either way counts as loud; the tone was written at 10000, so first
        // and last bracket it.
        if (std::abs(received[i]) > 2000) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    ASSERT_GE(first, 0);
    for (qsizetype i = first + 1; i <= last; ++i) {
        // A sign flip between neighbours is one crossing; a sine crosses twice per cycle.
        if ((received[i - 1] < 0) != (received[i] < 0))
            ++crossings;
    }
    // The line runs at 8000 a second, so the 16 kHz stereo file must arrive as about 4000 mono
    // samples: a 0.5 s span with about 1000 crossings, and 1000 / 0.5 / 2 = 1000 Hz.
    const double seconds = double(last - first) / 8000.0;
    EXPECT_NEAR(seconds, 0.5, 0.02);
    EXPECT_NEAR(crossings / seconds / 2.0, 1000.0, 20.0);
}

// What the answering side plays once it answers, and when the caller's
// words start, in seconds of line audio after the answer.
struct GreetingCase {
    const char* name;
    // Extra linesim options appended to the call command line.
    QStringList timing;
    QVector<qint16> played;
    QStringList events;    // lines linesim prints for what it heard
    QStringList notEvents; // lines it must not print
    // speaksFrom and speaksBy bound the first loud received sample, in seconds at 8000 samples a
    // second.
    double speaksFrom;
    double speaksBy;
};

TEST(Linesim, TheCallerSpeaksOnceTheGreetingAndItsBeepHaveEnded) {
    const QVector<qint16> greeting = zolt::test::sweep(8000);
    // 3200 samples at 8000 a second make a 0.4 s beep.
    const QVector<qint16> beep = zolt::test::sine(3200, 1000, 8000, 16384);
    // The bounds put the greeting's end at 1.0 s: after the 0.4 s beep speech starts at 1.4 s;
    // with no beep it waits a further 1.5 s of silence, to 2.5 s; with --say-at-answer it starts
    // within 0.2 s, and linesim reports neither BEEP nor SAYING.
    const GreetingCase cases[] = {
        {"greeting and beep", {}, greeting + beep, {"BEEP", "SAYING"}, {}, 1.4, 2.0},
        // Waited out: a pause of a second and a half ends it.
        {"greeting without a beep", {}, greeting, {"SAYING"}, {"BEEP"}, 2.5, 3.1},
        {"at the answer, over the greeting",
         {"--say-at-answer"},
         greeting + beep,
         {},
         {"BEEP", "SAYING"},
         0,
         0.2},
    };
    for (const GreetingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh installation per case keeps each case's words.wav and linesim run apart.
        TempInstall install;
        // Half a second of 440 Hz, the caller's words.
        const QVector<qint16> words = zolt::test::sine(4000, 440);
        ASSERT_TRUE(zolt::test::writeWave(install.file(QStringLiteral("words.wav")), words));
        Tapi tapi;
        ASSERT_EQ(tapi.LineOpen(6, 6), LineResult::Success);
        QVector<qint16> received;
        // The line plays this case's greeting into the call as soon as it connects.
        answerAndListen(tapi, received, c.played);
        LinesimRun call(
            QStringList{"call", "--ring-ms", "200", "--say", install.file(QStringLiteral("words.wav"))} +
                c.timing,
            install.path());
        // Twenty seconds allows for the case that waits out the greeting and the pause before
        // speaking.
        ASSERT_TRUE(call.waitFor(QStringLiteral("SAID"), std::chrono::seconds(20)))
            << call.errors().toStdString();
        zolt::test::spin(std::chrono::milliseconds(200));
        tapi.LineDrop();
        EXPECT_EQ(call.waitExit(), 0);
        // has checks linesim's printed lines: each expected event must appear and each forbidden
        // one must not.
        for (const QString& line : c.events)
            EXPECT_TRUE(call.has(line)) << line.toStdString();
        for (const QString& line : c.notEvents)
            EXPECT_FALSE(call.has(line)) << line.toStdString();

        // The words start when expected, and all of them arrive.
        qsizetype first = -1;
        qsizetype loud = 0;
        for (qsizetype i = 0; i < received.size(); ++i) {
            if (std::abs(received[i]) > 2000) {
                if (first < 0)
                    first = i;
                ++loud;
            }
        }
        ASSERT_GE(first, 0);
        EXPECT_GE(double(first) / 8000.0, c.speaksFrom);
        EXPECT_LE(double(first) / 8000.0, c.speaksBy);
        // A sine is above the threshold most of the time.
        EXPECT_GT(loud, words.size() * 85 / 100);
    }
}

// The service's side of a call: answers at the first ring and hears the keys
// and the audio of the far end.
struct KeyListener {
    // Call once before linesim starts; false means the line did not open, otherwise the first ring
    // is answered and each connection turns on digit monitoring and collects incoming audio.
    bool open() {
        if (tapi.LineOpen(6, 6) != LineResult::Success)
            return false;
        QObject::connect(&tapi, &Tapi::Ring, &tapi, [this](long) { tapi.LineAnswer(); });
        QObject::connect(&tapi, &Tapi::Connected, &tapi, [this] {
            tapi.LineMonitorDigits(true);
            QObject::connect(lineAudioForDevice(tapi.GetID(LineIdClass::WaveIn)), &LineAudio::received, &tapi,
                             [this](const QVector<qint16>& f) { received += f; });
        });
        return true;
    }

    // Members build in order, so tapi exists before events is given its address, and events is
    // destroyed first.
    TempInstall install;
    Tapi tapi;
    zolt::test::LineEvents events{&tapi};
    QVector<qint16> received;
};

TEST(Linesim, KeysWithAPauseAtAChosenTime) {
    KeyListener line;
    ASSERT_TRUE(line.open());
    // 4,* sends 4 and then * after a pause; --digit-ms 400 puts the first key 0.4 s into the call,
    // and --hangup-ms 2500 makes linesim hang up itself, so the test only waits for its exit.
    LinesimRun call({QStringLiteral("call"), QStringLiteral("--ring-ms"), QStringLiteral("200"),
                     QStringLiteral("--digits"), QStringLiteral("4,*"), QStringLiteral("--digit-ms"),
                     QStringLiteral("400"), QStringLiteral("--hangup-ms"), QStringLiteral("2500")},
                    line.install.path());
    EXPECT_EQ(call.waitExit(), 0) << call.errors().toStdString();
    EXPECT_TRUE(call.has(QStringLiteral("DIGITS 4,*")));
    // Waiting for Disconnected makes sure linesim's hang-up reached this side before the digit
    // events are counted.
    ASSERT_TRUE(waitUntil([&] { return line.events.has(QStringLiteral("Disconnected")); }));
    EXPECT_EQ(line.events.count(QStringLiteral("Digit")), 2);
    EXPECT_TRUE(line.events.has(QStringLiteral("Digit 4")));
    EXPECT_TRUE(line.events.has(QStringLiteral("Digit *")));
    // The keys are also decoded from the received tones, not only taken from the Digit events.
    EXPECT_EQ(zolt::test::detectKeys(line.received), QStringLiteral("4*"));

    // The first key sounds 0.4 s into the call, the second a second after its gap.
    const auto firstLoud = [&](qsizetype from) {
        for (qsizetype i = from; i < line.received.size(); ++i) {
            if (std::abs(line.received[i]) > 1000)
                return i;
        }
        return qsizetype(-1);
    };
    const qsizetype first = firstLoud(0);
    // The search resumes 1600 samples, 0.2 s, past the first key's start, and the second key is
    // expected 1.2 s after the first.
    const qsizetype second = firstLoud(first + 1600);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_NEAR(double(first) / 8000.0, 0.4, 0.03);
    EXPECT_NEAR(double(second - first) / 8000.0, 1.2, 0.03);
}

TEST(Linesim, ShortKeysComeInOneBurst) {
    KeyListener line;
    ASSERT_TRUE(line.open());
    // --key-ms 5 makes each tone 5 ms, so both keys of 55 come close together; --hangup-ms 1500
    // ends the call from linesim's side.
    LinesimRun call({QStringLiteral("call"), QStringLiteral("--ring-ms"), QStringLiteral("200"),
                     QStringLiteral("--digits"), QStringLiteral("55"), QStringLiteral("--digit-ms"),
                     QStringLiteral("400"), QStringLiteral("--key-ms"), QStringLiteral("5"),
                     QStringLiteral("--hangup-ms"), QStringLiteral("1500")},
                    line.install.path());
    EXPECT_EQ(call.waitExit(), 0) << call.errors().toStdString();
    ASSERT_TRUE(waitUntil([&] { return line.events.has(QStringLiteral("Disconnected")); }));
    // Even in one burst the two keys must arrive as two separate Digit 5 events.
    EXPECT_EQ(line.events.count(QStringLiteral("Digit 5")), 2);
    // Both tones, 5 ms each with 5 ms between, within one 20 ms frame.
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < line.received.size(); ++i) {
        if (std::abs(line.received[i]) > 1000) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    ASSERT_GE(first, 0);
    EXPECT_NEAR(double(first) / 8000.0, 0.4, 0.03);
    // 160 samples are 20 ms at 8000 a second, one frame, and must hold the whole loud span.
    EXPECT_LE(last - first, 160);
}

} // namespace
