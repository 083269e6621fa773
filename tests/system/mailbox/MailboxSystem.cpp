/*
 * Helpers for the mailbox system tests. The fixture writes default answer, access and prompt
 * settings, and places past call entries in one fixed log day. It reads today's records and the
 * Last list, and places linesim calls that capture the line's audio. An audio matcher finds where
 * a text, rendered by the same speech engine, was spoken in that capture. Both signals are reduced
 * to loudness per window, the needle's silent edges are trimmed, and dynamic time warping with a
 * free start and end lines them up. heard() runs the matcher for several texts and keeps the
 * closer of two overlapping matches.
 */
#include "MailboxSystem.h"

#include "calldata/mdlCalls.h"
#include "common/ChannelMessage.h"
#include "common/Clock.h"
#include "common/DateFormats.h"
#include "platform/speech/AudioFormatType.h"
#include "platform/speech/SpeechEngine.h"
#include "tests/support/Programs.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

namespace zolt::test {

using namespace std::chrono_literals;

namespace {

// The past day the tests' calls were taken on.
const QString kEntryDayKey = QStringLiteral("\\Data\\Log\\2026\\11\\02\\");
// The same day as kEntryDayKey in folder form, with kEntryDate in the record's date format.
const QString kEntryDayFolder = QStringLiteral("Data/Log/2026/11/02");
const QString kEntryDate = QStringLiteral("11/2/2026");

// Loudness in decibels of 20 ms windows every 10 ms.
constexpr qsizetype kWindow = 160;
// Half a window, so each window overlaps the next by half.
constexpr qsizetype kStep = 80;
// Windows quieter than this count as the silence around a text.
constexpr double kQuiet = 150;
// Cost of stretching or squeezing one window when lining up two renderings:
// the engine's pauses and words vary a little from one text to the next.
constexpr double kWarpCost = 2.0;
// Mean cost per window below which two stretches say the same words. One
// text without numbers against itself stays below 0.6; different names lie
// above 1.2.
constexpr double kSameWords = 1.0;

// Only whole windows count, so audio shorter than 160 samples gives an empty vector. The +100
// floor keeps the logarithm finite and flattens quiet noise: RMS 0 gives 40 dB, and RMS 1000 gives
// about 60.8 dB.
std::vector<double> loudness(const QVector<qint16>& audio) {
    std::vector<double> out;
    for (qsizetype at = 0; at + kWindow <= audio.size(); at += kStep)
        out.push_back(20.0 * std::log10(rms(audio, at, kWindow) + 100.0));
    return out;
}

} // namespace

// The engine reads numbers differently from one text to the next; the
// counts are tested apart.
const QString MailboxSystemTest::kWelcome = QStringLiteral("Welcome to the mailbox.");
// The tests search for the rendered texts, such as "Entry from Alice.", not for these templates.
const QString MailboxSystemTest::kBefore = QStringLiteral("Entry from <CALLER_NAME>.");
const QString MailboxSystemTest::kAfter = QStringLiteral("Press <NEXT> for more.");
const QString MailboxSystemTest::kError = QStringLiteral("Error password, please try again.");
const QString MailboxSystemTest::kOwnerNumber = QStringLiteral("5550100");

// The range is clamped to the audio, and an empty result gives 0. For example, from −10 with count
// 20 covers samples 0 to 9.
double rms(const QVector<qint16>& audio, qsizetype from, qsizetype count) {
    const qsizetype begin = std::clamp<qsizetype>(from, 0, audio.size());
    const qsizetype end = std::clamp<qsizetype>(from + count, 0, audio.size());
    if (end <= begin)
        return 0;
    double sum = 0;
    for (qsizetype i = begin; i < end; ++i)
        sum += double(audio[i]) * double(audio[i]);
    return std::sqrt(sum / double(end - begin));
}

// Returns non-overlapping matches sorted by position. Each match gives its start and length in
// samples and its mean cost per needle window.
std::vector<SpokenMatch> matchSpoken(const QVector<qint16>& audio, const QVector<qint16>& needle) {
    // The needle's voiced part.
    qsizetype first = 0;
    while (first + kWindow <= needle.size() && rms(needle, first, kWindow) < kQuiet)
        first += kStep;
    qsizetype end = needle.size();
    // The condition keeps at least one window between first and end. An all-silent needle leaves
    // no windows, and the search returns nothing.
    while (end - kWindow > first && rms(needle, end - kWindow, kWindow) < kQuiet)
        end -= kStep;
    const std::vector<double> pin = loudness(needle.mid(first, end - first));
    const std::vector<double> hay = loudness(audio);
    const size_t n = pin.size();
    const size_t m = hay.size();
    if (n == 0 || m == 0)
        return {};

    // Dynamic time warping with a free start and end in the audio; each cell
    // keeps where its path started.
    std::vector<double> prev(m);
    std::vector<double> cur(m);
    std::vector<size_t> prevStart(m);
    std::vector<size_t> curStart(m);
    // The first row prices needle window 0 against every audio window, and each path starts where
    // it is, so a match may begin anywhere.
    for (size_t j = 0; j < m; ++j) {
        prev[j] = std::abs(pin[0] - hay[j]);
        prevStart[j] = j;
    }
    for (size_t i = 1; i < n; ++i) {
        for (size_t j = 0; j < m; ++j) {
            // A step in the needle alone costs kWarpCost, as does a step in the audio alone. A
            // diagonal step is free and wins ties through <=.
            double best = prev[j] + kWarpCost;
            size_t start = prevStart[j];
            if (j > 0 && prev[j - 1] <= best) {
                best = prev[j - 1];
                start = prevStart[j - 1];
            }
            if (j > 0 && cur[j - 1] + kWarpCost < best) {
                best = cur[j - 1] + kWarpCost;
                start = curStart[j - 1];
            }
            cur[j] = std::abs(pin[i] - hay[j]) + best;
            curStart[j] = start;
        }
        // After the last swap, prev[j] is the full cost of the whole needle ending at audio window
        // j, and prevStart[j] is where that path began.
        std::swap(prev, cur);
        std::swap(prevStart, curStart);
    }

    // The closest paths first, each stretch of audio used once.
    std::vector<size_t> ends;
    for (size_t j = 0; j < m; ++j) {
        // The test uses the mean per needle window, so long and short texts share one threshold.
        // For example, 100 windows at total cost 80 gives 0.8 and passes.
        if (prev[j] / double(n) < kSameWords)
            ends.push_back(j);
    }
    // Cheapest first, so when two paths overlap the better one claims the audio.
    std::sort(ends.begin(), ends.end(), [&](size_t x, size_t y) { return prev[x] < prev[y]; });
    std::vector<SpokenMatch> found;
    for (const size_t j : ends) {
        // Window indices become sample offsets. For example, start 10 and end 59 give at 800 and
        // length 4000.
        const qsizetype at = qsizetype(prevStart[j]) * kStep;
        const qsizetype length = qsizetype(j + 1 - prevStart[j]) * kStep;
        // Half-open ranges: two matches that only touch do not overlap.
        const bool overlaps = std::any_of(found.begin(), found.end(), [&](const SpokenMatch& f) {
            return at < f.at + f.length && f.at < at + length;
        });
        if (!overlaps)
            found.push_back({at, length, prev[j] / double(n)});
    }
    std::sort(found.begin(), found.end(),
              [](const SpokenMatch& x, const SpokenMatch& y) { return x.at < y.at; });
    return found;
}

// Only the start offsets of matchSpoken's results, in order.
std::vector<qsizetype> findSpoken(const QVector<qint16>& audio, const QVector<qint16>& needle) {
    std::vector<qsizetype> out;
    for (const SpokenMatch& m : matchSpoken(audio, needle))
        out.push_back(m.at);
    return out;
}

// Leading silence is skipped. A quiet run is recorded only when voiced audio follows it, so
// trailing silence never counts. A run shorter than minSamples is dropped, and with minSamples 0
// the quiet > 0 check keeps out empty runs.
std::vector<qsizetype> pauses(const QVector<qint16>& audio, qsizetype minSamples) {
    std::vector<qsizetype> out;
    qsizetype at = 0;
    while (at < audio.size() && rms(audio, at, kStep) < kQuiet)
        at += kStep;
    for (qsizetype quiet = 0; at < audio.size(); at += kStep) {
        if (rms(audio, at, kStep) < kQuiet) {
            quiet += kStep;
            continue;
        }
        if (quiet > 0 && quiet >= minSamples)
            out.push_back(quiet);
        quiet = 0;
    }
    return out;
}

// The second argument grows by 300 per entry, so each entry gets its own tone that findSamples can
// tell apart.
QVector<qint16> messageTone(int entry) {
    return sine(8000, 400.0 + 300.0 * entry);
}

// Base setup runs first. Then the defaults: answer at one ring, access code 1234 confirmed with #,
// and the three prompts. Tests override these as needed.
void MailboxSystemTest::SetUp() {
    LineSystemTest::SetUp();
    setAnswering(QStringLiteral("txtNumOfRing"), QStringLiteral("1"));
    setAccess(QStringLiteral("chkAllowRemoteAccess"), QStringLiteral("1"));
    setAccess(QStringLiteral("txtDigitsToEnter"), QStringLiteral("1234"));
    setAccess(QStringLiteral("cmbConfirmDigit"), QStringLiteral("#"));
    setPrompt(QStringLiteral("txtRCTTSWllcome"), kWelcome);
    setPrompt(QStringLiteral("txtRCTTSBefore"), kBefore);
    setPrompt(QStringLiteral("txtRCTTSAfter"), kAfter);
}

void MailboxSystemTest::allowOwnerNumber() {
    setAccess(QStringLiteral("chkAllowCallerNameNumAccess"), QStringLiteral("1"));
    setAccess(QStringLiteral("txtAccessCallerNumber"), kOwnerNumber);
}

void MailboxSystemTest::writeEntries(const std::vector<ListEntry>& entries) {
    ASSERT_TRUE(QDir().mkpath(home.file(kEntryDayFolder)));
    // Each new record goes first in the list: the last one written is line 1.
    int minute = 0;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        CallRecord r;
        r.Emergency = QStringLiteral("0");
        r.CallType = it->type;
        r.CallerName = it->name;
        r.CallerNumber = it->number;
        r.CallDate = kEntryDate;
        r.CallTime = QStringLiteral("9:%1:00 AM").arg(++minute, 2, 10, QLatin1Char('0'));
        r.MsgLength = QStringLiteral("0:00:01");
        r.LineIndex = QStringLiteral("0");
        r.ReadMark = it->read;
        r.Response = QStringLiteral("Default");
        ASSERT_GT(mdlCalls::AddCallRecord(r, kEntryDayKey, false, 30), 0);
        if (!it->message.isEmpty()) {
            ASSERT_TRUE(
                writeWave(home.file(kEntryDayFolder + QLatin1Char('/') + MessageFileName(r)), it->message));
        }
    }
}

QStringList MailboxSystemTest::lastLines() const {
    return splitLastLines(home.read(QStringLiteral("Data/Last")));
}

CallRecord MailboxSystemTest::entryRecord(int recordNumber) const {
    CallRecord r;
    mdlCalls::ReadCallRecord(r, kEntryDayKey, recordNumber);
    return r;
}

// Record numbers are read from 1 until a read fails, so a gap ends the list. The day comes from
// now(), not from the host clock.
std::vector<CallRecord> MailboxSystemTest::todaysRecords() const {
    const QDate today = now().date();
    const QString key = QStringLiteral("\\Data\\Log\\%1\\%2\\%3\\")
                            .arg(today.year(), 4, 10, QLatin1Char('0'))
                            .arg(today.month(), 2, 10, QLatin1Char('0'))
                            .arg(today.day(), 2, 10, QLatin1Char('0'));
    std::vector<CallRecord> out;
    for (int n = 1;; ++n) {
        CallRecord r;
        if (!mdlCalls::ReadCallRecord(r, key, n))
            return out;
        out.push_back(r);
    }
}

// The trailing slash lets callers append a file name directly, as keptUnlisted does.
QString MailboxSystemTest::todaysFolder() const {
    const QDate today = now().date();
    return home.file(QStringLiteral("Data/Log/%1/%2/%3/")
                         .arg(today.year(), 4, 10, QLatin1Char('0'))
                         .arg(today.month(), 2, 10, QLatin1Char('0'))
                         .arg(today.day(), 2, 10, QLatin1Char('0')));
}

// True only for exactly one hidden .call file whose size is one record plus one byte.
bool MailboxSystemTest::keptUnlisted() const {
    const QString folder = todaysFolder();
    const QStringList kept = QDir(folder).entryList({".*.call"}, QDir::Files | QDir::Hidden);
    return kept.size() == 1 && QFileInfo(folder + kept[0]).size() == CallRecord::kSize + 1;
}

// Both channels must carry Tapi_Idle, since 207 sends it last.
bool MailboxSystemTest::waitCallEnd() {
    // 207 carries the end as well, after everything else of the call.
    return waitUntil(
        [&] {
            return !withKeyword(kChannelEndOfCall, QStringLiteral("Tapi_Idle")).isEmpty() &&
                   !withKeyword(kChannelCallProgress, QStringLiteral("Tapi_Idle")).isEmpty();
        },
        15s);
}

QStringList MailboxSystemTest::monitorDigits() const {
    QStringList out;
    for (const QString& text : withKeyword(kChannelCallProgress, QStringLiteral("Tapi_MonitorDigit"))) {
        const QStringList parts = text.split(QStringLiteral("\r\n"));
        EXPECT_EQ(parts.size(), 3) << text.toStdString();
        EXPECT_EQ(parts.value(1), QStringLiteral("0"));
        out << parts.value(2);
    }
    return out;
}

// Three 300 ms rings, with audio captured to capturePath(). Digits are passed only when given, and
// a negative hangupMs leaves the hang-up to linesim. The extra arguments go last.
std::unique_ptr<LinesimRun> MailboxSystemTest::call(const QString& digits, int digitMs, int hangupMs,
                                                    const QStringList& more) {
    QStringList args{"call", "--rings", "3", "--ring-ms", "300", "--capture", capturePath()};
    if (!digits.isEmpty())
        args << "--digits" << digits << "--digit-ms" << QString::number(digitMs);
    if (hangupMs >= 0)
        args << "--hangup-ms" << QString::number(hangupMs);
    return linesim(args + more);
}

QVector<qint16> MailboxSystemTest::captured() const {
    return readWave(capturePath()).samples;
}

// Renders the text with voice 0 at rate 0 as 8 kHz 16-bit mono, the capture's format. A failure is
// recorded without stopping, and whatever file exists is still read.
QVector<qint16> MailboxSystemTest::spoken(const QString& text) {
    QTemporaryDir dir;
    speech::SpeechEngine voice;
    voice.SetVoice(0);
    voice.SetRate(0);
    const QString path = dir.filePath(QStringLiteral("spoken.wav"));
    const speech::Result result =
        voice.SpeakToWaveFile(text, path, speech::kFormat8kHz16BitMono, speech::SpeakFlag::IsXML);
    EXPECT_TRUE(result.ok()) << result.description.toStdString();
    return readWave(path).samples;
}

// All matches of all texts are sorted by position. A match starting before the midpoint of the
// last kept one is taken as the same stretch of audio, and the cheaper of the two stays.
QStringList MailboxSystemTest::heard(const QVector<qint16>& audio, const QStringList& texts) {
    struct Heard {
        SpokenMatch match;
        QString text;
    };
    std::vector<Heard> found;
    for (const QString& text : texts) {
        for (const SpokenMatch& m : matchSpoken(audio, spoken(text)))
            found.push_back({m, text});
    }
    std::sort(found.begin(), found.end(),
              [](const Heard& a, const Heard& b) { return a.match.at < b.match.at; });
    // Texts alike in part can match one stretch of audio: the closer one is what was said.
    std::vector<Heard> kept;
    for (const Heard& h : found) {
        if (!kept.empty() && h.match.at < kept.back().match.at + kept.back().match.length / 2) {
            if (h.match.cost < kept.back().match.cost)
                kept.back() = h;
            continue;
        }
        kept.push_back(h);
    }
    QStringList out;
    for (const Heard& h : kept)
        out << h.text;
    return out;
}

} // namespace zolt::test
