#include "GreetingSystem.h"

#include "common/ChannelMessage.h"
#include "tests/support/Programs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

using namespace std::chrono_literals;

namespace zolt::test {
namespace {

class Greeting : public GreetingSystemTest {
protected:
    // One call in which the caller talks a 4-second tone from the answer on;
    // what the line played is captured into capture. The caller's run and
    // the system journal's lines of the call go into caller and journal.
    void talkingCall(const QString& capture, std::unique_ptr<LinesimRun>& caller, QByteArray& journal) {
        forget();
        const QByteArray before = sysJournal();
        caller = linesim({"call", "--ring-ms", "300", "--say-at-answer", "--say", toneFile(4.0),
                          "--hangup-ms", "4000", "--capture", capture});
        ASSERT_EQ(caller->waitExit(30s), 0) << caller->errors().toStdString();
        ASSERT_TRUE(waitIdle());
        journal = sysJournal().mid(before.size());
    }
};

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
    };
    quickAnswering();
    startCalls();
    int calls = 0;
    for (const GreetingCase& c : cases) {
        SCOPED_TRACE(c.name);
        setAnswering(QStringLiteral("CmbGreetsMessages"), QString::fromLatin1(c.greeting));
        setAnswering(QStringLiteral("cmdRecordMessage"), QString::fromLatin1(c.recordMessage));
        const QString capture = home.file(QStringLiteral("heard-%1.wav").arg(calls));
        std::unique_ptr<LinesimRun> caller;
        QByteArray journal;
        ASSERT_NO_FATAL_FAILURE(talkingCall(capture, caller, journal));
        ++calls;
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

struct GreetingFault {
    const char* name;
    const char* greeting; // CmbGreetsMessages
    const char* file;     // written below Greets/ ("" for none)
    const char* contents; // the file's bytes; nullptr makes it a folder
    const char* failedAt; // the greeting journalled as failing, below the installation folder
    bool defaultHeard;    // else the beep alone
    const char* heard;    // what the notice says callers hear instead
    bool shippedCopy;     // the installation keeps the greeting it shipped with under Shipped/
    // Makes the file instead of contents, when set.
    void (*make)(const QString& path);
};

// A 16-bit mono wave file whose header claims rate and dataBytes; the data
// is silence, and only as much of it is written as written says.
void writeClaimingWave(const QString& path, quint32 rate, quint32 dataBytes, qint64 written) {
    QByteArray header;
    const auto le32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            header.append(char((v >> (8 * i)) & 0xff));
    };
    const auto le16 = [&](quint16 v) {
        header.append(char(v & 0xff));
        header.append(char(v >> 8));
    };
    header += "RIFF";
    le32(36 + dataBytes);
    header += "WAVEfmt ";
    le32(16);
    le16(1);
    le16(1);
    le32(rate);
    le32(rate * 2);
    le16(2);
    le16(16);
    header += "data";
    le32(dataBytes);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(header), header.size());
    // The rest without writing it: a sparse file.
    ASSERT_TRUE(file.resize(header.size() + written));
}

// A greeting that cannot be played costs no message: the shipped default
// greeting stands in, else the beep alone, and the owner hears of it.
TEST_F(Greeting, AGreetingThatCannotBePlayedStillTakesTheMessage) {
    const GreetingFault faults[] = {
        {"missing", "Nothing", "", "", "Greets/Nothing.wav", true, "DefaultGreeting", false, nullptr},
        {"empty name", "", "", "", "Greets/.wav", true, "DefaultGreeting", false, nullptr},
        {"not a wave", "Notes", "Notes.wav", "Call me back, the greeting is on its way.", "Greets/Notes.wav",
         true, "DefaultGreeting", false, nullptr},
        {"unreadable", "Folder", "Folder.wav", nullptr, "Greets/Folder.wav", true, "DefaultGreeting", false,
         nullptr},
        // "../Beep" would name the beep beside the Greets folder.
        {"a name that leaves the Greets folder", "../Beep", "", "", "Greets/", true, "DefaultGreeting", false,
         nullptr},
        {"the default greeting itself damaged", "Default", "Default.wav", "RIFF, then no wave at all",
         "Greets/Default.wav", false, "Beep", false, nullptr},
        {"the default greeting damaged, its shipped copy kept", "Default", "Default.wav",
         "RIFF, then no wave at all", "Greets/Default.wav", true, "ShippedGreeting", true, nullptr},
        {"missing, the default damaged too, its shipped copy kept", "Gone", "Default.wav",
         "RIFF, then no wave at all", "Greets/Gone.wav", true, "ShippedGreeting", true, nullptr},
        // 2.4 KB played for 20 minutes.
        {"a rate of 1 Hz", "Slow", "Slow.wav", "", "Greets/Slow.wav", true, "DefaultGreeting", false,
         [](const QString& path) { writeClaimingWave(path, 1, 2400, 2400); }},
        {"a rate above what the line takes", "Fast", "Fast.wav", "", "Greets/Fast.wav", true,
         "DefaultGreeting", false, [](const QString& path) { writeClaimingWave(path, 400000, 2400, 2400); }},
        // 2 GB at 8 kHz: 37 hours.
        {"a greeting of 37 hours", "Long", "Long.wav", "", "Greets/Long.wav", true, "DefaultGreeting", false,
         [](const QString& path) { writeClaimingWave(path, 8000, 0x80000000u, 0x80000000LL); }},
    };
    quickAnswering();
    // A short default greeting, told apart from the chosen one.
    const QVector<qint16> shipped = sine(2400, 1000);
    startCalls();
    const QVector<qint16> beep = readWave(home.file(QStringLiteral("Beep.wav"))).samples;
    int calls = 0;
    for (const GreetingFault& f : faults) {
        SCOPED_TRACE(f.name);
        writeSound(QStringLiteral("Greets/Default.wav"), shipped);
        const QString shippedCopy = home.file(QStringLiteral("Shipped/Greets/Default.wav"));
        QFile::remove(shippedCopy);
        if (f.shippedCopy) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(shippedCopy).path()));
            writeSound(QStringLiteral("Shipped/Greets/Default.wav"), shipped);
        }
        if (*f.file) {
            const QString path = home.file(QStringLiteral("Greets/") + QString::fromLatin1(f.file));
            if (f.make)
                ASSERT_NO_FATAL_FAILURE(f.make(path));
            else if (f.contents)
                home.write(QStringLiteral("Greets/") + QString::fromLatin1(f.file), QByteArray(f.contents));
            else
                ASSERT_TRUE(QDir().mkpath(path));
        }
        setAnswering(QStringLiteral("CmbGreetsMessages"), QString::fromLatin1(f.greeting));
        const QString capture = home.file(QStringLiteral("fault-%1.wav").arg(calls));
        std::unique_ptr<LinesimRun> caller;
        QByteArray journal;
        ASSERT_NO_FATAL_FAILURE(talkingCall(capture, caller, journal));
        ++calls;

        // The failure stays in the journal, and the owner is told of it.
        const QString failed = home.file(QString::fromLatin1(f.failedAt));
        EXPECT_TRUE(journal.contains("PlayToLine:Wave1.StartPlayACM:" + failed.toUtf8() + "->"))
            << journal.constData();
        const QStringList notices = withKeyword(kChannelCallProgress, kServiceNotice);
        ASSERT_EQ(notices.size(), 1);
        EXPECT_TRUE(notices[0].startsWith(msg({kServiceNotice, "0", "The greeting \"" + failed + "\""})))
            << notices[0].toStdString();
        // It says what callers hear in its place, and names the file and that
        // fallback in fields of their own, so the desktop can mark that greeting.
        const QStringList fields = notices[0].split(QStringLiteral("\r\n"));
        ASSERT_EQ(fields.size(), 5) << notices[0].toStdString();
        EXPECT_EQ(fields[3], failed);
        EXPECT_EQ(fields[4], QString::fromLatin1(f.heard));
        const char* instead = QByteArray(f.heard) == "ShippedGreeting" ? "the shipped greeting"
                              : QByteArray(f.heard) == "Beep"          ? "only the beep"
                                                                       : "the default greeting";
        EXPECT_TRUE(fields[2].contains(QStringLiteral("callers hear ") + QString::fromLatin1(instead) +
                                       QStringLiteral(" in its place")))
            << fields[2].toStdString();

        // The caller heard the stand-in and the beep, and the caller's words are kept.
        const QVector<qint16> heard = readWave(capture).samples;
        EXPECT_EQ(findSamples(heard, shipped) >= 0, f.defaultHeard);
        EXPECT_GE(findSamples(heard, beep), 0);
        EXPECT_EQ(seen(kChannelCallProgress, msg({"PlayGreet", "0"})), f.defaultHeard);
        EXPECT_TRUE(seen(kChannelCallProgress, msg({"RecMessage", "0"})));
        const auto recs = records();
        ASSERT_EQ(int(recs.size()), calls);
        EXPECT_EQ(recs.back().CallType.text(), QStringLiteral("2"));
        const QVector<qint16> message = readWave(messagePath(recs.back())).samples;
        EXPECT_GT(message.size(), 8000);
        EXPECT_GT(tonePower(message, 440), 1e6);
    }
}

// The owner hears of a faulty greeting at every call that cannot play it,
// once per call (the desktop keeps its mark and tells the owner again once
// the mark went); the journal has it once per state of the file (missing,
// mended, broken anew) and of what callers hear in its place, so its last
// line says what callers hear now.
TEST_F(Greeting, TheOwnerHearsOfAFaultyGreetingAtEveryCallTheJournalOncePerStateOfTheFileAndStandIn) {
    quickAnswering();
    writeSound(QStringLiteral("Greets/Default.wav"), sine(2400, 1000));
    setAnswering(QStringLiteral("CmbGreetsMessages"), QStringLiteral("Gone"));
    startCalls();
    const auto journalled = [&] { return sysJournal().count("->The greeting \""); };
    const auto call = [&] {
        forget();
        auto caller = linesim({"call", "--ring-ms", "300", "--hangup-ms", "1500"});
        EXPECT_EQ(caller->waitExit(30s), 0) << caller->errors().toStdString();
        EXPECT_TRUE(waitIdle());
        return withKeyword(kChannelCallProgress, kServiceNotice).size();
    };
    const struct {
        const char* name;
        std::function<void()> change; // the file before the call
        qsizetype notices;
        qsizetype journalled; // lines so far
        const char* heard;    // what the last of them says callers hear
    } calls[] = {
        {"missing", [] {}, 1, 1, "the default greeting"},
        {"still missing", [] {}, 1, 1, "the default greeting"},
        {"mended", [&] { writeSound(QStringLiteral("Greets/Gone.wav"), greeting); }, 0, 1,
         "the default greeting"},
        {"gone again", [&] { QFile::remove(home.file(QStringLiteral("Greets/Gone.wav"))); }, 1, 2,
         "the default greeting"},
        {"damaged", [&] { home.write(QStringLiteral("Greets/Gone.wav"), "RIFF, then no wave at all"); }, 1, 3,
         "the default greeting"},
        {"still damaged", [] {}, 1, 3, "the default greeting"},
        {"damaged anew",
         [&] { home.write(QStringLiteral("Greets/Gone.wav"), "RIFF, then other bytes, still no wave"); }, 1,
         4, "the default greeting"},
        {"still damaged, the stand-ins damaged too",
         [&] {
             home.write(QStringLiteral("Greets/Default.wav"), "RIFF, then no wave at all");
             QFile::remove(home.file(QStringLiteral("Shipped/Greets/Default.wav")));
         },
         1, 5, "only the beep"},
        {"still damaged, the stand-ins too", [] {}, 1, 5, "only the beep"},
        {"still damaged, the default greeting mended",
         [&] { writeSound(QStringLiteral("Greets/Default.wav"), sine(2400, 1000)); }, 1, 6,
         "the default greeting"},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.name);
        c.change();
        EXPECT_EQ(call(), c.notices);
        const QByteArray journal = sysJournal();
        EXPECT_EQ(journalled(), c.journalled) << journal.constData();
        const QByteArray last = journal.mid(journal.lastIndexOf("->The greeting \""));
        EXPECT_TRUE(last.contains(QByteArray("callers hear ") + c.heard + " in its place"))
            << last.constData();
    }
}

} // namespace
} // namespace zolt::test
