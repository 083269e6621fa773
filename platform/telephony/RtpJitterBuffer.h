#pragma once

#include <QVector>

#include <cstdint>
#include <vector>

namespace zolt::telephony::sip {

// The far end's audio, played out on this side's clock. Packets are placed by
// RTP timestamp; duplicates and strays are dropped; whatever leaves is paced
// by the wall clock, so however fast packets come, no more audio leaves than
// the time since the first one covers. Samples are 8 kHz; times are in ms.
class RtpJitterBuffer {
public:
    enum class Put {
        Taken,     // placed (perhaps skipping older held audio to make room)
        Duplicate, // that sequence number was taken already
        Late,      // its time was played already
        Stray,     // far from the stream; taken only once a next packet follows it
    };

    // delayMs: how long audio waits for packets that overtook each other;
    // capacityMs: the most audio held ahead of the play position.
    explicit RtpJitterBuffer(int delayMs = 60, int capacityMs = 200);

    Put put(uint16_t seq, uint32_t ts, const qint16* samples, int count, uint64_t nowMs);
    // The whole frames due by nowMs, silence where nothing came in time.
    QVector<qint16> take(uint64_t nowMs);
    // Another sender's stream follows: what is held is dropped, and the next
    // packet starts the stream afresh on the same clock.
    void restart();

    // Samples handed out so far.
    uint64_t played() const { return played_; }

private:
    int64_t position(uint32_t ts) const;
    size_t slot(int64_t position) const;
    // Forgets what is held.
    void drop();
    // Plays from position on, delay_ ahead of it.
    void anchor(int64_t position);
    void clear(int64_t from, int64_t to);
    void place(int64_t position, const qint16* samples, int count);
    // Books seq as seen: false when it was seen already.
    bool see(uint16_t seq);
    Put stray(uint16_t seq, uint32_t ts, const qint16* samples, int count);
    Put begin(uint16_t seq, uint32_t ts, const qint16* samples, int count);

    int delay_;
    int capacity_;
    std::vector<qint16> ring_;
    std::vector<bool> filled_;
    int held_ = 0;

    bool started_ = false;
    bool fresh_ = true;
    uint64_t startMs_ = 0;
    uint64_t played_ = 0;
    // The timestamp, unwrapped, of the next sample to play.
    int64_t next_ = 0;

    uint16_t maxSeq_ = 0;
    // Bit i: maxSeq_ - i was taken.
    uint64_t seen_ = 0;

    // The last stray, kept until the packet after it confirms a new stream.
    bool strayed_ = false;
    uint16_t straySeq_ = 0;
    uint32_t strayTs_ = 0;
    std::vector<qint16> straySamples_;
};

} // namespace zolt::telephony::sip
