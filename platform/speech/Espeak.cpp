#include "platform/speech/Espeak.h"

#include "platform/speech/Markup.h"
#include "platform/speech/Resampler.h"

#include <QThreadPool>

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace zolt::speech::espeak {

namespace {

constexpr int kNormalWordsPerMinute = 175;
constexpr int kSlowestWordsPerMinute = 80;
constexpr int kMessageSize = 512;

struct EngineState {
    std::mutex lock; // held for loading and for each synthesis
    bool tried = false;
    bool loaded = false;
    QString loadError;
    int sampleRate = 22050;
    QList<VoiceInfo> voices;
    int defaultVoice = 0;
};

EngineState& state() {
    static EngineState s;
    return s;
}

// What the synthesis callback feeds; set only while the lock is held.
struct ActiveSynthesis {
    Resampler* resampler = nullptr;
    const SampleSink* sink = nullptr;
    const std::atomic_bool* cancel = nullptr;
};
ActiveSynthesis g_active;

bool cancelled(const std::atomic_bool* cancel) {
    return cancel != nullptr && cancel->load();
}

int onSamples(short* wav, int count, espeak_EVENT* /*events*/) {
    if (cancelled(g_active.cancel)) {
        return 1; // stops espeak
    }
    if (wav == nullptr || count <= 0 || g_active.sink == nullptr) {
        return 0;
    }
    QVector<qint16> samples(wav, wav + count);
    QVector<qint16> out = g_active.resampler->process(samples);
    if (!out.isEmpty()) {
        (*g_active.sink)(std::move(out));
    }
    return 0;
}

QString statusText(espeak_ng_STATUS status) {
    char buffer[kMessageSize] = {};
    espeak_ng_GetStatusCodeMessage(status, buffer, sizeof buffer);
    return QString::fromUtf8(buffer);
}

void loadLocked(EngineState& s) {
    s.tried = true;
    espeak_ng_InitializePath(nullptr);
    espeak_ng_ERROR_CONTEXT context = nullptr;
    espeak_ng_STATUS status = espeak_ng_Initialize(&context);
    espeak_ng_ClearErrorContext(&context);
    if (status != ENS_OK) {
        s.loadError = statusText(status);
        return;
    }
    status = espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr);
    if (status != ENS_OK) {
        s.loadError = statusText(status);
        return;
    }
    s.sampleRate = espeak_ng_GetSampleRate();
    espeak_SetSynthCallback(onSamples);

    const espeak_VOICE** list = espeak_ListVoices(nullptr);
    for (int i = 0; list != nullptr && list[i] != nullptr; ++i) {
        const espeak_VOICE* v = list[i];
        if (v->name == nullptr || v->identifier == nullptr) {
            continue;
        }
        s.voices.append({QString::fromUtf8(v->name), QByteArray(v->identifier)});
    }
    // Start with the voice espeak itself picks for English.
    if (espeak_ng_SetVoiceByName("en") == ENS_OK) {
        const espeak_VOICE* english = espeak_GetCurrentVoice();
        for (qsizetype i = 0; english != nullptr && english->name != nullptr && i < s.voices.size(); ++i) {
            if (s.voices.at(i).description == QString::fromUtf8(english->name)) {
                s.defaultVoice = int(i);
                break;
            }
        }
    }
    if (s.voices.isEmpty()) {
        s.loadError = QStringLiteral("No speech voice is installed");
        return;
    }
    s.loaded = true;
}

bool ensureLoaded() {
    EngineState& s = state();
    std::lock_guard guard(s.lock);
    if (!s.tried) {
        loadLocked(s);
    }
    return s.loaded;
}

QThreadPool* synthesisThread() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(-1);
        return p;
    }();
    return pool;
}

} // namespace

bool available() {
    return ensureLoaded();
}

QString loadError() {
    ensureLoaded();
    return state().loadError;
}

const QList<VoiceInfo>& voices() {
    ensureLoaded();
    return state().voices;
}

int defaultVoice() {
    ensureLoaded();
    return state().defaultVoice;
}

int nativeSampleRate() {
    ensureLoaded();
    return state().sampleRate;
}

int wordsPerMinute(int rate) {
    const long wpm = std::lround(kNormalWordsPerMinute * rateFactor(rate));
    return std::max(kSlowestWordsPerMinute, int(wpm));
}

Result synthesize(const Synthesis& request, const SampleSink& sink, const std::atomic_bool* cancel) {
    if (!ensureLoaded()) {
        return Result::failure(ErrorCode::EngineUnavailable, state().loadError);
    }
    EngineState& s = state();
    std::lock_guard guard(s.lock);
    if (cancelled(cancel)) {
        return Result::success();
    }
    espeak_ng_STATUS status = espeak_ng_SetVoiceByName(request.voice.constData());
    if (status != ENS_OK) {
        return Result::failure(ErrorCode::BadVoice, statusText(status));
    }
    espeak_ng_SetParameter(espeakRATE, wordsPerMinute(request.rate), 0);
    espeak_ng_SetParameter(espeakVOLUME, std::clamp(request.volume, 0, 100), 0);

    Resampler resampler(s.sampleRate, request.outputRate);
    if (!resampler.ok()) {
        return Result::failure(ErrorCode::Synthesis,
                               QStringLiteral("Cannot convert speech to %1 Hz").arg(request.outputRate));
    }
    if (request.leadingSilenceMs > 0) {
        const qint64 count = qint64(request.outputRate) * request.leadingSilenceMs / 1000;
        sink(QVector<qint16>(qsizetype(count), 0));
    }
    g_active = {&resampler, &sink, cancel};
    const QByteArray text = request.ssml.toUtf8();
    status = espeak_ng_Synthesize(text.constData(), size_t(text.size()) + 1, 0, POS_CHARACTER, 0,
                                  espeakCHARS_UTF8 | espeakSSML, nullptr, nullptr);
    g_active = {};
    if (status != ENS_OK) {
        return Result::failure(ErrorCode::Synthesis, statusText(status));
    }
    if (!cancelled(cancel)) {
        QVector<qint16> tail = resampler.flush();
        if (!tail.isEmpty()) {
            sink(std::move(tail));
        }
    }
    return Result::success();
}

void post(std::function<void()> job) {
    synthesisThread()->start(std::move(job));
}

} // namespace zolt::speech::espeak
