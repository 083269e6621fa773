/*
 * Tests SpeechEngine::SpeakToWaveFile by rendering text into files in a temporary folder and
 * reading them back through readWave, which uses libsndfile. The checks cover container, sample
 * rate, channel count, duration and loudness. The fixture's speak() helper gives each rendering a
 * new file name and reports a failed call without stopping the test. Further tests cover rate and
 * volume settings and their refusals, empty text, unwritable paths, markup handling, the single
 * end signal per rendered file, and voice selection.
 */
#include "platform/speech/SpeechEngine.h"
#include "tests/platform/speech/SpeechTestSupport.h"
#include "tests/support/Programs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sndfile.h>

namespace zolt::speech {
namespace {

using test::readWave;
using test::rms;
using test::WaveContent;

const QString kSentence = QStringLiteral("Hello, this is the answering machine. Please leave a message.");

class SpeakToWaveFile : public testing::Test {
protected:
    // Every test needs a usable speech backend and a writable temporary folder.
    void SetUp() override {
        ASSERT_TRUE(SpeechEngine::IsAvailable());
        ASSERT_TRUE(dir_.isValid());
    }

    QString path(const QString& name) const { return dir_.filePath(name); }

    // Speaks text into a fresh file and reads it back.
    WaveContent speak(const QString& text, int format = kFormat8kHz16BitMono,
                      SpeakFlags flags = SpeakFlag::Default) {
        // files_ is pre-incremented, so names run speech1.wav, speech2.wav and so on, and no
        // rendering overwrites an earlier one in the same test.
        const QString file = path(QStringLiteral("speech%1.wav").arg(++files_));
        const Result r = engine_.SpeakToWaveFile(text, file, format, flags);
        // EXPECT rather than ASSERT: on failure the test still gets readWave's result, with opened
        // false if no file was written.
        EXPECT_TRUE(r.ok()) << r.description.toStdString();
        return readWave(file);
    }

    SpeechEngine engine_;
    QTemporaryDir dir_;
    int files_ = 0;
};

// With no format argument, SpeakToWaveFile writes 8 kHz mono 16-bit PCM.
TEST_F(SpeakToWaveFile, WritesSpeechAt8kHzMono16BitPcm) {
    const QString file = path(QStringLiteral("greeting.wav"));
    ASSERT_TRUE(engine_.SpeakToWaveFile(kSentence, file).ok());

    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // The first 12 bytes of a WAV file are "RIFF", a 4-byte size and "WAVE".
    const QByteArray header = raw.read(12);
    EXPECT_EQ(header.left(4), QByteArray("RIFF"));
    EXPECT_EQ(header.mid(8, 4), QByteArray("WAVE"));

    const WaveContent w = readWave(file);
    ASSERT_TRUE(w.opened);
    EXPECT_EQ(w.sampleRate, 8000);
    EXPECT_EQ(w.channels, 1);
    // libsndfile reports the container type and sample encoding ORed into one value.
    EXPECT_EQ(w.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // Ten words at about 175 per minute.
    EXPECT_GT(w.seconds(), 2.0);
    EXPECT_LT(w.seconds(), 8.0);
    // An RMS above 1000 separates speech from silence.
    EXPECT_GT(rms(w.samples), 1000.0) << "speech, not silence";
}

// Mu-law is read back as 16-bit samples, so loudness and contour compare directly with a PCM
// rendering of the same sentence.
TEST_F(SpeakToWaveFile, WritesMuLawWhenAsked) {
    const WaveContent w = speak(kSentence, kFormatMuLaw8kHzMono);
    ASSERT_TRUE(w.opened);
    EXPECT_EQ(w.format, SF_FORMAT_WAV | SF_FORMAT_ULAW);
    EXPECT_EQ(w.sampleRate, 8000);
    EXPECT_EQ(w.channels, 1);
    EXPECT_GT(rms(w.samples), 1000.0);

    // The same speech as the 16-bit file, only companded.
    const WaveContent pcm = speak(kSentence);
    EXPECT_NEAR(w.seconds(), pcm.seconds(), 0.1);
    EXPECT_GT(test::envelopeCorrelation(w.samples, pcm.samples, 400), 0.8);
}

// A 22050 Hz rendering has the same duration as the 8 kHz one, within 50 ms: the format changes
// the sampling, not the speaking speed.
TEST_F(SpeakToWaveFile, OtherFormatTypesKeepTheirRate) {
    const WaveContent w22 = speak(kSentence, kFormat22kHz16BitMono);
    EXPECT_EQ(w22.sampleRate, 22050);
    const WaveContent w8 = speak(kSentence);
    EXPECT_NEAR(w22.seconds(), w8.seconds(), 0.05);
}

TEST_F(SpeakToWaveFile, FasterRateGivesShorterSpeech) {
    ASSERT_TRUE(engine_.SetRate(-10).ok());
    const WaveContent slow = speak(kSentence);
    ASSERT_TRUE(engine_.SetRate(10).ok());
    const WaveContent fast = speak(kSentence);
    ASSERT_TRUE(engine_.SetRate(0).ok());
    const WaveContent normal = speak(kSentence);
    EXPECT_LT(fast.seconds() * 2, normal.seconds());
    EXPECT_LT(normal.seconds() * 1.5, slow.seconds());
}

TEST_F(SpeakToWaveFile, RateOutsideTheScaleKeepsTheRate) {
    ASSERT_TRUE(engine_.SetRate(4).ok());
    // 11 and -11 lie just outside the scale and 40000 far outside; each is refused and leaves the
    // rate at 4.
    for (const int bad : {11, -11, 40000}) {
        const Result r = engine_.SetRate(bad);
        EXPECT_EQ(r.code, ErrorCode::BadRate) << bad;
        EXPECT_FALSE(r.description.isEmpty());
    }
    EXPECT_EQ(engine_.rate(), 4);
}

// At volume 25 the RMS drops below half the full-volume level but stays above 100, so the speech
// is quieter, not silent; 101 is refused with BadVolume and leaves 25 in place.
TEST_F(SpeakToWaveFile, VolumeScalesTheSamples) {
    const WaveContent loud = speak(kSentence);
    ASSERT_TRUE(engine_.SetVolume(25).ok());
    const WaveContent quiet = speak(kSentence);
    EXPECT_LT(rms(quiet.samples) * 2, rms(loud.samples));
    EXPECT_GT(rms(quiet.samples), 100.0);
    EXPECT_EQ(engine_.SetVolume(101).code, ErrorCode::BadVolume);
    EXPECT_EQ(engine_.volume(), 25);
}

// Empty text succeeds without creating a file, and an existing file keeps its contents.
TEST_F(SpeakToWaveFile, EmptyTextWritesNoFileAndKeepsAnOldOne) {
    const QString fresh = path(QStringLiteral("none.wav"));
    EXPECT_TRUE(engine_.SpeakToWaveFile(QString(), fresh).ok());
    EXPECT_FALSE(QFile::exists(fresh));

    const QString old = path(QStringLiteral("old.wav"));
    {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    EXPECT_TRUE(engine_.SpeakToWaveFile(QString(), old).ok());
    QFile f(old);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep me"));
}

// 100000 bytes of non-wave data are replaced with a readable wave file containing sound.
TEST_F(SpeakToWaveFile, ReplacesAnExistingFile) {
    const QString file = path(QStringLiteral("again.wav"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100000, 'x'));
    }
    ASSERT_TRUE(engine_.SpeakToWaveFile(QStringLiteral("Hi."), file).ok());
    const WaveContent w = readWave(file);
    ASSERT_TRUE(w.opened);
    EXPECT_GT(rms(w.samples), 500.0);
}

// A path into missing folders, a path that is a folder, and an empty path all fail with FileOpen
// and a description; no folder is created along the way.
TEST_F(SpeakToWaveFile, UnwritablePathsAreRefusedClearly) {
    const struct {
        const char* name;
        QString path;
    } cases[] = {
        {"missing folder", path(QStringLiteral("no/such/folder/x.wav"))},
        {"a folder", dir_.path()},
        {"empty", QString()},
    };
    for (const auto& c : cases) {
        const Result r = engine_.SpeakToWaveFile(kSentence, c.path);
        EXPECT_EQ(r.code, ErrorCode::FileOpen) << c.name;
        EXPECT_FALSE(r.description.isEmpty()) << c.name;
    }
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("no/such/folder/x.wav"))));
}

TEST_F(SpeakToWaveFile, UnknownFormatIsRefused) {
    const QString file = path(QStringLiteral("odd.wav"));
    EXPECT_EQ(engine_.SpeakToWaveFile(kSentence, file, 0).code, ErrorCode::BadFormat);
    EXPECT_FALSE(QFile::exists(file));
}

// Under the default flags the silence tag adds about 300 ms, with a 150 ms tolerance, and the
// first 2000 samples (250 ms at 8 kHz) stay almost silent. With IsNotXML the tag text is read
// aloud instead, which takes more than a second longer.
TEST_F(SpeakToWaveFile, MarkupIsObeyedNotSpoken) {
    const WaveContent hello = speak(QStringLiteral("hello"));
    const WaveContent paused = speak(QStringLiteral("<silence msec=\"300\"/>hello"));
    const WaveContent literal =
        speak(QStringLiteral("<silence msec=\"300\"/>hello"), kFormat8kHz16BitMono, SpeakFlag::IsNotXML);

    // About 300 ms longer than the word alone...
    EXPECT_NEAR(paused.seconds() - hello.seconds(), 0.3, 0.15);
    // ... and the pause comes first.
    EXPECT_LT(rms(paused.samples, 0, 2000), 50.0);
    // Reading the tag aloud takes far longer.
    EXPECT_GT(literal.seconds(), paused.seconds() + 1.0);
}

TEST_F(SpeakToWaveFile, StrayMarkupCharactersAreSpoken) {
    // A caller name with "&" and "<" inside a marked-up text must not end the speech early.
    const WaveContent plain = speak(QStringLiteral("<emph>Call from Smith</emph>"));
    // "&" and "<1>" inside the emphasis must be spoken, adding at least half a second.
    const WaveContent withSigns = speak(QStringLiteral("<emph>Call from Smith & Sons <1></emph>"));
    EXPECT_GT(withSigns.seconds(), plain.seconds() + 0.5);
    // Starting at three quarters of the samples with the default count measures the last quarter,
    // up to the end.
    EXPECT_GT(rms(withSigns.samples, withSigns.samples.size() * 3 / 4), 300.0) << "speech goes on to the end";
}

// Rendering a file emits exactly one Completed end, delivered through the event loop after
// SpeakToWaveFile returns; empty text emits none.
TEST_F(SpeakToWaveFile, EndsOneStream) {
    test::EndLog log(engine_);
    const WaveContent w = speak(QStringLiteral("Hi."));
    ASSERT_TRUE(w.opened);
    EXPECT_TRUE(log.ends.isEmpty()) << "the end arrives from the event loop";
    EXPECT_TRUE(zolt::test::waitUntil([&] { return !log.ends.isEmpty(); }));
    zolt::test::spin(std::chrono::milliseconds(50));
    ASSERT_EQ(log.ends.size(), 1);
    EXPECT_EQ(log.ends.front().second, EndReason::Completed);

    engine_.SpeakToWaveFile(QString(), path(QStringLiteral("empty.wav")));
    zolt::test::spin(std::chrono::milliseconds(50));
    EXPECT_EQ(log.ends.size(), 1) << "an empty text is no stream";
}

// The voice list is the same on every call, has more than one entry, and starts with "English
// (Great Britain)". SetVoiceLanguage returns false for German and leaves the list unchanged.
TEST(Voices, ListIsStableAndSelectsVoices) {
    ASSERT_TRUE(SpeechEngine::IsAvailable());
    const QStringList voices = SpeechEngine::GetVoices();
    ASSERT_GT(voices.size(), 1);
    EXPECT_EQ(SpeechEngine::GetVoices(), voices);
    EXPECT_TRUE(voices.contains(QStringLiteral("English (Great Britain)")));

    // English speaks the built-in texts: it is voice 0 and the voice a new
    // engine starts with; the list is settled once the engine is in use.
    EXPECT_EQ(voices.at(0), QStringLiteral("English (Great Britain)"));
    EXPECT_FALSE(SpeechEngine::SetVoiceLanguage(QStringLiteral("German")));
    EXPECT_EQ(SpeechEngine::GetVoices(), voices);
    SpeechEngine engine;
    const int english = engine.voice();
    EXPECT_EQ(english, 0) << "English until chosen otherwise";

    // -1, the list size (one past the last index) and 1000 are all refused with BadVoice, and the
    // voice stays English.
    for (const int bad : {-1, int(voices.size()), 1000}) {
        EXPECT_EQ(engine.SetVoice(bad).code, ErrorCode::BadVoice) << bad;
        EXPECT_EQ(engine.voice(), english);
    }

    QTemporaryDir dir;
    const QString text = QStringLiteral("One two three four five.");
    ASSERT_TRUE(engine.SpeakToWaveFile(text, dir.filePath(QStringLiteral("en.wav"))).ok());
    const int german = int(voices.indexOf(QStringLiteral("German")));
    ASSERT_GE(german, 0);
    ASSERT_TRUE(engine.SetVoice(german).ok());
    EXPECT_EQ(engine.voice(), german);
    ASSERT_TRUE(engine.SpeakToWaveFile(text, dir.filePath(QStringLiteral("de.wav"))).ok());
    ASSERT_TRUE(engine.SetVoice(english).ok());
    ASSERT_TRUE(engine.SpeakToWaveFile(text, dir.filePath(QStringLiteral("en2.wav"))).ok());

    const auto en = readWave(dir.filePath(QStringLiteral("en.wav"))).samples;
    const auto de = readWave(dir.filePath(QStringLiteral("de.wav"))).samples;
    const auto en2 = readWave(dir.filePath(QStringLiteral("en2.wav"))).samples;
    // Two English renderings should share a contour; English and German should not.
    EXPECT_GT(test::envelopeCorrelation(en, en2, 400), 0.8) << "the same voice again";
    EXPECT_LT(test::envelopeCorrelation(en, de, 400), 0.5) << "another voice";
}

} // namespace
} // namespace zolt::speech
