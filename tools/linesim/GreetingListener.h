#pragma once

#include <QVector>

namespace zolt::linesim {

// Listens to what the answering side plays once it has answered (its
// greeting, then the beep before it records) and tells when a caller would
// begin to speak: as the beep ends; else once the line has been quiet for a
// while after the greeting; else when nothing was heard at all.
class GreetingListener {
public:
    enum class Heard {
        Listening,
        // A steady 1 kHz tone (the installation's Beep.wav) has just ended.
        BeepEnded,
        // Something was played, then the line stayed quiet.
        QuietAfterGreeting,
        // The line stayed quiet from the answer on.
        NothingPlayed,
    };

    // The 1 kHz tone must last this long to count as the beep.
    static constexpr int kBeepMs = 160;
    // Pauses inside a greeting are shorter than this.
    static constexpr int kQuietAfterGreetingMs = 1500;
    static constexpr int kNothingPlayedMs = 5000;

    // One frame of line audio (8 kHz), as it arrives.
    Heard hear(const QVector<qint16>& frame);

private:
    qint64 heardSamples_ = 0;
    qint64 quietSamples_ = 0;
    qint64 beepSamples_ = 0;
    bool somethingPlayed_ = false;
    bool beepHeard_ = false;
};

} // namespace zolt::linesim
