#include "platform/speech/SpeechEngine.h"
#include "tests/support/Programs.h"
#include "tests/tts/TtsSession.h"
#include "tests/tts/WaveReader.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <sndfile.h>

namespace zolt::tts::test {
namespace {

using namespace std::chrono_literals;
using zolt::test::spin;

const QString kEnd = QStringLiteral("ENST:");
const QString kPrompt =
    QStringLiteral("This is the answering machine. Please leave a message after the tone.");

// Every helper of these tests runs without a sound device, so speech on a
// device fails at once, and its stream still ends with "ENST:".
class TtsCommands : public testing::Test {
protected:
    void SetUp() override {
        qputenv("PULSE_SERVER", QByteArrayLiteral("unix:/nonexistent/zolt-tts-test"));
        ASSERT_TRUE(session.home.ok());
        ASSERT_TRUE(session.client.isConnected()) << session.client.errorText().toStdString();
        ASSERT_TRUE(session.startHelper());
    }

    // Speaks text into name through "SFS:" and "STW:"; returns the file as read back
    // once its end-of-speech notice came.
    WaveContent speakToFile(const QString& name, const QString& text = kPrompt) {
        const qsizetype ends = session.count(kEnd);
        session.send(QStringLiteral("SFS:") + session.file(name));
        session.send(QStringLiteral("STW:") + text);
        EXPECT_TRUE(session.waitForCount(kEnd, ends + 1));
        return readWave(session.file(name));
    }

    double spokenSeconds(const QString& name) { return speakToFile(name).seconds(); }

    TtsSession session;
};

TEST_F(TtsCommands, VoiceListAnswersTheInstalledVoicesInEngineOrder) {
    const QStringList voices = speech::SpeechEngine::GetVoices();
    ASSERT_FALSE(voices.isEmpty());
    session.send(QStringLiteral("gvc:"));
    session.send(QStringLiteral("GV"));
    session.send(QStringLiteral("GVC:"));
    ASSERT_TRUE(session.waitForCount(QStringLiteral("GVCS:"), 1));
    spin(300ms);
    const QStringList replies = session.received(QStringLiteral("GVCS:"));
    ASSERT_EQ(replies.size(), 1) << "only the exact keyword is answered";
    EXPECT_EQ(replies.first(), QStringLiteral("GVCS:") + voices.join(QStringLiteral("\r\n")));
    EXPECT_FALSE(replies.first().endsWith(QStringLiteral("\r\n")));
    EXPECT_EQ(session.count(kEnd), 0);
}

TEST_F(TtsCommands, SpeakToWaveWritesSpeechInTheChosenFormat) {
    struct {
        const char* name;
        QStringList before; // commands sent before speaking
        int subtype;
    } const cases[] = {
        {"16-bit PCM at first", {}, SF_FORMAT_PCM_16},
        {"other format arguments change nothing",
         {QStringLiteral("Fmt:0"), QStringLiteral("Fmt:11"), QStringLiteral("Fmt:"), QStringLiteral("Fmt: 1"),
          QStringLiteral("fmt:1")},
         SF_FORMAT_PCM_16},
        {"mu-law after Fmt:1", {QStringLiteral("Fmt:1")}, SF_FORMAT_ULAW},
        {"mu-law stays set", {QStringLiteral("Fmt:0")}, SF_FORMAT_ULAW},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("speech%1.wav").arg(++n);
        // An existing file of that name is replaced.
        session.home.write(name, QByteArray(100000, 'x'));
        for (const QString& command : c.before)
            session.send(command);
        const qsizetype ends = session.count(kEnd);
        const WaveContent wave = speakToFile(name);
        EXPECT_EQ(session.count(kEnd), ends + 1);

        const QByteArray bytes = session.home.read(name);
        EXPECT_EQ(bytes.left(4), QByteArrayLiteral("RIFF"));
        EXPECT_EQ(bytes.mid(8, 4), QByteArrayLiteral("WAVE"));
        ASSERT_TRUE(wave.opened);
        EXPECT_EQ(wave.format, SF_FORMAT_WAV | c.subtype);
        EXPECT_EQ(wave.sampleRate, 8000);
        EXPECT_EQ(wave.channels, 1);
        EXPECT_GT(wave.seconds(), 1.5) << "the whole prompt is in the file";
        EXPECT_GT(rms(wave.samples), 500.0) << "speech, not silence";
    }
}

TEST_F(TtsCommands, SpeakToWaveWithoutTextOrFileWritesNothing) {
    session.send(QStringLiteral("SFS:") + session.file(QStringLiteral("empty.wav")));
    session.send(QStringLiteral("STW:"));
    ASSERT_TRUE(session.sync());
    spin(500ms);
    EXPECT_FALSE(QFile::exists(session.file(QStringLiteral("empty.wav"))));

    session.send(QStringLiteral("SFS:") + session.file(QStringLiteral("no/such/folder/x.wav")));
    session.send(QStringLiteral("STW:Hello."));
    ASSERT_TRUE(session.sync());
    spin(500ms);
    EXPECT_FALSE(QFile::exists(session.file(QStringLiteral("no/such/folder/x.wav"))));
    EXPECT_EQ(session.count(kEnd), 0);
    EXPECT_EQ(session.helper().state(), QProcess::Running);
}

TEST_F(TtsCommands, SayNeedsFiveLinesOfValidNumbers) {
    struct {
        const char* name;
        const char* text;
        bool spoken;
    } const cases[] = {
        {"one line", "Say:Hello there.", false},
        {"four lines", "Say:Hello there.\r\n0\r\n0\r\n0", false},
        {"other letter case", "say:Hello there.\r\n0\r\n0\r\n0\r\n6", false},
        {"device not a number", "Say:Hello there.\r\nfirst\r\n0\r\n0\r\n6", false},
        {"rate outside 16 bits", "Say:Hello there.\r\n0\r\n40000\r\n0\r\n6", false},
        {"voice empty", "Say:Hello there.\r\n0\r\n0\r\n\r\n6", false},
        {"format a fraction", "Say:Hello there.\r\n0\r\n0\r\n0\r\n6.5", false},
        {"stop with nothing spoken", "Stp:", false},
        {"five lines", "Say:Hello there.\r\n0\r\n0\r\n0\r\n6", true},
        {"six lines, the last empty", "Say:Hello there.\r\n0\r\n0\r\n0\r\n6\r\n", true},
        {"seven lines", "Say:Hello there.\r\n0\r\n0\r\n0\r\n6\r\nmore\r\nand more", true},
        {"current device", "Say:Hello there.\r\n-1\r\n2\r\n1\r\n22", true},
        {"markup", "Say:<speak>Hello <emph>there</emph> &amp; goodbye.</speak>\r\n0\r\n0\r\n0\r\n49", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype ends = session.count(kEnd);
        session.send(QString::fromUtf8(c.text));
        if (c.spoken) {
            ASSERT_TRUE(session.waitForCount(kEnd, ends + 1));
            spin(300ms);
            EXPECT_EQ(session.count(kEnd), ends + 1) << "one notice for one speech";
        } else {
            ASSERT_TRUE(session.sync());
            spin(500ms);
            EXPECT_EQ(session.count(kEnd), ends);
        }
        EXPECT_EQ(session.count(kEnd + QStringLiteral("x")), 0);
    }
    for (const QString& end : session.received(kEnd))
        EXPECT_EQ(end, kEnd);
    EXPECT_EQ(session.helper().state(), QProcess::Running);
}

// A bad number leaves the setting as it was and the helper running; the rate
// and the voice show in how long the same prompt takes in a file.
TEST_F(TtsCommands, BadNumbersKeepTheSettings) {
    const double normal = spokenSeconds(QStringLiteral("normal.wav"));
    ASSERT_GT(normal, 1.5);

    session.send(QStringLiteral("SRT:5"));
    const double fast = spokenSeconds(QStringLiteral("fast.wav"));
    ASSERT_LT(fast, 0.8 * normal) << "the rate shows in the length";

    for (const char* bad : {"SRT:abc", "SRT:", "SRT:40000", "SRT:99999999999999999999", "SRT:1.5", "SRT:11",
                            "SRT:-11", "Say:Hi\r\n0\r\n-5\r\n0\r\nsix"}) {
        SCOPED_TRACE(bad);
        session.send(QString::fromUtf8(bad));
        EXPECT_NEAR(spokenSeconds(QStringLiteral("rate.wav")), fast, 0.05 * fast);
    }

    // Voice 0 is the English the helper starts with; another voice is chosen.
    const int german = int(speech::SpeechEngine::GetVoices().indexOf(QStringLiteral("German")));
    ASSERT_GT(german, 0);
    session.send(QStringLiteral("SVC:%1").arg(german));
    const double other = spokenSeconds(QStringLiteral("german.wav"));
    ASSERT_GT(std::abs(other - fast), 0.1 * fast) << "another voice speaks the prompt in another length";

    const QString beyond = QString::number(speech::SpeechEngine::GetVoices().size());
    for (const QString& bad : {QStringLiteral("SVC:") + beyond, QStringLiteral("SVC:-1"),
                               QStringLiteral("SVC:abc"), QStringLiteral("SVC:"), QStringLiteral("SVC:40000"),
                               QStringLiteral("DEV:abc"), QStringLiteral("DEV:7777")}) {
        SCOPED_TRACE(bad.toStdString());
        session.send(bad);
        EXPECT_NEAR(spokenSeconds(QStringLiteral("voice.wav")), other, 0.05 * other);
    }
    ASSERT_TRUE(session.sync());
    EXPECT_EQ(session.helper().state(), QProcess::Running);
}

} // namespace
} // namespace zolt::tts::test
