#pragma once

#include "platform/speech/AudioFormatType.h"
#include "platform/speech/Markup.h"
#include "platform/speech/SpeechTypes.h"

#include <QAudioDevice>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace zolt::telephony {
class LineAudio;
}

namespace zolt::speech {

class SpeechOutput;

// One speech voice: the chosen voice, rate and volume, where it speaks (a
// sound device, or a telephone line's wave-out device), and the stream it is
// speaking. Several may exist; their syntheses take turns on one worker
// thread and every signal arrives on the thread that owns the object.
//
// Streams: each Speak() of a non-empty text, and each SpeakToWaveFile() that
// opened its file, is one stream with a number (1, 2, ...). Every stream ends
// with exactly one EndStream: when it completed (all its audio was played, or
// is in the file), when it was stopped (Stop(), or cut off by the next
// Speak()), or when it failed (no device, no call on the line, line closed).
// The end of a stopped stream is signalled before Stop() or Speak() returns,
// so a handler sees it before the next text starts; every other end arrives
// later from the event loop, never from inside the call that started the
// stream. Without a speech engine no stream starts and nothing is signalled.
class SpeechEngine : public QObject {
    Q_OBJECT
public:
    // Finds the line audio behind a wave-out device id.
    using LineResolver = std::function<telephony::LineAudio*(int deviceId)>;

    explicit SpeechEngine(QObject* parent = nullptr);
    ~SpeechEngine() override;

    // True when the speech engine and its voice data can be loaded.
    static bool IsAvailable();
    // Descriptions of the installed voices; position n is voice n. The voice
    // of the language set by SetVoiceLanguage (English unless set) comes
    // first, the others follow in the engine's order, so a position means the
    // same voice from one run to the next. Empty without an engine.
    static QStringList GetVoices();
    // The language ("English", "German", as the translations are named)
    // whose voice comes first; only before the first use of any voice in the
    // process. False when it came too late to change the list.
    static bool SetVoiceLanguage(const QString& language);
    // Descriptions of the computer's sound devices; position n is device n.
    static QStringList GetAudioOutputs();

    // Chooses the voice at position; a bad position keeps the voice.
    Result SetVoice(int position);
    int voice() const { return voice_; }
    // Rate on the -10..10 scale (0 about 175 words per minute); out of range
    // keeps the rate.
    Result SetRate(int rate);
    int rate() const { return rate_; }
    // Volume 0..100.
    Result SetVolume(int volume);
    int volume() const { return volume_; }

    // Routes later speech. An id of telephony::kLineWaveDeviceBase or more is a
    // line's wave-out device: speech goes into that line at 8 kHz. A smaller id
    // is a position in GetAudioOutputs(). On failure the output stays as it was.
    // Until the first success the system's default sound device is used.
    Result SetAudioOutput(int deviceId);
    // Format type of speech on a sound device (kFormat22kHz16BitMono at first);
    // an unknown type keeps the format. Line output is always 8 kHz 16-bit.
    Result SetOutputFormat(int formatType);
    int outputFormat() const { return formatType_; }
    // Replaces how line ids are looked up (tests; defaults to the telephony layer).
    void setLineResolver(LineResolver resolver);

    // Stops the current stream, then starts speaking text on the current output
    // and returns at once. Always asynchronous and purging; flags choose how
    // markup is read (see SpeakFlag). An empty text only stops. Returns the new
    // stream's number (0 when none started: empty text, no engine) and whether
    // it could start; a stream whose output cannot start (no sound device, no
    // call on the line) still ends with EndStream(number, Failed).
    struct SpeakResult {
        long streamNumber = 0;
        Result status;
    };
    SpeakResult Speak(const QString& text, SpeakFlags flags = SpeakFlag::IsXML);
    // Stops the current stream at once; nothing happens when none runs.
    void Stop();
    bool isSpeaking() const { return current_.has_value(); }

    // Speaks text into a new (or replaced) wave file and returns when the file
    // is complete. 8 kHz mono 16-bit PCM by default; any file format type
    // (kFormatMuLaw8kHzMono, ...) may be asked for. Markup is read as Speak()
    // reads it (by default only when the text begins with "<"). An empty text
    // writes nothing and leaves an existing file as it was. Does not touch the
    // stream being spoken on the output.
    Result SpeakToWaveFile(const QString& text, const QString& path, int formatType = kFormat8kHz16BitMono,
                           SpeakFlags flags = SpeakFlag::Default);

signals:
    void EndStream(long streamNumber, zolt::speech::EndReason reason);
    // A stream failed after it had started; EndStream(number, Failed) follows.
    void StreamFailed(long streamNumber, const zolt::speech::Result& error);

private:
    struct Stream {
        long number = 0;
        std::shared_ptr<std::atomic_bool> cancel;
        SpeechOutput* output = nullptr;
    };

    // Counts this engine's jobs on the synthesis thread, so destruction can
    // wait for them.
    struct JobCount {
        std::mutex lock;
        std::condition_variable idle;
        int running = 0;
    };

    SpeechOutput* makeOutput();
    bool parsesMarkup(const QString& text, SpeakFlags flags) const;
    void startSynthesis(Stream& stream, const SsmlText& text);
    void onSamples(long number, const QVector<qint16>& samples);
    void onSynthesisDone(long number, const Result& status);
    void onOutputDrained(long number);
    void onOutputFailed(long number, const Result& error);
    // Ends the current stream if it is number; emits EndStream.
    void endCurrent(long number, EndReason reason);
    void releaseOutput(SpeechOutput* output);

    int voice_;
    int rate_ = 0;
    int volume_ = 100;
    int formatType_ = kFormat22kHz16BitMono;
    std::optional<QAudioDevice> device_; // nullopt: the default device
    std::optional<int> lineDevice_;      // set: speech goes into this line
    LineResolver lineResolver_;
    long lastStream_ = 0;
    std::optional<Stream> current_;
    std::shared_ptr<JobCount> jobs_ = std::make_shared<JobCount>();
};

} // namespace zolt::speech
