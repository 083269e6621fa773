/*
 * System tests of incoming calls from the line simulator. They cover the rings reported on the
 * call-progress channel, the ring count at which the answering machine answers (taken from
 * settings), and the DropTheCall, DoNothing, AnswerMachine and RecCall commands given while a call
 * rings. The last test covers the ring sound and spoken caller text when no sound device is
 * present. Each test starts the service, starts linesim with a number of rings and a gap between
 * them, and compares the simulator's output, the channel messages and the journal. Table-driven
 * tests count journal lines before each case and wait for the call's drop, so the cases do not
 * overlap.
 */
#include "LineSystem.h"

#include "common/ChannelMessage.h"
#include "tests/support/Programs.h"

#include <QElapsedTimer>

using namespace std::chrono_literals;

namespace zolt::test {
namespace {

// Builds the expected ring message. For example, ring(2, true) gives the fields Tapi_Ring, 0, 2,
// True.
QString ring(int count, bool recCall = false) {
    return msg({"Tapi_Ring", "0", QString::number(count), recCall ? "True" : "False"});
}

using IncomingCall = LineSystemTest;

// Default settings are used, and six rings are enough for the machine to answer at ring 3.
TEST_F(IncomingCall, ReportsTheCallAndItsRingsAndAnswersAtTheSetCount) {
    startReady();
    auto caller = linesim({"call", "--rings", "6", "--ring-ms", "500", "--hangup-ms", "300"});
    ASSERT_EQ(caller->waitExit(), 0) << caller->errors().toStdString();
    EXPECT_EQ(answeredAtRing(*caller), 3);
    EXPECT_TRUE(caller->has(QStringLiteral("HANGUP")))
        << caller->lines().join(QLatin1Char('\n')).toStdString();

    // The greeting may start before the hang-up is heard on a busy machine;
    // no ring comes after the answer.
    const QStringList progress = texts(kChannelCallProgress);
    // The first five progress messages must match exactly in order: the incoming call, rings 1 to
    // 3, then the connect.
    EXPECT_EQ(progress.mid(0, 5), (QStringList{msg({"Tapi_Incomming", "0", "False"}), ring(1), ring(2),
                                               ring(3), msg({"Tapi_Connected", "0"})}));
    // After the connect, only greeting playback or the idle line may appear, never another ring.
    for (const QString& later : progress.mid(5))
        EXPECT_TRUE(later.startsWith(QStringLiteral("PlayGreet\r\n")) ||
                    later.startsWith(QStringLiteral("Tapi_Idle\r\n")))
            << later.toStdString();
    // The caller's hang-up ends the call in the service.
    ASSERT_TRUE(waitForJournal("Tapi.LineDrop(0)->Success(0)"));
    const QByteArray journal = sysJournal();
    // Each string must appear in the journal byte for byte as the service writes it, including the
    // ring count and the answering threshold.
    for (const char* line :
         {"Tapi_InComeCall(0)->Success(0)", " : ->Tapi_Ring(0):1 To: 3(0)", " : ->Tapi_Ring(0):3 To: 3(0)",
          " : ->Tapi_Ring(0):Answering - 3 To: 3(0)", " : ->Tapi.LineAnswer(0)->Success(0)",
          "Tapi_Conected(0)->Success(0)", "Tapi_Disconnected(0)->Success(0)", "Tapi.LineDrop(0)->Success(0)"})
        EXPECT_TRUE(journal.contains(line)) << line << "\n" << journal.constData();
    // Exactly one answer attempt for the call.
    EXPECT_EQ(journal.count("Tapi.LineAnswer("), 1);
}

// std::nullopt and an empty QString are separate cases in the table below, and they lead to
// different results.
struct ThresholdCase {
    const char* name;
    std::optional<QString> machine;
    std::optional<QString> rings;
    // Set for the cases whose setting values are expected to journal ErrSetDefaultCallOption.
    int answeredAt; // 0: never
    bool conversionError;
};

TEST_F(IncomingCall, RingThresholds) {
    // Zero rings and a missing ring count both answer at ring 1. An empty ring count also answers
    // at ring 1, but journals the conversion error.
    const ThresholdCase cases[] = {
        {"zero rings", QStringLiteral("1"), QStringLiteral("0"), 1, false},
        {"one ring", QStringLiteral("1"), QStringLiteral("1"), 1, false},
        {"empty ring count", QStringLiteral("1"), QString(), 1, true},
        {"missing ring count", QStringLiteral("1"), std::nullopt, 1, false},
        {"two rings", QStringLiteral("1"), QStringLiteral("2"), 2, false},
        {"machine off", QStringLiteral("0"), QStringLiteral("1"), 0, false},
        {"machine missing", std::nullopt, QStringLiteral("1"), 0, false},
        {"machine empty by hand", QString(), QStringLiteral("1"), 0, true},
    };
    startReady();
    for (const ThresholdCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Settings change before each case's call, so each call reads the case's values.
        setAnswering(QStringLiteral("chkRunAnsIfNotAnswered"), c.machine);
        setAnswering(QStringLiteral("txtNumOfRing"), c.rings);
        const auto errorsBefore = sysJournal().count("ErrSetDefaultCallOption");
        const auto dropsBefore = sysJournal().count("Tapi.LineDrop(0)");
        forget();
        // Four rings: a case that never answers runs through all of them.
        auto caller = linesim({"call", "--rings", "4", "--ring-ms", "500", "--hangup-ms", "200"});
        ASSERT_EQ(caller->waitExit(), 0) << caller->errors().toStdString();
        EXPECT_EQ(answeredAtRing(*caller), c.answeredAt)
            << caller->lines().join(QLatin1Char(' ')).toStdString();
        // The call's end follows its rings on the same channel.
        ASSERT_TRUE(waitUntil(
            [&] { return !withKeyword(kChannelCallProgress, QStringLiteral("Tapi_Idle")).isEmpty(); }));
        EXPECT_EQ(withKeyword(kChannelCallProgress, QStringLiteral("Tapi_Idle")).size(), 1);
        // Every ring until the answer is reported: "two rings" expects 2 ring messages, and a
        // never-answered call expects 4.
        EXPECT_EQ(withKeyword(kChannelCallProgress, QStringLiteral("Tapi_Ring")).size(),
                  c.answeredAt == 0 ? 4 : c.answeredAt);
        // The call ends before the next one starts.
        ASSERT_TRUE(waitUntil([&] { return sysJournal().count("Tapi.LineDrop(0)") > dropsBefore; }));
        // One reset at the incoming call, one at its end.
        const auto errors = [&] { return sysJournal().count("ErrSetDefaultCallOption") - errorsBefore; };
        if (c.conversionError) {
            // The test waits for both errors before the fixed pause, so a slow journal does not
            // fail the error case.
            EXPECT_TRUE(waitUntil([&] { return errors() == 2; }));
        }
        spin(300ms);
        // After the pause, the count must be exactly 2 for error cases and 0 otherwise. Any extra
        // error fails.
        EXPECT_EQ(errors(), c.conversionError ? 2 : 0);
    }
}

TEST_F(IncomingCall, DropTheCallAnswersAtOnceAndDropsOnConnect) {
    // Automatic answering is off, so the answer can only come from the command.
    setAnswering(QStringLiteral("chkRunAnsIfNotAnswered"), QStringLiteral("0"));
    startReady();
    auto caller = linesim({"call", "--rings", "8", "--ring-ms", "500"});
    ASSERT_TRUE(waitFor(kChannelCallProgress, ring(1)));
    command({QStringLiteral("DropTheCall")});
    ASSERT_EQ(caller->waitExit(), 0) << caller->errors().toStdString();
    // The command follows ring 1, so the answer lands at ring 1 or 2 depending on timing.
    EXPECT_GE(answeredAtRing(*caller), 1);
    EXPECT_LE(answeredAtRing(*caller), 2);
    EXPECT_TRUE(caller->has(QStringLiteral("DROPPED")));
    EXPECT_TRUE(waitFor(kChannelCallProgress, msg({"Tapi_Connected", "0"})));
    // Dropped by the connect itself, not by the answering machine's steps.
    EXPECT_FALSE(sysJournal().contains("Answering - "));
}

TEST_F(IncomingCall, DoNothingLeavesTheCallRingingUntilTheOwnerAnswers) {
    setAnswering(QStringLiteral("txtNumOfRing"), QStringLiteral("2"));
    startReady();
    auto caller = linesim({"call", "--rings", "10", "--ring-ms", "500", "--hangup-ms", "300"});
    ASSERT_TRUE(waitFor(kChannelCallProgress, ring(1)));
    command({QStringLiteral("DoNothing")});
    // Ring 4 without an answer is two rings past the configured count.
    ASSERT_TRUE(caller->waitFor(QStringLiteral("RING 4")));
    EXPECT_FALSE(caller->has(QStringLiteral("ANSWERED")));
    EXPECT_FALSE(sysJournal().contains("Answering - "));

    // AnswerMachine still answers after DoNothing.
    command({QStringLiteral("AnswerMachine")});
    ASSERT_EQ(caller->waitExit(), 0);
    // The answer comes at ring 4 or later, after the command was sent.
    EXPECT_GE(answeredAtRing(*caller), 4);
    EXPECT_TRUE(sysJournal().contains(" : ->Tapi.LineAnswer(0)->Success(0)"));
}

TEST_F(IncomingCall, RecCallRequestIsReadAtEveryRing) {
    setAnswering(QStringLiteral("chkRunAnsIfNotAnswered"), QStringLiteral("0"));
    startReady();
    auto caller = linesim({"call", "--rings", "5", "--ring-ms", "700"});
    // Uses EXPECT, so a missed ring is reported and the later rings are still checked.
    const auto at = [&](int n, bool value) {
        EXPECT_TRUE(waitFor(kChannelCallProgress, ring(n, value), 5s)) << n;
    };
    ASSERT_TRUE(waitFor(kChannelCallProgress, ring(1)));
    command({QStringLiteral("RecCall"), QStringLiteral("True")});
    at(2, true);
    command({QStringLiteral("RecCall"), QStringLiteral("True")});
    // When two commands come between rings, the later one sets the value ring 3 carries; lowercase
    // "false" turns the flag off.
    command({QStringLiteral("RecCall"), QStringLiteral("false")});
    at(3, false);
    command({QStringLiteral("RecCall"), QStringLiteral("perhaps")});
    command({QStringLiteral("RecCall")});
    // "1" is sent last of three, and ring 4 shows True.
    command({QStringLiteral("RecCall"), QStringLiteral("1")});
    at(4, true);
    command({QStringLiteral("RecCall"), QStringLiteral("0")});
    at(5, false);
    EXPECT_EQ(caller->waitExit(), 0);
    // Automatic answering is off and nothing else answers, so the call rings out.
    EXPECT_FALSE(caller->has(QStringLiteral("ANSWERED")));
}

TEST_F(IncomingCall, RecordCallWaitAnswersSevenSecondsAfterTheLastRing) {
    setAnswering(QStringLiteral("chkRunAnsIfNotAnswered"), QStringLiteral("0"));
    startReady();
    // Two rings, then the rings stop as if the owner took the call.
    auto caller = linesim({"call", "--rings", "2", "--ring-ms", "8500", "--hangup-ms", "300"});
    ASSERT_TRUE(waitFor(kChannelCallProgress, ring(1)));
    command({QStringLiteral("RecCall"), QStringLiteral("True")});
    ASSERT_TRUE(waitFor(kChannelCallProgress, ring(2, true), 15s));
    QElapsedTimer sinceRing;
    sinceRing.start();
    ASSERT_TRUE(caller->waitFor(QStringLiteral("ANSWERED"), 15s))
        << caller->lines().join(QLatin1Char(' ')).toStdString();
    // 6500 ms, a little under seven seconds, allows for the time taken to see the ring message.
    EXPECT_GE(sinceRing.elapsed(), 6500);
    EXPECT_EQ(answeredAtRing(*caller), 2);
    EXPECT_EQ(caller->waitExit(), 0);
    // Not the answering machine's answer.
    EXPECT_FALSE(sysJournal().contains("Tapi.LineAnswer("));
}

// Checks what is journalled for the ring sound and the spoken caller text when no sound device
// exists.
TEST_F(IncomingCall, ComputerSoundsWithoutADeviceStayQuiet) {
    // A real sound file, so only the missing sound device can stop it.
    ASSERT_TRUE(writeWave(home.file(QStringLiteral("Sound/Ring.wav")), sine(4000, 440)));
    const QString events = QStringLiteral("Events\\TabInCommingCall");
    setAnswering(QStringLiteral("chkRunAnsIfNotAnswered"), QStringLiteral("0"));
    setSetting(events, QStringLiteral("chkSayInCommingCall"), QStringLiteral("1"));
    setSetting(events, QStringLiteral("IC_txtTTS"), QStringLiteral("Call from <CALLER_NUMBER>"));
    // This setting lets the incoming-call events run; the bRun setting below turns on the
    // desktop-running cases.
    setSetting(QStringLiteral("Properties\\TabGeneral"), QStringLiteral("chkDoEventsWhenGUI"),
               QStringLiteral("1"));
    startReady();

    struct Case {
        const char* name;
        const char* desktopRuns;
        const char* playSound;
        bool spoken;
    };
    const Case cases[] = {
        {"desktop closed: nothing", "0", "0", false},
        {"desktop running: the text is spoken", "1", "0", true},
        // The text waits for the end of a sound that could not start.
        {"sound and text: the sound fails, no text", "1", "1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setSetting(QString(), QStringLiteral("bRun"), QString::fromLatin1(c.desktopRuns));
        setSetting(events, QStringLiteral("chkPlayInCall"), QString::fromLatin1(c.playSound));
        setSetting(events, QStringLiteral("CmbPlayWhenCall"), QStringLiteral("ring.WAV"));
        const auto before = sysJournal().count("ErrSetTTSLineOutput");
        const auto linesBefore = sysJournal().count('\n');
        const auto dropsBefore = sysJournal().count("Tapi.LineDrop(0)");
        auto caller = linesim({"call", "--from", "5551234", "--rings", "2", "--ring-ms", "500"});
        ASSERT_EQ(caller->waitExit(), 0);
        // Waits for the call's drop, then pauses, so late event output for this case is still
        // caught.
        ASSERT_TRUE(waitUntil([&] { return sysJournal().count("Tapi.LineDrop(0)") > dropsBefore; }));
        spin(500ms);
        EXPECT_EQ(sysJournal().count("ErrSetTTSLineOutput") - before, c.spoken ? 1 : 0)
            << sysJournal().constData();
        // Apart from the speech routing, nothing about the sound is journalled.
        const QList<QByteArray> lines = sysJournal().split('\n').mid(int(linesBefore));
        for (const QByteArray& line : lines) {
            // Nothing naming the sound file or the Sound folder may be journalled for the case.
            EXPECT_FALSE(line.contains("Ring.wav") || line.contains("ring.WAV") || line.contains("Sound"))
                << line.constData();
        }
    }
}

} // namespace
} // namespace zolt::test
