/*
 * Drives the espeak-ng engine through one process-wide state, loaded on first use: initialization,
 * the engine's sample rate, and the voice list with the installation language's voice moved first.
 * Each synthesis runs synchronously under one mutex. espeak hands its audio to onSamples, which
 * finds the request's resampler, sink and cancel flag in a global set only during that call.
 * setLanguage counts only before the first load, and post runs jobs one after another on a single
 * thread.
 */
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
    // tried stays set after a failed load, so the load is never retried and loadError keeps its
    // text.
    bool tried = false;
    bool loaded = false;
    QString loadError;
    int sampleRate = 22050;
    QList<VoiceInfo> voices;
    // The language whose voice goes first; setLanguage changes it only before the first load.
    QString language = QStringLiteral("English");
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
// onSamples reaches the request only through this global, which is filled just around
// espeak_ng_Synthesize and cleared right after.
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
    // Each chunk goes from the engine's rate to the requested rate; a chunk that yields no samples
    // sends nothing.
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

// Position of the voice espeak picks for name, -1 when it picks none of them.
qsizetype voicePickedFor(const QList<VoiceInfo>& voices, const QByteArray& name) {
    // A successful lookup leaves espeak's current voice set to the picked one; synthesize sets the
    // request's own voice before speaking.
    if (name.isEmpty() || espeak_ng_SetVoiceByName(name.constData()) != ENS_OK)
        return -1;
    const espeak_VOICE* picked = espeak_GetCurrentVoice();
    if (picked == nullptr || picked->name == nullptr)
        return -1;
    const QString pickedName = QString::fromUtf8(picked->name);
    for (qsizetype i = 0; i < voices.size(); ++i) {
        if (voices.at(i).description == pickedName)
            return i;
    }
    return -1;
}

// The voice for a language named as the translations name it ("English",
// "German"): the one espeak picks for that name, else the first whose
// description starts with it, else English.
qsizetype voiceOfLanguage(const QList<VoiceInfo>& voices, const QString& language) {
    const QString name = language.trimmed();
    // English goes straight to the lookup of "en". "German" first tries espeak's pick for it, then
    // a description equal to it or starting with "German (", with case ignored.
    if (!name.isEmpty() && name.compare(QStringLiteral("English"), Qt::CaseInsensitive) != 0) {
        if (const qsizetype at = voicePickedFor(voices, name.toUtf8()); at >= 0)
            return at;
        for (qsizetype i = 0; i < voices.size(); ++i) {
            const QString& d = voices.at(i).description;
            if (d.compare(name, Qt::CaseInsensitive) == 0 ||
                d.startsWith(name + QStringLiteral(" ("), Qt::CaseInsensitive))
                return i;
        }
    }
    // Also -1 when "en" matches no listed voice; the list then keeps the engine's order.
    return voicePickedFor(voices, "en");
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
    // The voice of the installation's language goes first, so position 0
    // speaks the language of its texts whatever the engine's own order.
    const qsizetype preferred = voiceOfLanguage(s.voices, s.language);
    if (preferred > 0)
        s.voices.move(preferred, 0);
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
    // One thread that never expires, so synthesis jobs never overlap and wait in the order posted.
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

bool setLanguage(const QString& language) {
    EngineState& s = state();
    std::lock_guard guard(s.lock);
    if (s.tried)
        return false;
    s.language = language;
    return true;
}

int defaultVoice() {
    return 0;
}

int nativeSampleRate() {
    ensureLoaded();
    return state().sampleRate;
}

int wordsPerMinute(int rate) {
    // E.g. a factor of 2 gives 350 words per minute, and any factor under about 0.46 is held at
    // 80.
    const long wpm = std::lround(kNormalWordsPerMinute * rateFactor(rate));
    return std::max(kSlowestWordsPerMinute, int(wpm));
}

Result synthesize(const Synthesis& request, const SampleSink& sink, const std::atomic_bool* cancel) {
    if (!ensureLoaded()) {
        return Result::failure(ErrorCode::EngineUnavailable, state().loadError);
    }
    EngineState& s = state();
    std::lock_guard guard(s.lock);
    // Checked once the lock is held: a request cancelled while it waited returns success without
    // speaking.
    if (cancelled(cancel)) {
        return Result::success();
    }
    espeak_ng_STATUS status = espeak_ng_SetVoiceByName(request.voice.constData());
    if (status != ENS_OK) {
        return Result::failure(ErrorCode::BadVoice, statusText(status));
    }
    espeak_ng_SetParameter(espeakRATE, wordsPerMinute(request.rate), 0);
    espeak_ng_SetParameter(espeakVOLUME, std::clamp(request.volume, 0, 100), 0);

    // Made per request, from the engine's rate to outputRate; if it cannot convert, the request
    // fails before any sample is sent.
    Resampler resampler(s.sampleRate, request.outputRate);
    if (!resampler.ok()) {
        return Result::failure(ErrorCode::Synthesis,
                               QStringLiteral("Cannot convert speech to %1 Hz").arg(request.outputRate));
    }
    if (request.leadingSilenceMs > 0) {
        // Counted in output samples: 250 ms at 16000 Hz gives 4000 zeros, sent before any speech.
        const qint64 count = qint64(request.outputRate) * request.leadingSilenceMs / 1000;
        sink(QVector<qint16>(qsizetype(count), 0));
    }
    g_active = {&resampler, &sink, cancel};
    const QByteArray text = request.ssml.toUtf8();
    // The size includes the NUL that ends QByteArray's data; the text is read as UTF-8 with SSML
    // tags.
    status = espeak_ng_Synthesize(text.constData(), size_t(text.size()) + 1, 0, POS_CHARACTER, 0,
                                  espeakCHARS_UTF8 | espeakSSML, nullptr, nullptr);
    // Cleared before any return, so no later callback reaches this call's resampler or sink.
    g_active = {};
    if (status != ENS_OK) {
        return Result::failure(ErrorCode::Synthesis, statusText(status));
    }
    // A cancelled synthesis skips the resampler's held-back tail and still returns success when
    // espeak reports no error.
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
