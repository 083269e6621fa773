/*
 * System tests for how a recorded message ends: by the caller hanging up, a silence rule, a
 * maximum length or a drop digit, and for a message too short to keep. EachLimitEndsTheMessage
 * runs a table of EndingCase rows against one running service, turning every limit off before
 * applying the row's settings. Each case checks from linesim's output and the journal whether the
 * service dropped the call, then bounds the message file's length and, where asked, checks that
 * the message's end is quiet after loud tone.
 */
#include "GreetingSystem.h"

#include "common/ChannelMessage.h"
#include "platform/wave/WaveFileInfo.h"
#include "tests/support/Programs.h"

#include <QDir>

#include <cmath>

using namespace std::chrono_literals;

namespace zolt::test {
namespace {

const QString kDisconnect = QStringLiteral("Answer\\TabDisconnectMode");

// One option as setSetting takes it: subkey, name and value.
struct Setting {
    QString subkey;
    QString name;
    QString value;
};

Setting answering(const char* name, const char* value) {
    return {QStringLiteral("Answer\\TabAnsweringMachine"), QString::fromLatin1(name),
            QString::fromLatin1(value)};
}

Setting disconnect(const char* name, const char* value) {
    return {kDisconnect, QString::fromLatin1(name), QString::fromLatin1(value)};
}

// Root mean square of the samples; an empty vector gives 0 rather than a division by zero. The
// samples 3000 and -3000 give 3000.
double rms(const QVector<qint16>& audio) {
    double sum = 0;
    for (const qint16 x : audio)
        sum += double(x) * x;
    return audio.isEmpty() ? 0 : std::sqrt(sum / double(audio.size()));
}

// A dropped call is expected to show DROPPED in linesim's output and no Tapi_Disconnected in the
// journal; minSeconds and maxSeconds bound the file's whole-second length.
struct EndingCase {
    const char* name;
    std::vector<Setting> settings;
    QStringList talk; // linesim options once answered
    bool droppedByService;
    unsigned minSeconds;
    unsigned maxSeconds;
    // Seconds at the end of the message that hold no speech.
    double quietTail;
};

using Endings = GreetingSystemTest;

TEST_F(Endings, EachLimitEndsTheMessage) {
    quickAnswering();
    startCalls();
    const QString tone35 = toneFile(3.5);
    const QString tone5 = toneFile(5.0);
    const QString tone10 = toneFile(10.0);
    // Recording starts about 1.2 s after the answer: a 4.5 s hang-up leaves about 3.3 s (2 to 3
    // s); the 3.5 s tone with no hang-up gives about 2.3 s of tone plus one second of silence
    // before the drop (2 to 4 s); a drop digit at 4 s leaves about 2.8 s.
    const std::vector<EndingCase> cases = {
        {"the caller hangs up", {}, {"--say", tone5, "--hangup-ms", "4500"}, false, 2, 3, 0},
        {"silence after speech drops the call",
         {disconnect("chkDropIfSilnce", "1"), disconnect("txtSilenceSec", "1"),
          disconnect("cSliderSilence", "20")},
         {"--say", tone35},
         true,
         2,
         4,
         0.8},
        {"speech keeps a silence-watched call",
         {disconnect("chkDropIfSilnce", "1"), disconnect("txtSilenceSec", "1"),
          disconnect("cSliderSilence", "20")},
         {"--say", tone5, "--hangup-ms", "4500"},
         false,
         2,
         3,
         0},
        {"the maximum length drops the call",
         {answering("chkMaxRec", "1"), answering("txtRecLong", "0.05")},
         {"--say", tone10},
         true,
         3,
         4,
         0},
        {"the drop digit ends the message",
         {disconnect("chkDropIfDigit", "1"), disconnect("txtDropIfDigit", "5")},
         {"--say", tone10, "--digits", "5", "--digit-ms", "4000"},
         true,
         2,
         3,
         0},
        {"another digit does not",
         {disconnect("chkDropIfDigit", "1"), disconnect("txtDropIfDigit", "5")},
         {"--say", tone10, "--digits", "4", "--digit-ms", "3000", "--hangup-ms", "4500"},
         false,
         2,
         3,
         0},
    };
    int calls = 0;
    for (const EndingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from no limit at all.
        for (const char* name : {"chkDropIfSilnce", "chkDropIfDigit"})
            setSetting(kDisconnect, QString::fromLatin1(name), QStringLiteral("0"));
        setAnswering(QStringLiteral("chkMaxRec"), QStringLiteral("0"));
        for (const Setting& s : c.settings)
            setSetting(s.subkey, s.name, s.value);
        forget();
        const QByteArray before = sysJournal();
        auto caller = linesim(QStringList{"call", "--ring-ms", "300", "--say-at-answer"} + c.talk);
        ASSERT_EQ(caller->waitExit(30s), 0) << caller->errors().toStdString();
        ASSERT_TRUE(waitIdle());
        ++calls;
        // Only the journal written during this case is checked.
        const QByteArray journal = sysJournal().mid(before.size());
        EXPECT_EQ(caller->has(QStringLiteral("DROPPED")), c.droppedByService)
            << caller->lines().join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(journal.contains("Tapi_Disconnected(0)"), !c.droppedByService) << journal.constData();
        // A silence tick can see the hang-up before its event does: the
        // event's drop then finds no call.
        EXPECT_EQ(journal.count("Tapi.LineDrop(0)->Success(0)"), 1) << journal.constData();
        // The stop of the recording is journalled once, also when the caller hung up.
        EXPECT_EQ(journal.count("StopRecMessage:Wave1.StopRecord->The operation completed successfully.(0)"),
                  1)
            << journal.constData();

        const auto recs = records();
        ASSERT_EQ(int(recs.size()), calls);
        EXPECT_EQ(recs.back().CallType.text(), QStringLiteral("2"));
        wave::WaveFileInfo info;
        ASSERT_EQ(wave::readWaveFileInfo(messagePath(recs.back()), info), 0);
        EXPECT_GE(info.Length, c.minSeconds);
        EXPECT_LE(info.Length, c.maxSeconds);
        EXPECT_EQ(recs.back().MsgLength.text(), wave::SecondsToText(info.Length));
        if (c.quietTail > 0) {
            const QVector<qint16> samples = readWave(messagePath(recs.back())).samples;
            // Messages are taken at 8000 samples per second: a quiet tail of 0.8 s is 6400
            // samples, and the message must hold at least a second more before it.
            const int tail = int(c.quietTail * 8000);
            ASSERT_GT(samples.size(), tail + 8000);
            EXPECT_LT(rms(samples.mid(samples.size() - tail)), 100.0);
            // The half second that starts a second before the tail must be loud, so the quiet end
            // follows real tone rather than a message of silence.
            EXPECT_GT(rms(samples.mid(samples.size() - tail - 8000, 4000)), 3000.0);
        }
    }
}

TEST_F(Endings, ADropDigitDuringTheGreetingDoesNothing) {
    quickAnswering();
    // The long default greeting: the first key falls inside it.
    setAnswering(QStringLiteral("CmbGreetsMessages"), QStringLiteral("Default"));
    setSetting(kDisconnect, QStringLiteral("chkDropIfDigit"), QStringLiteral("1"));
    setSetting(kDisconnect, QStringLiteral("txtDropIfDigit"), QStringLiteral("5"));
    // Digits heard from the greeting on.
    setSetting(QStringLiteral("RemoteAccess\\TabPhoneAccess"), QStringLiteral("chkAllowRemoteAccess"),
               QStringLiteral("1"));
    startCalls();
    // The first 5 falls inside the greeting and must be ignored; the second comes after the beep
    // and drops the call.
    auto caller = linesim({"call", "--ring-ms", "300", "--say-at-answer", "--say", toneFile(12.0), "--digits",
                           "5,,,,,,,,5", "--digit-ms", "1500"});
    ASSERT_EQ(caller->waitExit(30s), 0) << caller->errors().toStdString();
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(caller->has(QStringLiteral("DROPPED")));
    const auto recs = records();
    ASSERT_EQ(recs.size(), 1u);
    // Greeting (0.5 + 4.9 s) and beep over; the second key at about 9.6 s.
    EXPECT_EQ(recs[0].CallType.text(), QStringLiteral("2"));
    wave::WaveFileInfo info;
    ASSERT_EQ(wave::readWaveFileInfo(messagePath(recs[0]), info), 0);
    // Recording starts after the greeting and beep, about 5.4 s in, and the second key at about
    // 9.6 s ends it, so a few seconds are kept.
    EXPECT_GE(info.Length, 2u);
    EXPECT_LE(info.Length, 5u);
}

TEST_F(Endings, AMessageOfASecondOrLessIsNoMessage) {
    quickAnswering();
    startCalls();
    // Recording starts about 1.2 s after the answer.
    auto caller = linesim(
        {"call", "--ring-ms", "300", "--say-at-answer", "--say", toneFile(3.0), "--hangup-ms", "2000"});
    ASSERT_EQ(caller->waitExit(30s), 0);
    ASSERT_TRUE(waitIdle());
    const auto recs = records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].CallType.text(), QStringLiteral("0"));
    EXPECT_EQ(recs[0].MsgLength.text(), QStringLiteral("0:00:00"));
    // No record names what was recorded: it does not stay behind.
    EXPECT_EQ(QDir(home.file(kDayFolder)).entryList({"*.wav", ".*.part"}, QDir::Files | QDir::Hidden),
              QStringList());
    EXPECT_EQ(withKeyword(kChannelEndOfCall, QStringLiteral("Tapi_Idle")),
              QStringList{msg({"Tapi_Idle", "0", "0"})});
    // Recording did begin, which is why a file could have been left behind.
    EXPECT_TRUE(seen(kChannelCallProgress, msg({"RecMessage", "0"})));
}

} // namespace
} // namespace zolt::test
