#include "TalkSource.h"

#include "platform/telephony/LineAudio.h"

#include <spandsp.h>

#include <algorithm>

namespace zolt::linesim {

namespace {

constexpr int kPauseMs = 1000;
constexpr int kSamplesPerMs = telephony::kLineSampleRate / 1000;
// Keys at a comfortable level for a detector: -10 dBm0, no twist.
constexpr int kToneLevel = -10;

} // namespace

TalkSource::TalkSource(QVector<qint16> say, const QString& digits, int digitStartMs, int keyMs)
    : say_(std::move(say)) {
    dtmf_tx_state_t* tx = dtmf_tx_init(nullptr);
    dtmf_tx_set_level(tx, kToneLevel, 0);
    dtmf_tx_set_timing(tx, keyMs, keyMs);
    for (const QChar key : digits) {
        if (key == QLatin1Char(',')) {
            tones_.resize(tones_.size() + kPauseMs * kSamplesPerMs, 0);
            continue;
        }
        const char c = key.toLatin1();
        // Versions disagree on what put returns; the samples tell.
        dtmf_tx_put(tx, &c, 1);
        const qsizetype start = tones_.size();
        int16_t buffer[telephony::kLineFrameSamples];
        int got;
        while ((got = dtmf_tx(tx, buffer, telephony::kLineFrameSamples)) > 0)
            tones_.append(QVector<qint16>(buffer, buffer + got));
        if (tones_.size() > start)
            keyStarts_.append({start, key});
    }
    dtmf_tx_free(tx);
    const qsizetype sayEnd = say_.size();
    toneStart_ = digitStartMs >= 0 ? qsizetype(digitStartMs) * kSamplesPerMs : sayEnd;
    sayDone_ = say_.isEmpty();
    digitsDone_ = digits.isEmpty();
}

TalkSource::Frame TalkSource::next() {
    Frame frame;
    frame.samples.resize(telephony::kLineFrameSamples);
    const qsizetype begin = position_;
    const qsizetype end = position_ + telephony::kLineFrameSamples;
    for (qsizetype at = begin; at < end; ++at) {
        int value = at < say_.size() ? say_[at] : 0;
        const qsizetype tone = at - toneStart_;
        if (tone >= 0 && tone < tones_.size())
            value += tones_[tone];
        frame.samples[at - begin] = qint16(std::clamp(value, -32768, 32767));
    }
    while (nextKey_ < keyStarts_.size() && toneStart_ + keyStarts_[nextKey_].first < end) {
        frame.keys += keyStarts_[nextKey_].second;
        ++nextKey_;
    }
    position_ = end;
    if (!sayDone_ && end >= say_.size()) {
        sayDone_ = true;
        frame.sayEnded = true;
    }
    if (!digitsDone_ && end >= toneStart_ + tones_.size()) {
        digitsDone_ = true;
        frame.digitsEnded = true;
    }
    return frame;
}

} // namespace zolt::linesim
