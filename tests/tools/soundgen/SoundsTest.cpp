/*
 * Checks the sound files that ship with the program and the generator that makes them. readSound
 * loads a file through libsndfile into a Sound, which keeps the format, rate and channel count
 * with the interleaved 16-bit samples. Sound measures length, RMS level, zero-crossing frequency
 * and the share of 20 ms windows that are loud. The tests cover the kept beep and greeting, the
 * greeting named in the initial settings, the generator's output against the kept files, and the
 * staged event sounds.
 */
#include "tests/support/TempInstall.h"

#include <sndfile.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QVector>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace zolt::test {
namespace {

struct Sound {
    int format = 0;
    int sampleRate = 0;
    int channels = 0;
    QVector<short> samples;

    // Counts every stored sample, so this is the true length only for mono; zero when the rate is
    // zero.
    double seconds() const { return sampleRate ? double(samples.size()) / sampleRate : 0.0; }
    double rms() const {
        double sum = 0;
        for (const short s : samples) {
            // Summed in double so a long, loud file cannot overflow the total.
            sum += double(s) * s;
        }
        return samples.isEmpty() ? 0.0 : std::sqrt(sum / samples.size());
    }
    // Sign changes per second, halved: the frequency of a pure tone.
    double toneFrequency() const {
        int crossings = 0;
        for (qsizetype i = 1; i < samples.size(); ++i) {
            if ((samples[i - 1] < 0) != (samples[i] < 0)) {
                ++crossings;
            }
        }
        // For example, a 1 kHz tone lasting 0.4 s flips sign about 800 times: 800 / 2 / 0.4 =
        // 1000.
        return crossings / 2.0 / seconds();
    }
    // Share of 20 ms stretches that are clearly not silent.
    double soundingShare() const {
        // At 8000 a second a window is 160 samples; a tail shorter than a window is not counted.
        const int window = sampleRate / 50;
        int sounding = 0;
        int total = 0;
        for (qsizetype at = 0; at + window <= samples.size(); at += window, ++total) {
            double sum = 0;
            for (int i = 0; i < window; ++i) {
                sum += double(samples[at + i]) * samples[at + i];
            }
            // A window counts as sounding when its RMS is above 300.
            if (std::sqrt(sum / window) > 300) {
                ++sounding;
            }
        }
        return total ? double(sounding) / total : 0.0;
    }
};

std::optional<Sound> readSound(const QString& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file) {
        return std::nullopt;
    }
    Sound sound;
    sound.format = info.format;
    sound.sampleRate = info.samplerate;
    sound.channels = info.channels;
    // Room for every channel of every frame, since sf_readf_short reads whole frames.
    sound.samples.resize(info.frames * info.channels);
    const sf_count_t read = sf_readf_short(file, sound.samples.data(), info.frames);
    sf_close(file);
    // A short read fails like a file that would not open.
    if (read != info.frames) {
        return std::nullopt;
    }
    return sound;
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    // Empty bytes when the file cannot be opened.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QString kResources = QStringLiteral(ZOLT_RESOURCES_DIR);

void expectLinePcm(const Sound& sound) {
    // Line audio here means 16-bit PCM WAV, 8000 samples a second, mono.
    EXPECT_EQ(sound.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(sound.sampleRate, 8000);
    EXPECT_EQ(sound.channels, 1);
}

TEST(SoundsTest, BeepIsAShortOneKilohertzTone) {
    const auto beep = readSound(kResources + "/Beep.wav");
    ASSERT_TRUE(beep.has_value());
    expectLinePcm(*beep);
    EXPECT_NEAR(beep->seconds(), 0.4, 0.01);
    EXPECT_NEAR(beep->toneFrequency(), 1000.0, 10.0);
    EXPECT_GT(beep->rms(), 5000.0);
    EXPECT_GT(beep->soundingShare(), 0.9);
}

TEST(SoundsTest, DefaultGreetingIsSpeech) {
    const auto greeting = readSound(kResources + "/Greets/Default.wav");
    ASSERT_TRUE(greeting.has_value());
    expectLinePcm(*greeting);
    EXPECT_GT(greeting->seconds(), 3.0);
    EXPECT_LT(greeting->seconds(), 15.0);
    EXPECT_GT(greeting->rms(), 300.0);
    EXPECT_GT(greeting->soundingShare(), 0.4);
}

// The greeting the line engine plays on a fresh installation is "\Greets\"
// followed by the seeded greeting name and ".wav".
TEST(SoundsTest, SeededGreetingNameHasItsFile) {
    const QJsonObject root =
        QJsonDocument::fromJson(fileBytes(kResources + "/InitialSettings.json")).object();
    QString name;
    // Each value is an array of a setting name and its value; the last CmbGreetsMessages entry
    // found wins.
    for (const QJsonValue& key : root["keys"].toArray()) {
        for (const QJsonValue& value : key.toObject()["values"].toArray()) {
            if (value.toArray().at(0).toString() == "CmbGreetsMessages") {
                name = value.toArray().at(1).toString();
            }
        }
    }
    ASSERT_FALSE(name.isEmpty());
    TempInstall install;
    // A temporary installation must carry the seeded greeting under Greets as well as the beep.
    EXPECT_TRUE(readSound(install.file("Greets/" + name + ".wav")).has_value());
    EXPECT_TRUE(readSound(install.file("Beep.wav")).has_value());
}

// The kept files are what the generator makes: the beep byte for byte, the
// greeting in the same form.
TEST(SoundsTest, GeneratorMakesTheKeptSounds) {
    QTemporaryDir dir;
    QProcess generator;
    generator.setProcessChannelMode(QProcess::MergedChannels);
    generator.start(QStringLiteral(ZOLT_SOUNDGEN), {dir.path()});
    // Up to two minutes for the generator; merged channels put its messages in the failure output.
    ASSERT_TRUE(generator.waitForFinished(120000));
    ASSERT_EQ(generator.exitCode(), 0) << generator.readAll().toStdString();

    // The beep must match byte for byte, while the greeting only has to match the line format and
    // stay within half a second of the kept length.
    EXPECT_EQ(fileBytes(dir.filePath("Beep.wav")), fileBytes(kResources + "/Beep.wav"));
    const auto made = readSound(dir.filePath("Greets/Default.wav"));
    const auto kept = readSound(kResources + "/Greets/Default.wav");
    ASSERT_TRUE(made.has_value());
    ASSERT_TRUE(kept.has_value());
    expectLinePcm(*made);
    EXPECT_NEAR(made->seconds(), kept->seconds(), 0.5);
}

// A new installation offers sounds for the call events: the build makes
// them into the staged installation's Sound folder, short, clean and
// unclipped, and the generator makes the same bytes again.
TEST(SoundsTest, TheInstallationOffersShortCleanEventSounds) {
    // The staged Sound folder is checked, and the generator's fresh output goes to a temporary
    // folder for the byte comparison.
    const QString staged = QStringLiteral(ZOLT_STAGE_DIR) + "/Sound/";
    QTemporaryDir dir;
    QProcess generator;
    generator.setProcessChannelMode(QProcess::MergedChannels);
    generator.start(QStringLiteral(ZOLT_SOUNDGEN), {"--sounds", dir.path()});
    ASSERT_TRUE(generator.waitForFinished(60000));
    ASSERT_EQ(generator.exitCode(), 0) << generator.readAll().toStdString();

    for (const char* name : {"Bell.wav", "Chime.wav", "Ring.wav"}) {
        SCOPED_TRACE(name);
        const auto sound = readSound(staged + name);
        ASSERT_TRUE(sound.has_value());
        EXPECT_EQ(sound->format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        EXPECT_EQ(sound->sampleRate, 16000);
        EXPECT_EQ(sound->channels, 1);
        EXPECT_GT(sound->seconds(), 1.0);
        EXPECT_LT(sound->seconds(), 2.5);
        EXPECT_GT(sound->rms(), 1500.0);
        EXPECT_GT(sound->soundingShare(), 0.5);
        short peak = 0;
        for (const short s : sound->samples)
            peak = std::max<short>(peak, short(std::abs(s)));
        // A peak below 70% of full scale leaves headroom, so no sample is clipped.
        EXPECT_LT(peak, 0.7 * 32767);
        // No click at either end.
        EXPECT_LT(std::abs(sound->samples.first()), 200);
        EXPECT_LT(std::abs(sound->samples.last()), 200);
        EXPECT_EQ(fileBytes(dir.filePath(name)), fileBytes(staged + name));
    }
}

} // namespace
} // namespace zolt::test
