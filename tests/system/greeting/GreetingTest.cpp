#include "GreetingSystem.h"

#include "common/ChannelMessage.h"
#include "tests/support/Programs.h"

#include <QFile>

using namespace std::chrono_literals;

namespace zolt::test {
namespace {

using Greeting = GreetingSystemTest;

TEST_F(Greeting, TheCallerHearsTheDefaultGreetingThenTheBeep) {
    setAnswering(QStringLiteral("txtNumOfRing"), QStringLiteral("1"));
    setSetting(QStringLiteral("Answer\\TabDisconnectMode"), QStringLiteral("chkDropIfSilnce"),
               QStringLiteral("0"));
    startCalls();
    const QString capture = home.file(QStringLiteral("heard.wav"));
    auto caller = linesim({"call", "--ring-ms", "300", "--hangup-ms", "7000", "--capture", capture});
    ASSERT_EQ(caller->waitExit(30s), 0) << caller->errors().toStdString();
    ASSERT_TRUE(waitIdle());

    const WaveData heard = readWave(capture);
    const WaveData greet = readWave(home.file(QStringLiteral("Greets/Default.wav")));
    const WaveData beep = readWave(home.file(QStringLiteral("Beep.wav")));
    ASSERT_EQ(greet.rate, 8000);
    ASSERT_GT(greet.samples.size(), 16000);
    // The whole greeting, sample for sample, then the whole beep after it.
    const qsizetype at = findSamples(heard.samples, greet.samples);
    ASSERT_GE(at, 0) << "captured " << heard.samples.size() << " samples";
    const qsizetype beepAt = findSamples(heard.samples, beep.samples);
    ASSERT_GE(beepAt, at + greet.samples.size());
    // Nothing but a short gap between the two.
    EXPECT_LT(beepAt - (at + greet.samples.size()), 4000);

    const QByteArray journal = sysJournal();
    EXPECT_TRUE(journal.contains("PlayToLine:Wave1.StartPlayACM:" + home.file("Greets/Default.wav").toUtf8() +
                                 "->The operation completed successfully.(0)"))
        << journal.constData();
    EXPECT_TRUE(journal.contains("PlayToLine:Wave1.StartPlayACM:" + home.file("Beep.wav").toUtf8() +
                                 "->The operation completed successfully.(0)"));
}

struct GreetingCase {
    const char* name;
    const char* greeting; // CmbGreetsMessages
    const char* recordMessage;
    const char* playedPath; // below the installation folder, as journalled
    const char* playResult;
    bool greetingHeard;
    bool beepHeard;
};

TEST_F(Greeting, WhatTheGreetingSettingsPlay) {
    const GreetingCase cases[] = {
        {"letter case does not matter", "SHORT", "1", "Greets/Short.wav",
         "The operation completed successfully.(0)", true, true},
        {"no message wanted: dropped after the greeting", "Short", "0", "Greets/Short.wav",
         "The operation completed successfully.(0)", true, false},
        {"a missing greeting drops the call", "Nothing", "1", "Greets/Nothing.wav",
         "The wave file was not found.(2)", false, false},
        {"an empty greeting name drops the call", "", "1", "Greets/.wav", "The wave file was not found.(2)",
         false, false},
        // "../Beep" would name the beep beside the Greets folder.
        {"a name cannot leave the Greets folder", "../Beep", "1", "Greets/", "", false, false},
    };
    quickAnswering();
    startCalls();
    int calls = 0;
    for (const GreetingCase& c : cases) {
        SCOPED_TRACE(c.name);
        setAnswering(QStringLiteral("CmbGreetsMessages"), QString::fromLatin1(c.greeting));
        setAnswering(QStringLiteral("cmdRecordMessage"), QString::fromLatin1(c.recordMessage));
        forget();
        const QByteArray before = sysJournal();
        const QString capture = home.file(QStringLiteral("heard-%1.wav").arg(calls));
        auto caller = linesim({"call", "--ring-ms", "300", "--say-at-answer", "--say", toneFile(4.0),
                               "--hangup-ms", "4000", "--capture", capture});
        ASSERT_EQ(caller->waitExit(30s), 0) << caller->errors().toStdString();
        ASSERT_TRUE(waitIdle());
        ++calls;
        const QByteArray journal = sysJournal().mid(before.size());
        EXPECT_TRUE(journal.contains("PlayToLine:Wave1.StartPlayACM:" + home.file(c.playedPath).toUtf8() +
                                     "->" + c.playResult))
            << journal.constData();

        const QVector<qint16> heard = readWave(capture).samples;
        EXPECT_EQ(findSamples(heard, greeting) >= 0, c.greetingHeard);
        EXPECT_EQ(findSamples(heard, readWave(home.file(QStringLiteral("Beep.wav"))).samples) >= 0,
                  c.beepHeard);
        EXPECT_EQ(seen(kChannelCallProgress, msg({"PlayGreet", "0"})), c.greetingHeard);
        EXPECT_EQ(seen(kChannelCallProgress, msg({"RecMessage", "0"})), c.beepHeard);
        // Only a recorded message makes the call more than an answered call.
        EXPECT_EQ(caller->has(QStringLiteral("DROPPED")), !c.beepHeard)
            << caller->lines().join(QLatin1Char(' ')).toStdString();
        const auto recs = records();
        ASSERT_EQ(int(recs.size()), calls);
        EXPECT_EQ(recs.back().CallType.text(), c.beepHeard ? QStringLiteral("2") : QStringLiteral("0"));
        EXPECT_EQ(QFile::exists(messagePath(recs.back())), c.beepHeard);
    }
}

} // namespace
} // namespace zolt::test
