/*
 * Renders every touch tone once, up front, into one buffer with spandsp's generator, noting where
 * each key's tone begins in it. next() then builds each frame by absolute sample position since
 * the answer, adding the say audio and that tone buffer sample by sample. The say audio starts at
 * zero or wherever startSay() puts it; the tones start at digitStartMs, or else right after the
 * say audio, so such tones stay silent until startSay() has been called.
 */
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

TalkSource::TalkSource(QVector<qint16> say, const QString& digits, int digitStartMs, int keyMs,
                       bool sayAtOnce)
    : say_(std::move(say)), digitStartMs_(digitStartMs) {
    dtmf_tx_state_t* tx = dtmf_tx_init(nullptr);
    dtmf_tx_set_level(tx, kToneLevel, 0);
    dtmf_tx_set_timing(tx, keyMs, keyMs);
    for (const QChar key : digits) {
        if (key == QLatin1Char(',')) {
            // A pause only lengthens the buffer with zeros and records no key, so the next key's
            // start lands one second later.
            tones_.resize(tones_.size() + kPauseMs * kSamplesPerMs, 0);
            continue;
        }
        const char c = key.toLatin1();
        // Versions disagree on what put returns; the samples tell.
        dtmf_tx_put(tx, &c, 1);
        const qsizetype start = tones_.size();
        int16_t buffer[telephony::kLineFrameSamples];
        int got;
        // The generator is drained until it returns nothing, which yields the key's tone followed
        // by its pause.
        while ((got = dtmf_tx(tx, buffer, telephony::kLineFrameSamples)) > 0)
            tones_.append(QVector<qint16>(buffer, buffer + got));
        // A key is recorded only if it produced samples, so a character the generator did not take
        // leaves no entry.
        if (tones_.size() > start)
            keyStarts_.append({start, key});
    }
    dtmf_tx_free(tx);
    // Empty inputs count as already done, so next() never reports the end of something that never
    // played.
    sayDone_ = say_.isEmpty();
    digitsDone_ = digits.isEmpty();
    if (sayAtOnce || say_.isEmpty())
        sayStart_ = 0;
}

void TalkSource::startSay(int pauseMs) {
    // Only the first call has an effect; the start is measured from the frames already handed out.
    if (!sayStart_)
        sayStart_ = position_ + qsizetype(std::max(0, pauseMs)) * kSamplesPerMs;
}

std::optional<qsizetype> TalkSource::toneStart() const {
    // An explicit digit start wins; without one, the tones wait for the say audio to end, and
    // while its start is unknown there are no tones and no keys.
    if (digitStartMs_ >= 0)
        return qsizetype(digitStartMs_) * kSamplesPerMs;
    if (sayStart_)
        return *sayStart_ + say_.size();
    return std::nullopt;
}

TalkSource::Frame TalkSource::next() {
    Frame frame;
    frame.samples.resize(telephony::kLineFrameSamples);
    const qsizetype begin = position_;
    const qsizetype end = position_ + telephony::kLineFrameSamples;
    const std::optional<qsizetype> tonesFrom = toneStart();
    for (qsizetype at = begin; at < end; ++at) {
        int value = 0;
        if (sayStart_ && at >= *sayStart_ && at - *sayStart_ < say_.size())
            value = say_[at - *sayStart_];
        if (tonesFrom && at >= *tonesFrom && at - *tonesFrom < tones_.size())
            value += tones_[at - *tonesFrom];
        // Say and tones are summed, then clamped, so 30000 plus 10000 gives 32767 rather than
        // wrapping.
        frame.samples[at - begin] = qint16(std::clamp(value, -32768, 32767));
    }
    // Several keys can start inside one frame when keyMs is short, hence the loop.
    while (tonesFrom && nextKey_ < keyStarts_.size() && *tonesFrom + keyStarts_[nextKey_].first < end) {
        frame.keys += keyStarts_[nextKey_].second;
        ++nextKey_;
    }
    position_ = end;
    // Each end flag fires once, on the first frame whose end reaches the end of that audio.
    if (!sayDone_ && sayStart_ && end >= *sayStart_ + say_.size()) {
        sayDone_ = true;
        frame.sayEnded = true;
    }
    if (!digitsDone_ && tonesFrom && end >= *tonesFrom + tones_.size()) {
        digitsDone_ = true;
        frame.digitsEnded = true;
    }
    return frame;
}

} // namespace zolt::linesim
