#pragma once

#include <QString>
#include <QVector>

#include <optional>

namespace zolt::linesim {

// What the far end says once the call is answered, one 20 ms frame at a
// time: silence, the --say samples from when they start, then silence; touch
// tones for the digits (spandsp's generator) added from their start on. A ","
// among the digits is a pause of one second.
class TalkSource {
public:
    // digitStartMs: when the first key sounds, counted from the answer;
    // negative: right after the say audio. keyMs: each key's tone and the
    // pause after it. sayAtOnce: the say audio starts with the first frame;
    // otherwise when startSay() is called.
    TalkSource(QVector<qint16> say, const QString& digits, int digitStartMs, int keyMs = 100,
               bool sayAtOnce = true);

    // The say audio starts after the frames already taken and a pause.
    void startSay(int pauseMs = 0);
    bool sayStarted() const { return sayStart_.has_value(); }

    struct Frame {
        QVector<qint16> samples;
        // Keys whose tone starts in this frame.
        QString keys;
        bool sayEnded = false;
        bool digitsEnded = false;
    };
    Frame next();

private:
    // Where the tones begin, once that is known.
    std::optional<qsizetype> toneStart() const;

    QVector<qint16> say_;
    QVector<qint16> tones_;
    // Start of each key's tone within tones_.
    QVector<QPair<qsizetype, QChar>> keyStarts_;
    std::optional<qsizetype> sayStart_;
    int digitStartMs_ = -1;
    qsizetype position_ = 0;
    qsizetype nextKey_ = 0;
    bool sayDone_ = false;
    bool digitsDone_ = false;
};

} // namespace zolt::linesim
