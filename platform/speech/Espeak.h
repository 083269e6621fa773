#pragma once

#include "platform/speech/SpeechTypes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>

#include <atomic>
#include <functional>

// The process's one espeak-ng instance. espeak keeps global state and is not
// re-entrant, so every synthesis runs under one lock, one after the other.
namespace zolt::speech::espeak {

struct VoiceInfo {
    QString description;   // "English (Great Britain)"
    QByteArray identifier; // "gmw/en"
};

// Loads the engine on first use; false when it or its data cannot be loaded.
bool available();
// Why the engine could not be loaded; empty when it could.
QString loadError();

// The language whose voice comes first in voices() ("English" unless set).
// Takes effect only before the engine is first used; false afterwards.
bool setLanguage(const QString& language);

// The installed voices, taken once per process: the language's voice first,
// then the others in the engine's order.
const QList<VoiceInfo>& voices();
// Position of the voice used until another is chosen: the language's, 0.
int defaultVoice();

// espeak's own output rate (22050 Hz).
int nativeSampleRate();

// Words per minute for a rate of the -10..10 scale: 175 at 0.
int wordsPerMinute(int rate);

struct Synthesis {
    QString ssml;
    int leadingSilenceMs = 0;
    QByteArray voice; // identifier
    int rate = 0;     // -10..10
    int volume = 100; // 0..100
    int outputRate = 22050;
};

// Receives mono 16-bit samples at the requested output rate, in order.
using SampleSink = std::function<void(QVector<qint16>)>;

// Speaks one SSML document into sink and returns when it is done, when cancel
// becomes true, or on an engine error. Blocks while another synthesis runs.
Result synthesize(const Synthesis& request, const SampleSink& sink, const std::atomic_bool* cancel = nullptr);

// Runs job on the one synthesis thread, after the jobs posted before it.
void post(std::function<void()> job);

} // namespace zolt::speech::espeak
