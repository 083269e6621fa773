#pragma once

#include <QString>
#include <QVector>

namespace zolt::linesim {

// What the far end says once the call is answered, one 20 ms frame at a
// time: the --say samples, then silence; touch tones for the digits (spandsp's
// generator) added from their start on. A "," among the digits is a pause of
// one second.
class TalkSource {
public:
    // digitStartMs: when the first key sounds, counted from the answer;
    // negative: right after the say audio. keyMs: each key's tone and the
    // pause after it.
    TalkSource(QVector<qint16> say, const QString& digits, int digitStartMs, int keyMs = 100);

    struct Frame {
        QVector<qint16> samples;
        // Keys whose tone starts in this frame.
        QString keys;
        bool sayEnded = false;
        bool digitsEnded = false;
    };
    Frame next();

private:
    QVector<qint16> say_;
    QVector<qint16> tones_;
    // Start of each key's tone within tones_.
    QVector<QPair<qsizetype, QChar>> keyStarts_;
    qsizetype toneStart_ = 0;
    qsizetype position_ = 0;
    qsizetype nextKey_ = 0;
    bool sayDone_ = false;
    bool digitsDone_ = false;
};

} // namespace zolt::linesim
