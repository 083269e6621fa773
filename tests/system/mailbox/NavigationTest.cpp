#include "MailboxSystem.h"

#include "calldata/mdlCalls.h"
#include "common/ChannelMessage.h"
#include "platform/speech/SpeechEngine.h"
#include "tests/support/Programs.h"

#include <QTemporaryDir>

#include <cmath>

using namespace std::chrono_literals;

namespace zolt::test {
namespace {

// Calls from the owner's number open the mailbox at the connect: the welcome
// starts 1.5 s after the answer. Entries without messages keep the steps short.
class Navigation : public MailboxSystemTest {
protected:
    void SetUp() override {
        MailboxSystemTest::SetUp();
        allowOwnerNumber();
    }

    std::unique_ptr<LinesimRun> ownerCall(const QString& digits, int digitMs, int hangupMs = 40000) {
        return call(digits, digitMs, hangupMs, {"--from", kOwnerNumber});
    }

    static QString before(const QString& name) { return QStringLiteral("Entry from %1.").arg(name); }
    static QStringList befores(const QStringList& names) {
        QStringList out;
        for (const QString& n : names)
            out << before(n);
        return out;
    }
    // The keys on 207: each key, then "DoRefresh".
    static QStringList refreshed(const QString& keys) {
        QStringList out;
        for (const QChar k : keys)
            out << QString(k) << QStringLiteral("DoRefresh");
        return out;
    }
};

const std::vector<ListEntry> kThree = {
    {"Margaret", "5552001", "0", "0", {}},
    {"Bob", "5552002", "0", "0", {}},
    {"Alexander", "5552003", "0", "0", {}},
};

TEST_F(Navigation, KeysMoveOverThreeEntriesAndDeleteTheLast) {
    writeEntries(kThree);
    const QStringList list = lastLines();
    ASSERT_EQ(list.size(), 3);
    startReady();
    // Previous on the first entry and next on the last do nothing; delete on
    // the last presents the new last one; exit ends the call.
    auto caller = ownerCall(QStringLiteral("3,,2,,2,,2,,5,,6"), 6500);
    ASSERT_EQ(caller->waitExit(40s), 0) << caller->errors().toStdString();
    EXPECT_TRUE(caller->has(QStringLiteral("DROPPED"))) << caller->lines().join(' ').toStdString();
    ASSERT_TRUE(waitCallEnd());

    EXPECT_EQ(heard(captured(), befores({"Margaret", "Bob", "Alexander"})),
              befores({"Margaret", "Bob", "Alexander", "Bob"}));
    EXPECT_EQ(monitorDigits(), refreshed(QStringLiteral("322256")));
    const QByteArray journal = sysJournal();
    for (const char* key : {"3", "2", "5", "6"})
        EXPECT_TRUE(journal.contains(QByteArray(" : ->Tapi_MonitorDigit(0):") + key + "(0)"))
            << journal.constData();
    EXPECT_EQ(journal.count("Tapi_MonitorDigit(0):2"), 3);

    // Only the third entry's line is gone; its record stays. Every entry was presented.
    EXPECT_EQ(lastLines(), list.mid(0, 2));
    for (int record = 1; record <= 3; ++record)
        EXPECT_EQ(readMark(record), QStringLiteral("1")) << record;
    EXPECT_EQ(entryRecord(1).CallerName.text(), QStringLiteral("Alexander"));
    EXPECT_TRUE(callsJournal().contains("Voice mailbox opened by caller number     Caller Number : 5550100"))
        << callsJournal().constData();
}

TEST_F(Navigation, PlayAgainAndFirstPresentFromTheBeforePrompt) {
    writeEntries(kThree);
    const QStringList list = lastLines();
    startReady();
    // Next, again, first, then delete what is current and exit.
    auto caller = ownerCall(QStringLiteral("2,,4,,1,,5,,6"), 6500);
    ASSERT_EQ(caller->waitExit(40s), 0) << caller->errors().toStdString();
    EXPECT_TRUE(caller->has(QStringLiteral("DROPPED")));
    EXPECT_EQ(heard(captured(), befores({"Margaret", "Bob", "Alexander"})),
              befores({"Margaret", "Bob", "Bob", "Margaret", "Bob"}));
    ASSERT_TRUE(waitCallEnd());
    EXPECT_EQ(monitorDigits(), refreshed(QStringLiteral("24156")));
    EXPECT_EQ(lastLines(), list.mid(1));
    // The third entry was never presented.
    EXPECT_EQ(readMark(1), QStringLiteral("0"));
    EXPECT_EQ(readMark(2), QStringLiteral("1"));
    EXPECT_EQ(readMark(3), QStringLiteral("1"));
}

TEST_F(Navigation, DeletingTheOnlyEntryWelcomesAgainAndEndsTheCall) {
    writeEntries({{"Margaret", "5552001", "2", "0", messageTone(1)}});
    startReady();
    auto caller = ownerCall(QStringLiteral("5"), 6500);
    ASSERT_EQ(caller->waitExit(40s), 0) << caller->errors().toStdString();
    EXPECT_TRUE(caller->has(QStringLiteral("DROPPED")));
    // Welcomed again on the empty list, which then ends the call.
    EXPECT_EQ(heard(captured(), {kWelcome, before("Margaret")}),
              (QStringList{kWelcome, before("Margaret"), kWelcome}));
    EXPECT_TRUE(lastLines().isEmpty());
    ASSERT_TRUE(waitCallEnd());
    EXPECT_EQ(monitorDigits(), refreshed(QStringLiteral("5")));
    // The record and its message stay where they were.
    EXPECT_EQ(entryRecord(1).CallerName.text(), QStringLiteral("Margaret"));
}

TEST_F(Navigation, DeleteRemovesThePresentedEntryEvenWhenTheListChangedMeanwhile) {
    writeEntries({{"Margaret", "5552001", "0", "0", {}}, {"Bob", "5552002", "0", "0", {}}});
    const QStringList list = lastLines();
    startReady();
    auto caller = ownerCall(QStringLiteral("5,,6"), 8000);
    ASSERT_TRUE(caller->waitFor(QStringLiteral("ANSWERED")));
    // While the first entry is presented, another program puts a call first.
    spin(6000ms);
    mdlCalls::AddToLastList(7, QStringLiteral("\\Data\\Saved\\"), 30);
    ASSERT_EQ(caller->waitExit(40s), 0) << caller->errors().toStdString();
    EXPECT_TRUE(caller->has(QStringLiteral("DROPPED")));
    EXPECT_EQ(lastLines(), (QStringList{QStringLiteral("7:\\Data\\Saved\\"), list[1]}));
}

TEST_F(Navigation, PresentedEntriesAreReadAtTheNextWelcome) {
    // Each count becomes a pause of that many seconds.
    setPrompt(QStringLiteral("txtRCTTSWllcome"),
              QStringLiteral(
                  R"(One.<silence msec="<NUM_CALLS>000"/>Two.<silence msec="<NUM_NEW_MSG>000"/>Three.)"));
    writeEntries(
        {{"Margaret", "5552001", "2", "0", messageTone(1)}, {"Bob", "5552002", "2", "0", messageTone(2)}});
    startReady();
    // The welcome is the first thing the caller hears: its first two long
    // pauses are the number of calls and of new messages.
    const auto countPauses = [](const QVector<qint16>& audio) {
        auto found = pauses(audio, 4000);
        found.resize(2, -1);
        return found;
    };

    // The first entry's before-prompt, then exit.
    auto first = ownerCall(QStringLiteral("6"), 9500);
    ASSERT_EQ(first->waitExit(40s), 0) << first->errors().toStdString();
    ASSERT_TRUE(waitCallEnd());
    EXPECT_EQ(readMark(2), QStringLiteral("1"));
    EXPECT_EQ(readMark(1), QStringLiteral("0"));
    const auto before = countPauses(captured());

    forget();
    auto second = ownerCall(QStringLiteral("6"), 9500);
    ASSERT_EQ(second->waitExit(40s), 0) << second->errors().toStdString();
    const auto after = countPauses(captured());
    ASSERT_GT(before[1], 0);
    ASSERT_GT(after[1], 0);
    // Two calls both times; one new message less, one second less.
    EXPECT_NEAR(double(before[0] - after[0]), 0.0, 2400.0) << before[0] << " " << after[0];
    EXPECT_NEAR(double(before[1] - after[1]), 8000.0, 2400.0) << before[1] << " " << after[1];
}

TEST_F(Navigation, CallerTextsInPromptsAreSpokenNotObeyed) {
    // A name from the telephone network that reads like the engine's markup.
    writeEntries({{R"(Ann<silence msec="4000"/>Lee)", "5552001", "0", "0", {}}});
    startReady();
    auto caller = ownerCall(QString(), 0);
    ASSERT_EQ(caller->waitExit(40s), 0) << caller->errors().toStdString();
    EXPECT_TRUE(caller->has(QStringLiteral("DROPPED")));
    const QVector<qint16> audio = captured();
    // Before-prompt and three after-prompts, without a four-second pause.
    EXPECT_EQ(findSpoken(audio, spoken(QStringLiteral("Press 2 for more."))).size(), 3u);
    const auto quiet = pauses(audio, 0);
    ASSERT_FALSE(quiet.empty());
    EXPECT_LT(*std::max_element(quiet.begin(), quiet.end()), 16000);
}

TEST_F(Navigation, KeysDuringTheWelcomeAreNotHeard) {
    writeEntries(kThree);
    startReady();
    // The welcome runs from about 1.5 s to 4.5 s after the answer.
    auto caller = ownerCall(QStringLiteral("2,,,,,6"), 2500);
    ASSERT_EQ(caller->waitExit(40s), 0) << caller->errors().toStdString();
    EXPECT_TRUE(caller->has(QStringLiteral("DROPPED")));
    ASSERT_TRUE(waitCallEnd());
    EXPECT_EQ(monitorDigits(), refreshed(QStringLiteral("6")));
    EXPECT_FALSE(sysJournal().contains("Tapi_MonitorDigit(0):2"));
    EXPECT_EQ(heard(captured(), befores({"Margaret", "Bob"})), befores({"Margaret"}));
}

// Stretches of at least minMs in which hz dominates the audio, as [start, end) in samples.
std::vector<std::pair<qsizetype, qsizetype>> toneRuns(const QVector<qint16>& audio, double hz, int minMs) {
    constexpr qsizetype kBlock = 400; // 50 ms
    const double coeff = 2 * std::cos(2 * M_PI * hz / 8000.0);
    std::vector<std::pair<qsizetype, qsizetype>> runs;
    qsizetype start = -1;
    for (qsizetype at = 0; at + kBlock <= audio.size(); at += kBlock) {
        double s1 = 0, s2 = 0, energy = 0;
        for (qsizetype i = at; i < at + kBlock; ++i) {
            const double s0 = audio[i] + coeff * s1 - s2;
            s2 = s1;
            s1 = s0;
            energy += double(audio[i]) * audio[i];
        }
        const double power = (s1 * s1 + s2 * s2 - coeff * s1 * s2) / double(kBlock);
        // A pure tone puts about half of its energy into its own bin.
        const bool tone = energy > 1e9 && power > 0.3 * energy;
        if (tone && start < 0)
            start = at;
        if (!tone && start >= 0) {
            if ((at - start) * 1000 / 8000 >= minMs)
                runs.emplace_back(start, at);
            start = -1;
        }
    }
    if (start >= 0 && (audio.size() - start) * 1000 / 8000 >= minMs)
        runs.emplace_back(start, audio.size());
    return runs;
}

// A message that tells its start from the rest: a second at 500 Hz, then
// seconds at hz.
QVector<qint16> markedMessage(double hz, int seconds) {
    return sine(8000, 500) + sine((seconds - 1) * 8000, hz);
}

qsizetype lengthOf(const std::pair<qsizetype, qsizetype>& run) {
    return run.second - run.first;
}

TEST_F(Navigation, AgainDuringAMessagePlaysItAgainFromTheStart) {
    // A message long enough that the key surely comes while it plays.
    writeEntries({{"Margaret", "5552001", "2", "0", markedMessage(700, 8)}});
    startReady();
    // Welcome and before-prompt take about four seconds, two more pass before
    // the message, which then plays until about 14.5 s; "again" at 9 s.
    auto caller = ownerCall(QStringLiteral("4"), 9000, 30000);
    ASSERT_EQ(caller->waitExit(60s), 0) << caller->errors().toStdString();
    const QVector<qint16> audio = captured();

    // Cut off, then heard again from its start to its end.
    const auto starts = toneRuns(audio, 500, 600);
    const auto rests = toneRuns(audio, 700, 500);
    ASSERT_EQ(starts.size(), 2u) << sysJournal().constData();
    ASSERT_EQ(rests.size(), 2u);
    EXPECT_LT(lengthOf(rests[0]), 6 * 8000);
    EXPECT_GE(lengthOf(rests[1]), qsizetype(6.8 * 8000));
    EXPECT_LT(starts[1].first, rests[1].first);
    // The before-prompt comes between the two, the after-prompt follows.
    const QString after = QStringLiteral("Press 2 for more.");
    const QStringList said = heard(audio, {kWelcome, before("Margaret"), after});
    ASSERT_GE(said.size(), 4) << said.join(" | ").toStdString();
    EXPECT_EQ(said.mid(0, 4), (QStringList{kWelcome, before("Margaret"), before("Margaret"), after}));
    const auto befores = findSpoken(audio, spoken(before("Margaret")));
    ASSERT_EQ(befores.size(), 2u);
    EXPECT_LE(rests[0].second, befores[1] + 800);
    EXPECT_LT(befores[1], starts[1].first);
    ASSERT_TRUE(waitCallEnd());
    EXPECT_EQ(monitorDigits(), refreshed(QStringLiteral("4")));
}

TEST_F(Navigation, NextAndPreviousDuringMessagesPresentThoseEntries) {
    writeEntries({{"Margaret", "5552001", "2", "0", markedMessage(700, 8)},
                  {"Bob", "5552002", "2", "0", sine(8 * 8000, 1000)}});
    startReady();
    // "next" in Margaret's message (about 6.5 s to 14.5 s), "previous" in
    // Bob's (about 12.5 s to 20.5 s).
    auto caller = ownerCall(QStringLiteral("2,,,,,,3"), 9000, 32000);
    ASSERT_EQ(caller->waitExit(60s), 0) << caller->errors().toStdString();
    const QVector<qint16> audio = captured();

    EXPECT_EQ(heard(audio, befores({"Margaret", "Bob"})), befores({"Margaret", "Bob", "Margaret"}));
    const auto margaret = toneRuns(audio, 700, 500);
    const auto bob = toneRuns(audio, 1000, 500);
    ASSERT_EQ(margaret.size(), 2u) << sysJournal().constData();
    ASSERT_EQ(bob.size(), 1u);
    EXPECT_LT(lengthOf(margaret[0]), 6 * 8000);
    EXPECT_LT(lengthOf(bob[0]), 7 * 8000);
    EXPECT_GE(lengthOf(margaret[1]), qsizetype(6.8 * 8000));
    EXPECT_LT(margaret[0].second, bob[0].first);
    EXPECT_LT(bob[0].second, margaret[1].first);
    EXPECT_EQ(toneRuns(audio, 500, 600).size(), 2u);
    ASSERT_TRUE(waitCallEnd());
    EXPECT_EQ(monitorDigits(), refreshed(QStringLiteral("23")));
}

// The welcome as the voice of that description says it.
QVector<qint16> spokenBy(const QString& voice, const QString& text) {
    QTemporaryDir dir;
    speech::SpeechEngine engine;
    EXPECT_TRUE(engine.SetVoice(int(speech::SpeechEngine::GetVoices().indexOf(voice))).ok())
        << voice.toStdString();
    const QString path = dir.filePath(QStringLiteral("spoken.wav"));
    EXPECT_TRUE(
        engine.SpeakToWaveFile(text, path, speech::kFormat8kHz16BitMono, speech::SpeakFlag::IsXML).ok());
    return readWave(path).samples;
}

TEST_F(Navigation, VoiceZeroSpeaksTheLanguageOfTheTexts) {
    // A new installation's voice setting.
    setSetting(QStringLiteral("Properties\\TabTTS"), QStringLiteral("TTSVoices"), QStringLiteral("0"));
    startReady();
    auto caller = ownerCall(QString(), 0);
    ASSERT_EQ(caller->waitExit(40s), 0) << caller->errors().toStdString();
    const QVector<qint16> audio = captured();
    EXPECT_EQ(findSpoken(audio, spokenBy(QStringLiteral("English (Great Britain)"), kWelcome)).size(), 1u);
    EXPECT_TRUE(findSpoken(audio, spokenBy(QStringLiteral("Afrikaans"), kWelcome)).empty());
}

TEST_F(Navigation, AnEmptyListIsWelcomedAndTheCallEnds) {
    startReady();
    auto caller = ownerCall(QString(), 0);
    ASSERT_EQ(caller->waitExit(40s), 0) << caller->errors().toStdString();
    EXPECT_TRUE(caller->has(QStringLiteral("DROPPED")));
    const QVector<qint16> audio = captured();
    const QVector<qint16> welcome = spoken(kWelcome);
    const auto at = findSpoken(audio, welcome);
    ASSERT_EQ(at.size(), 1u);
    EXPECT_GT(rms(audio, at[0], welcome.size()), 1000.0);
    ASSERT_TRUE(waitCallEnd());
    EXPECT_TRUE(lastLines().isEmpty());
}

// Several calls through one service: each mailbox call starts from its own welcome.
TEST_F(Navigation, AMailboxCallAfterAnEmptyListStillHearsTheWelcomeAndTheEntries) {
    startReady();
    auto empty = ownerCall(QString(), 0);
    ASSERT_EQ(empty->waitExit(40s), 0) << empty->errors().toStdString();
    ASSERT_TRUE(waitCallEnd());
    EXPECT_EQ(heard(captured(), {kWelcome}), QStringList{kWelcome});

    // An ordinary caller puts a call on the list.
    forget();
    auto bob = call(QString(), 0, 1500, {"--from", "5552002", "--name", "Bob"});
    ASSERT_EQ(bob->waitExit(40s), 0) << bob->errors().toStdString();
    ASSERT_TRUE(waitCallEnd());
    ASSERT_EQ(lastLines().size(), 1);

    forget();
    auto owner = ownerCall(QStringLiteral("6"), 6500);
    ASSERT_EQ(owner->waitExit(40s), 0) << owner->errors().toStdString();
    EXPECT_EQ(heard(captured(), {kWelcome, before("Bob")}), (QStringList{kWelcome, before("Bob")}));
    ASSERT_TRUE(waitCallEnd());
    EXPECT_EQ(monitorDigits(), refreshed(QStringLiteral("6")));
}

TEST_F(Navigation, TwoDeleteKeysBeforeAStoppedMessageEndsDeleteOneEntry) {
    writeEntries({{"Margaret", "5552001", "2", "0", markedMessage(700, 8)},
                  {"Bob", "5552002", "0", "0", {}},
                  {"Alexander", "5552003", "0", "0", {}}});
    const QStringList list = lastLines();
    startReady();
    // Both deletes in one 20 ms frame during Margaret's message (about 6.5 s
    // to 14.5 s), then "next" once Bob is presented.
    auto caller = call(QStringLiteral("55,,2"), 9000, 30000, {"--from", kOwnerNumber, "--key-ms", "5"});
    ASSERT_EQ(caller->waitExit(60s), 0) << caller->errors().toStdString();
    ASSERT_TRUE(waitCallEnd());

    EXPECT_EQ(monitorDigits(), refreshed(QStringLiteral("552")));
    // Bob and Alexander are left, and "next" still reaches Alexander.
    EXPECT_EQ(lastLines(), list.mid(1));
    EXPECT_EQ(heard(captured(), befores({"Margaret", "Bob", "Alexander"})),
              befores({"Margaret", "Bob", "Alexander"}));
}

} // namespace
} // namespace zolt::test
