/*
 * Tests RtpJitterBuffer mostly by table: each case feeds packets whose samples all hold one label,
 * at given arrival times, calling take(now) before each put so playout follows the clock, and
 * reads the rest at endMs. The verdict of each put and the label of each 160-sample frame played
 * (20 ms, as the timestamps step 160 per 20 ms) are compared with the case, and played() with the
 * number of samples returned. Further tests cover a restart, an empty buffer and a burst.
 */
#include "platform/telephony/RtpJitterBuffer.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <vector>

using zolt::telephony::sip::RtpJitterBuffer;

namespace {

// 40 ms of delay (two frames), 100 ms held at most (five frames).
constexpr int kDelayMs = 40;
// Five frames of 20 ms.
constexpr int kCapacityMs = 100;

// samples defaults to one frame; the label doubles as the sample value.
struct Arrival {
    int atMs;
    uint16_t seq;
    uint32_t ts;
    char label; // every sample of the packet holds it
    int samples = 160;
};

// endMs is when the last take runs, so the frame string has endMs / 20 frames.
struct JitterCase {
    const char* name;
    std::vector<Arrival> arrivals;
    int endMs;
    // Per arrival: T taken, D duplicate, L late, S stray.
    const char* verdicts;
    // Per frame played: the label heard, '.' silence, '?' a mix.
    QString frames;
};

// '!' marks a value outside the four.
char verdict(RtpJitterBuffer::Put put) {
    switch (put) {
    case RtpJitterBuffer::Put::Taken:
        return 'T';
    case RtpJitterBuffer::Put::Duplicate:
        return 'D';
    case RtpJitterBuffer::Put::Late:
        return 'L';
    case RtpJitterBuffer::Put::Stray:
        return 'S';
    }
    return '!';
}

// A trailing part shorter than 160 is judged on its own samples. Labels are nonzero characters, so
// a zero frame can only be silence, and a frame holding two values, e.g. half a label and half
// silence, shows '?'.
QString frameLabels(const QVector<qint16>& audio) {
    QString out;
    for (qsizetype at = 0; at < audio.size(); at += 160) {
        const QVector<qint16> frame = audio.mid(at, 160);
        const bool same = std::all_of(frame.begin(), frame.end(), [&](qint16 s) { return s == frame[0]; });
        out += !same ? QLatin1Char('?') : frame[0] == 0 ? QLatin1Char('.') : QLatin1Char(char(frame[0]));
    }
    return out;
}

QString dots(int n) {
    return QString(n, QLatin1Char('.'));
}

// In "in order", take at 120 gives six frames: two of silence for the 40 ms delay, then a to d. In
// the pause case, c's timestamp 8160 is 51 frames after a, so c plays at frame 53: "..ab" plus 49
// dots plus c fills the 54 frames of 1080 ms. In the case behind the clock, c arrives at 200 and
// plays at frame 12 (240 ms), its arrival plus the delay. A 2000-sample packet is cut to the five
// frames held, two of them the delay.
TEST(RtpJitterBuffer, PlacesPacketsByTheirTimeOnThisSidesClock) {
    const JitterCase cases[] = {
        {"in order",
         {{0, 1, 0, 'a'}, {20, 2, 160, 'b'}, {40, 3, 320, 'c'}, {60, 4, 480, 'd'}},
         120,
         "TTTT",
         "..abcd"},
        {"overtaken within the delay",
         {{0, 1, 0, 'a'}, {20, 3, 320, 'c'}, {25, 2, 160, 'b'}, {60, 4, 480, 'd'}},
         120,
         "TTTT",
         "..abcd"},
        {"duplicates dropped",
         {{0, 1, 0, 'a'}, {20, 2, 160, 'b'}, {21, 2, 160, 'x'}, {40, 3, 320, 'c'}, {41, 1, 0, 'y'}},
         100,
         "TTDTD",
         "..abc"},
        {"sequence number and timestamp wrap",
         {{0, 65534, 4294966976u, 'a'}, {20, 65535, 4294967136u, 'b'}, {40, 0, 0, 'c'}, {60, 1, 160, 'd'}},
         120,
         "TTTT",
         "..abcd"},
        {"a lost packet is silence",
         {{0, 1, 0, 'a'}, {20, 2, 160, 'b'}, {60, 4, 480, 'd'}, {80, 5, 640, 'e'}},
         140,
         "TTTT",
         "..ab.de"},
        {"a packet after its time is dropped",
         {{0, 1, 0, 'a'}, {20, 2, 160, 'b'}, {40, 4, 480, 'd'}, {100, 3, 320, 'c'}},
         120,
         "TTTL",
         "..ab.d"},
        {"a pause with the timestamps running on",
         {{0, 1, 0, 'a'}, {20, 2, 160, 'b'}, {1020, 3, 8160, 'c'}},
         1080,
         "TTT",
         "..ab" + dots(49) + "c"},
        {"a sender behind this clock is played on after a gap",
         {{0, 1, 0, 'a'}, {20, 2, 160, 'b'}, {200, 3, 320, 'c'}, {220, 4, 480, 'd'}},
         300,
         "TTTT",
         "..ab" + dots(8) + "cd."},
        {"a lone stray is dropped",
         {{0, 1, 0, 'a'}, {20, 2, 160, 'b'}, {30, 5000, 999999, 'x'}, {40, 3, 320, 'c'}},
         100,
         "TTST",
         "..abc"},
        {"a timestamp that jumps alone is a stray",
         {{0, 1, 0, 'a'}, {20, 2, 16000000, 'x'}, {40, 3, 320, 'c'}},
         100,
         "TST",
         "..a.c"},
        {"a stream that moved is followed from its second packet",
         {{0, 1, 0, 'a'},
          {20, 2, 160, 'b'},
          {40, 9000, 80000, 'x'},
          {60, 9001, 80160, 'y'},
          {80, 9002, 80320, 'z'}},
         200,
         "TTSTT",
         "..a..xyz.."},
        {"a packet longer than the buffer keeps what fits",
         {{0, 1, 0, 'a', 2000}},
         200,
         "T",
         "..aaa" + dots(5)},
    };
    for (const JitterCase& c : cases) {
        // A fresh buffer per case, so no state leaks between cases.
        RtpJitterBuffer buffer(kDelayMs, kCapacityMs);
        QVector<qint16> played;
        std::string verdicts;
        for (const Arrival& a : c.arrivals) {
            played += buffer.take(uint64_t(a.atMs));
            const std::vector<qint16> samples(size_t(a.samples), qint16(a.label));
            verdicts += verdict(buffer.put(a.seq, a.ts, samples.data(), a.samples, uint64_t(a.atMs)));
        }
        played += buffer.take(uint64_t(c.endMs));
        EXPECT_EQ(verdicts, c.verdicts) << c.name;
        EXPECT_EQ(frameLabels(played), c.frames) << c.name;
        // played() counts every sample handed out, silence included.
        EXPECT_EQ(buffer.played(), uint64_t(played.size())) << c.name;
    }
}

// Another sender takes over with numbers near the first one's: none of the
// first one's audio plays after it, and the newcomer's is not taken for
// duplicates.
TEST(RtpJitterBuffer, AfterARestartOnlyTheNewStreamPlays) {
    // After restart, x reuses b's sequence number and timestamp yet is taken, and b is never
    // heard.
    RtpJitterBuffer buffer(kDelayMs, kCapacityMs);
    QVector<qint16> played;
    const auto put = [&](int atMs, uint16_t seq, uint32_t ts, char label) {
        played += buffer.take(uint64_t(atMs));
        const std::vector<qint16> samples(160, qint16(label));
        return verdict(buffer.put(seq, ts, samples.data(), 160, uint64_t(atMs)));
    };
    std::string verdicts;
    verdicts += put(0, 1, 0, 'a');
    verdicts += put(20, 2, 160, 'b');
    played += buffer.take(30);
    buffer.restart();
    verdicts += put(30, 2, 160, 'x');
    verdicts += put(50, 3, 320, 'y');
    played += buffer.take(150);
    EXPECT_EQ(verdicts, "TTTT");
    EXPECT_EQ(frameLabels(played), QStringLiteral("...xy.."));
    EXPECT_EQ(buffer.played(), uint64_t(played.size()));
}

TEST(RtpJitterBuffer, NothingPlaysBeforeTheFirstPacket) {
    // Default delay and capacity; before any packet, take returns nothing however late the clock.
    RtpJitterBuffer buffer;
    EXPECT_TRUE(buffer.take(5000).isEmpty());
    const std::vector<qint16> samples(160, 7);
    // The first packet at 5000 sets the time base: 10 ms later half a frame is not due, 20 ms
    // later one 160-sample frame is.
    EXPECT_EQ(buffer.put(10, 0, samples.data(), 160, 5000), RtpJitterBuffer::Put::Taken);
    EXPECT_TRUE(buffer.take(5010).isEmpty()) << "half a frame is not due yet";
    EXPECT_EQ(buffer.take(5020).size(), 160);
}

// Ten seconds of audio sent in one second: what plays is one second long,
// whatever the clock shows, and then only as much as the time since.
TEST(RtpJitterBuffer, ABurstPlaysNoLongerThanTheTimeItTook) {
    RtpJitterBuffer buffer;
    const std::vector<qint16> samples(160, 1000);
    QVector<qint16> played;
    // 500 packets of 160 samples every 2 ms: 80000 samples, ten seconds, sent within one second.
    for (int i = 0; i < 500; ++i) {
        const uint64_t now = uint64_t(i) * 2;
        played += buffer.take(now);
        buffer.put(uint16_t(i), uint32_t(i) * 160, samples.data(), 160, now);
    }
    played += buffer.take(1000);
    // 8000 samples are one second at 8 kHz, and over 6000 of them must carry the sent value.
    EXPECT_EQ(played.size(), 8000);
    const auto heard = std::count(played.begin(), played.end(), qint16(1000));
    EXPECT_GT(heard, 6000);
    // The sender goes on at the normal pace after its burst: heard in full.
    for (int i = 0; i < 100; ++i) {
        const uint64_t now = 1000 + uint64_t(i) * 20;
        played += buffer.take(now);
        buffer.put(uint16_t(500 + i), uint32_t(500 + i) * 160, samples.data(), 160, now);
    }
    played += buffer.take(3000);
    EXPECT_EQ(played.size(), 3 * 8000);
    // Of the last 16000 samples, at most 2400 may be silence.
    EXPECT_GT(std::count(played.end() - 2 * 8000, played.end(), qint16(1000)), 2 * 8000 - 2400);
}

} // namespace
