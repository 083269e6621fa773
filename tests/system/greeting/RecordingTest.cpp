#include "GreetingSystem.h"

#include "common/ChannelMessage.h"
#include "platform/wave/WaveFileInfo.h"
#include "tests/support/Programs.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdlib>
#include <sndfile.h>
#include <sys/stat.h>

using namespace std::chrono_literals;

namespace zolt::test {
namespace {

const QString kDefaultResponse = QStringLiteral("Default");

// The record the service writes for an answered call; the time comes from
// the record itself (the clock runs on from the service's start).
CallRecord expectedRecord(const CallRecord& actual, const QString& type, const QString& length,
                          const QString& name = QStringLiteral("UNKNOWN"),
                          const QString& number = QStringLiteral("UNKNOWN")) {
    CallRecord r;
    r.Emergency = QStringLiteral("0");
    r.CallType = type;
    r.CallerName = name;
    r.CallerNumber = number;
    r.CallDate = QStringLiteral("12/13/2026");
    r.CallTime = actual.CallTime.text();
    r.MsgLength = length;
    r.LineIndex = QStringLiteral("0");
    r.ReadMark = QStringLiteral("0");
    r.Response = kDefaultResponse;
    return r;
}

struct FormatCase {
    const char* name;
    const char* setting;
    int tag;            // what the file holds
    int sndfileSubtype; // how libsndfile reads it
    const char* startText;
};

using Recording = GreetingSystemTest;

TEST_F(Recording, TheMessageIsRecordedInEachFormatOfTheList) {
    const FormatCase cases[] = {
        {"0: 16-bit PCM", "0", 1, SF_FORMAT_PCM_16, "The operation completed successfully."},
        {"1: mu-law", "1", 7, SF_FORMAT_ULAW, "The operation completed successfully."},
        {"2: GSM 6.10", "2", 49, SF_FORMAT_GSM610, "The operation completed successfully."},
        {"3: TrueSpeech falls back to PCM", "3", 1, SF_FORMAT_PCM_16,
         "TrueSpeech cannot be recorded on this system; recording in 16-bit PCM."},
    };
    quickAnswering();
    startCalls();
    int calls = 0;
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        setAnswering(QStringLiteral("cmbAnsweringFormatRec"), QString::fromLatin1(c.setting));
        forget();
        const QByteArray journalBefore = sysJournal();
        const QString number = QStringLiteral("55501%1").arg(calls);
        auto caller = linesim({"call", "--ring-ms", "300", "--from", number, "--name", "Ann Lee",
                               "--say-at-answer", "--say", toneFile(4.0), "--hangup-ms", "4000"});
        ASSERT_EQ(caller->waitExit(30s), 0) << caller->errors().toStdString();
        ASSERT_TRUE(waitIdle());
        ++calls;
        EXPECT_TRUE(caller->has(QStringLiteral("HANGUP")));

        // The record, byte for byte (its length is the message file's, below).
        const auto recs = records();
        ASSERT_EQ(int(recs.size()), calls);
        const CallRecord& rec = recs.back();
        EXPECT_EQ(rec.encode(), expectedRecord(rec, "2", rec.MsgLength.text(), "Ann Lee", number).encode());
        EXPECT_TRUE(rec.CallTime.text().startsWith(QStringLiteral("10:1")))
            << rec.CallTime.text().toStdString();
        EXPECT_EQ(rec.Flag.bytes(), QByteArray(1, '\0'));
        EXPECT_EQ(rec.Notes.bytes(), QByteArray(256, '\0'));

        // Newest first in the recent-calls list.
        const QStringList last = lastList();
        ASSERT_EQ(last.size(), calls);
        EXPECT_EQ(last.first(), QString::number(calls) + QLatin1Char(':') + kDayKey);

        // The message file: its format, its length and the caller's tone in it.
        const QString path = messagePath(rec);
        ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
        wave::WaveFileInfo info;
        ASSERT_EQ(wave::readWaveFileInfo(path, info), 0);
        EXPECT_EQ(int(info.FormatTag), c.tag);
        EXPECT_EQ(info.SamplesPerSec, 8000u);
        EXPECT_EQ(info.Channels, 1);
        // About three seconds of the caller's four follow the greeting and
        // the beep; when the hang-up is heard depends on the machine's load.
        EXPECT_GE(info.Length, 2u);
        EXPECT_LE(info.Length, 3u);
        EXPECT_EQ(rec.MsgLength.text(), wave::SecondsToText(info.Length));
        const WaveData audio = readWave(path);
        EXPECT_EQ(audio.format & SF_FORMAT_SUBMASK, c.sndfileSubtype);
        ASSERT_GT(audio.samples.size(), 8000);
        const QVector<qint16> middle = audio.samples.mid(2000, 8000);
        EXPECT_GT(tonePower(middle, 440), 1e6);
        EXPECT_GT(tonePower(middle, 440), 100 * tonePower(middle, 1000));

        // What the desktop was told, in order.
        EXPECT_EQ(texts(kChannelCallProgress),
                  (QStringList{msg({"Tapi_Incomming", "0", "False"}), msg({"Tapi_Ring", "0", "1", "False"}),
                               msg({"Tapi_Connected", "0"}), msg({"PlayGreet", "0"}),
                               msg({"RecMessage", "0"}), msg({"Tapi_Idle", "0", "2"})}));
        EXPECT_EQ(texts(kChannelEndOfCall), QStringList{msg({"Tapi_Idle", "0", "2"})});

        const QByteArray journal = sysJournal().mid(journalBefore.size());
        for (const QByteArray& line :
             {QByteArray("Tapi_Conected(0)->Success(0)"),
              QByteArray(" : ->Wave.StartRecord(1000)->") + c.startText + "(0)",
              QByteArray("Tapi_Disconnected(0)->Success(0)"), QByteArray("Tapi.LineDrop(0)->Success(0)"),
              QByteArray("Tapi_Idle(0)->Success(0)")})
            EXPECT_TRUE(journal.contains(line)) << line.constData() << "\n" << journal.constData();
        EXPECT_LT(journal.indexOf("Tapi_Disconnected(0)"), journal.indexOf("Tapi_Idle(0)"));
    }
}

// Longest stretch of near-silence, in samples.
qsizetype longestQuiet(const QVector<qint16>& audio) {
    qsizetype longest = 0;
    qsizetype run = 0;
    for (const qint16 s : audio) {
        run = std::abs(int(s)) < 200 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// Samples from the first word's start to the last word's end: what the
// caller said, whenever the recording began.
qsizetype wordsSpan(const QVector<qint16>& audio) {
    const auto loud = [](qint16 s) { return std::abs(int(s)) > 1000; };
    const auto first = std::find_if(audio.begin(), audio.end(), loud);
    const auto last = std::find_if(audio.rbegin(), audio.rend(), loud);
    return first == audio.end() ? 0 : (audio.rend() - last) - (first - audio.begin());
}

TEST_F(Recording, SilenceIsCutOutOfTheMessageOnlyInTheCallsThatAskForIt) {
    quickAnswering();
    const QString disconnect = QStringLiteral("Answer\\TabDisconnectMode");
    // Silence is watched (a drop far away) so that it can be cut.
    setSetting(disconnect, QStringLiteral("chkDropIfSilnce"), QStringLiteral("1"));
    setSetting(disconnect, QStringLiteral("txtSilenceSec"), QStringLiteral("30"));
    setSetting(disconnect, QStringLiteral("cSliderSilence"), QStringLiteral("5"));
    // Two seconds before the recording starts, then a word, three seconds of
    // silence and a word.
    const QVector<qint16> quiet(8000, 0);
    const QString words = home.file(QStringLiteral("words.wav"));
    writeSound(QStringLiteral("words.wav"),
               quiet + quiet + sine(8000, 440) + quiet + quiet + quiet + sine(8000, 440) + quiet);
    startCalls();

    // The same caller three times through one service, the option switched
    // on for the second call only: the third is stored as the first was.
    const bool cuts[] = {false, true, false};
    // The recording begins after the greeting, later on a busy machine, so
    // the calls are compared by what they kept of the caller, not by length.
    qsizetype spans[3] = {};
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        setSetting(disconnect, QStringLiteral("chkCutTheSilense"),
                   cuts[n] ? QStringLiteral("1") : QStringLiteral("0"));
        forget();
        auto caller =
            linesim({"call", "--ring-ms", "300", "--say-at-answer", "--say", words, "--hangup-ms", "8500"});
        ASSERT_EQ(caller->waitExit(30s), 0) << caller->errors().toStdString();
        ASSERT_TRUE(waitIdle());
        const auto recs = records();
        ASSERT_EQ(recs.size(), size_t(n + 1));
        ASSERT_EQ(recs.back().CallType.text(), QStringLiteral("2"));
        const QVector<qint16> message = readWave(messagePath(recs.back())).samples;
        spans[n] = wordsSpan(message);
        // Both words are there either way.
        EXPECT_GT(tonePower(message, 440), 1e6);
        if (cuts[n])
            EXPECT_LE(longestQuiet(message), 8000 * 7 / 10) << "half a second of each silence stays";
        else
            EXPECT_GE(longestQuiet(message), 8000 * 25 / 10);
    }
    EXPECT_GE(spans[0] - spans[1], 2 * 8000) << spans[0] << " " << spans[1];
    EXPECT_NEAR(double(spans[2]), double(spans[0]), 0.1 * 8000) << spans[0] << " " << spans[2];

    // An outgoing call recorded after a call that cut its silence keeps its own.
    setSetting(disconnect, QStringLiteral("chkCutTheSilense"), QStringLiteral("1"));
    forget();
    auto first =
        linesim({"call", "--ring-ms", "300", "--say-at-answer", "--say", words, "--hangup-ms", "8500"});
    ASSERT_EQ(first->waitExit(30s), 0) << first->errors().toStdString();
    ASSERT_TRUE(waitIdle());
    forget();
    auto far = linesim({"answer", "--ring-ms", "300", "--say", words, "--hangup-ms", "8500"});
    ASSERT_TRUE(far->waitFor(QStringLiteral("WAITING")));
    command({QStringLiteral("CallOutRec"), QStringLiteral("5550100")});
    ASSERT_EQ(far->waitExit(30s), 0) << far->errors().toStdString();
    ASSERT_TRUE(waitIdle());
    const auto recs = records();
    ASSERT_EQ(recs.size(), 5u);
    EXPECT_EQ(recs.back().CallType.text(), QStringLiteral("4"));
    const QVector<qint16> outgoing = readWave(messagePath(recs.back())).samples;
    EXPECT_GT(tonePower(outgoing, 440), 1e6);
    EXPECT_GE(longestQuiet(outgoing), 8000 * 25 / 10);
    EXPECT_GE(outgoing.size(), 7 * 8000);
}

// A caller who speaks as callers do, once the greeting and its beep are over:
// the message holds the words. Talking from the answer on, over a greeting
// of three seconds, leaves a message of silence.
TEST_F(Recording, TheMessageHoldsWhatTheCallerSaysAfterTheGreetingAndTheBeep) {
    quickAnswering();
    writeSound(QStringLiteral("Greets/Three seconds.wav"), sweep(3 * 8000));
    setAnswering(QStringLiteral("CmbGreetsMessages"), QStringLiteral("Three seconds"));
    startCalls();
    struct Case {
        const char* name;
        QStringList timing;
        bool wordsInTheMessage;
    };
    const Case cases[] = {
        {"after the beep, as linesim talks by default", {}, true},
        {"from the answer on", {QStringLiteral("--say-at-answer")}, false},
    };
    int calls = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forget();
        // Two seconds of words; the caller hangs up 8 s after the answer.
        auto caller = linesim(QStringList{"call", "--ring-ms", "300"} + c.timing +
                              QStringList{"--say", toneFile(2.0), "--hangup-ms", "8000"});
        ASSERT_EQ(caller->waitExit(30s), 0) << caller->errors().toStdString();
        ASSERT_TRUE(waitIdle());
        ++calls;
        EXPECT_EQ(caller->has(QStringLiteral("BEEP")), c.wordsInTheMessage);
        const auto recs = records();
        ASSERT_EQ(int(recs.size()), calls);
        ASSERT_EQ(recs.back().CallType.text(), QStringLiteral("2"));
        const QVector<qint16> message = readWave(messagePath(recs.back())).samples;
        ASSERT_GT(message.size(), 8000);
        qsizetype loud = 0;
        for (const qint16 s : message)
            loud += std::abs(int(s)) > 2000 ? 1 : 0;
        if (c.wordsInTheMessage) {
            // Nearly all of the two seconds (a sine is loud most of the time).
            EXPECT_GT(loud, 2 * 8000 * 8 / 10);
            EXPECT_GT(tonePower(message, 440), 1e6);
        } else {
            EXPECT_EQ(loud, 0) << "the words were said over the greeting";
        }
    }
}

int modeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

TEST_F(Recording, EverythingACallWritesIsTheOwnersOnly) {
    quickAnswering();
    // Whatever the starting program's mask, the service keeps its files to itself.
    const mode_t mask = ::umask(0);
    startCalls();
    ::umask(mask);
    auto caller = linesim({"call", "--ring-ms", "300", "--from", "5550123", "--name", "Ann Lee",
                           "--say-at-answer", "--say", toneFile(4.0), "--hangup-ms", "4000"});
    ASSERT_EQ(caller->waitExit(30s), 0) << caller->errors().toStdString();
    ASSERT_TRUE(waitIdle());
    const auto recs = records();
    ASSERT_EQ(recs.size(), 1u);
    ASSERT_EQ(recs[0].CallType.text(), QStringLiteral("2"));

    for (const char* folder : {"Data/Log/2026", "Data/Log/2026/12", "Data/Log/2026/12/13"})
        EXPECT_EQ(modeOf(home.file(QString::fromLatin1(folder))), 0700) << folder;
    QStringList files{messagePath(recs[0]), home.file(kDayFolder + QStringLiteral("Data")),
                      home.file(QStringLiteral("Data/Last"))};
    for (const QString& journal :
         QDir(home.file(QStringLiteral("Journal"))).entryList({"*.txt"}, QDir::Files))
        files << home.file(QStringLiteral("Journal/") + journal);
    ASSERT_GE(files.size(), 5);
    for (const QString& file : files)
        EXPECT_EQ(modeOf(file), 0600) << file.toStdString();
    // Only the message and the record file are left in the day folder (and
    // the record file's lock), no working file of the recording.
    EXPECT_EQ(QDir(home.file(kDayFolder)).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(
        QDir(home.file(kDayFolder)).entryList({".*.part", ".*.call"}, QDir::Files | QDir::Hidden).size(), 0);
}

TEST_F(Recording, AMessageCutOffByACrashIsEnteredAtTheNextStart) {
    quickAnswering();
    startCalls();
    auto caller = longMessage(QStringLiteral("5550199"));
    // Killed once the message holds more than two seconds.
    ASSERT_TRUE(waitMessageOverTwoSeconds());
    const QString dayFolder = home.file(kDayFolder);
    svc->kill();
    ASSERT_TRUE(svc->waitForFinished(5000));
    caller->waitExit(20s);
    EXPECT_TRUE(records().empty());
    EXPECT_EQ(QDir(dayFolder).entryList({".*.call"}, QDir::Files | QDir::Hidden).size(), 1);

    forget();
    startCalls();
    const auto recs = records();
    ASSERT_EQ(recs.size(), 1u);
    const CallRecord& rec = recs[0];
    EXPECT_EQ(rec.encode(), expectedRecord(rec, "2", rec.MsgLength.text(), "Ann Lee", "5550199").encode());
    const QString path = messagePath(rec);
    wave::WaveFileInfo info;
    ASSERT_EQ(wave::readWaveFileInfo(path, info), 0) << path.toStdString();
    // Shorter than what the caller said, as long as what was heard.
    EXPECT_GE(info.Length, 2u);
    EXPECT_LT(info.Length, 7u);
    EXPECT_EQ(rec.MsgLength.text(), wave::SecondsToText(info.Length));
    const WaveData audio = readWave(path);
    ASSERT_GT(audio.samples.size(), 16000);
    EXPECT_GT(tonePower(audio.samples.mid(4000, 8000), 440), 1e6);
    EXPECT_EQ(modeOf(path), 0600);
    EXPECT_EQ(lastList(), QStringList{QStringLiteral("1:") + kDayKey});
    EXPECT_TRUE(QDir(dayFolder).entryList({".*.part", ".*.call"}, QDir::Files | QDir::Hidden).isEmpty());
    const QByteArray journal = sysJournal();
    EXPECT_TRUE(journal.contains(
        " : RecoverMessages->Recovered the call of Ann Lee (5550199) on 12/13/2026 at " +
        rec.CallTime.text().toLatin1() + ", cut off when the service ended, with its message of " +
        rec.MsgLength.text().toLatin1() + "(0)"))
        << journal.constData();

    // Recovered once: the next start finds nothing.
    stopService();
    startCalls();
    EXPECT_EQ(records().size(), 1u);
    EXPECT_EQ(sysJournal().count("Recovered the call of"), 1);
}

TEST_F(Recording, ACallCutOffByACrashBeforeItsRecordingIsEnteredAtTheNextStart) {
    quickAnswering();
    // A greeting long enough to end the service in.
    writeSound(QStringLiteral("Greets/Long.wav"), sweep(8 * 8000));
    setAnswering(QStringLiteral("CmbGreetsMessages"), QStringLiteral("Long"));
    startCalls();
    auto caller = linesim(
        {"call", "--ring-ms", "300", "--from", "5550177", "--name", "Ann Lee", "--hangup-ms", "9000"});
    ASSERT_TRUE(waitFor(kChannelCallProgress, msg({"PlayGreet", "0"}), 20s));
    svc->kill();
    ASSERT_TRUE(svc->waitForFinished(5000));
    caller->waitExit(20s);
    EXPECT_TRUE(records().empty());

    forget();
    startCalls();
    const auto recs = records();
    ASSERT_EQ(recs.size(), 1u);
    const CallRecord& rec = recs[0];
    EXPECT_EQ(rec.encode(), expectedRecord(rec, "0", "0:00:00", "Ann Lee", "5550177").encode());
    EXPECT_EQ(lastList(), QStringList{QStringLiteral("1:") + kDayKey});
    EXPECT_TRUE(
        QDir(home.file(kDayFolder)).entryList({".*"}, QDir::Files | QDir::Hidden).filter(".call").isEmpty());
    EXPECT_FALSE(QFile::exists(messagePath(rec)));
    EXPECT_TRUE(sysJournal().contains(
        " : RecoverMessages->Recovered the call of Ann Lee (5550177) on 12/13/2026 at " +
        rec.CallTime.text().toLatin1() + ", cut off when the service ended, without a message(0)"))
        << sysJournal().constData();

    // The next call through the restarted service is entered as usual, once.
    forget();
    auto next = linesim({"call", "--ring-ms", "300", "--from", "5550178", "--hangup-ms", "1000"});
    ASSERT_EQ(next->waitExit(30s), 0);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(records().size(), 2u);
    EXPECT_EQ(sysJournal().count("Recovered the call of"), 1);
}

TEST_F(Recording, ACutOffCallWithoutARecordingIsNotEnteredWhenOnlyMessagesAreListed) {
    writePendingCall(home, QStringLiteral("0"));
    setSetting(QStringLiteral("Properties\\TabGeneral"), QStringLiteral("chkListMessagesOnly"),
               QStringLiteral("1"));
    quickAnswering();
    startCalls();
    EXPECT_TRUE(records().empty());
    EXPECT_TRUE(lastList().isEmpty());
    EXPECT_TRUE(
        QDir(home.file(kDayFolder)).entryList({".*.part", ".*.call"}, QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(
        sysJournal().contains("RecoverMessages->The call of Bob (5550142) on 12/13/2026 at 9:01:00 AM, "
                              "cut off when the service ended, had no recording to keep(0)"))
        << sysJournal().constData();
}

struct ShortCutOffCase {
    const char* name;
    bool messagesOnly; // chkListMessagesOnly
    size_t records;
};

// A message of half a second that a crash cut off is no message, as at the
// end of a call: its file goes, whether or not the call is kept.
TEST_F(Recording, ACutOffMessageTooShortToKeepLeavesNoFile) {
    const ShortCutOffCase cases[] = {
        {"only messages are listed: nothing is kept", true, 0},
        {"the call is kept without it", false, 1},
    };
    quickAnswering();
    for (const ShortCutOffCase& c : cases) {
        SCOPED_TRACE(c.name);
        setSetting(QStringLiteral("Properties\\TabGeneral"), QStringLiteral("chkListMessagesOnly"),
                   QString::fromLatin1(c.messagesOnly ? "1" : "0"));
        const CallRecord call = writePendingCall(home, QStringLiteral("2"));
        writeSound(kDayFolder + QLatin1Char('.') + MessageFileName(call) + QStringLiteral(".part"),
                   sweep(4000));
        startCalls();
        const auto recs = records();
        ASSERT_EQ(recs.size(), c.records);
        if (c.records > 0) {
            EXPECT_EQ(recs[0].CallType.text(), QStringLiteral("0"));
        }
        EXPECT_EQ(QDir(home.file(kDayFolder))
                      .entryList({".*.part", ".*.call", "*.wav"}, QDir::Files | QDir::Hidden),
                  QStringList());
        stopService();
    }
}

TEST_F(Recording, AnUnreadableCutOffMessageGoesToRecycleAndItsCallIsEntered) {
    const CallRecord call = writePendingCall(home, QStringLiteral("2"));
    const QString message = MessageFileName(call);
    home.write(kDayFolder + QLatin1Char('.') + message + QStringLiteral(".part"), "RIFF\x10");
    quickAnswering();
    startCalls();

    const auto recs = records();
    ASSERT_EQ(recs.size(), 1u);
    CallRecord expected = call;
    expected.CallType = QStringLiteral("0");
    EXPECT_EQ(recs[0].encode(), expected.encode());
    EXPECT_EQ(home.read(QStringLiteral("Data/Recycle/") + message), QByteArray("RIFF\x10"));
    EXPECT_TRUE(
        QDir(home.file(kDayFolder)).entryList({".*.part", ".*.call"}, QDir::Files | QDir::Hidden).isEmpty());
    const QByteArray journal = sysJournal();
    EXPECT_TRUE(
        journal.contains("RecoverMessages->The message being recorded when the service ended cannot be read"))
        << journal.constData();
    EXPECT_TRUE(journal.contains("it was moved to \\Data\\Recycle\\" + message.toLatin1()));
    EXPECT_TRUE(
        journal.contains("Recovered the call of Bob (5550142) on 12/13/2026 at 9:01:00 AM, cut off when the "
                         "service ended, without its message, which could not be read(0)"));
}

} // namespace
} // namespace zolt::test
