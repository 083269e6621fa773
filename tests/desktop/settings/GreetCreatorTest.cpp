/*
 * Tests of the greeting maker dialog, driven through its named controls and click handlers. The
 * GreetCreator fixture builds on AnsweringFixture and puts a RecordingServiceLink in place of the
 * service link, so speech requests are logged in link_.calls instead of being sent. It gives the
 * dialog a one-entry caller list and points the microphone at a sound device that does not exist.
 * Each test then checks the messages recorded in answers_, the files under Greets and the caller
 * list. ComputerSound adds a private sound server, started once per run by a global environment,
 * and SpeechTake adds a running service reached over the real channels; both skip when their setup
 * cannot be made.
 */
#include "common/ChannelMessage.h"
#include "desktop/foundation/DialogAnswers.h"
#include "desktop/foundation/cTextBoxXP.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/settings/frmAnsweringMode.h"
#include "desktop/settings/frmGreetCreator.h"
#include "platform/channel/uDi.h"
#include "platform/wave/Wave.h"
#include "tests/desktop/settings/AnsweringFixture.h"
#include "tests/desktop/settings/ChannelServiceLink.h"
#include "tests/desktop/support/Controls.h"
#include "tests/support/Programs.h"
#include "tests/support/SoundServer.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <cmath>
#include <csignal>
#include <functional>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace zolt;
using namespace zolt::desktop;
using namespace zolt::desktop::test;
using namespace std::chrono_literals;

namespace {

// What a wave file's "fmt " and "data" chunks say.
struct WaveFacts {
    // Filled from the fmt chunk: tag is the format code (1 for the plain PCM that toneWave
    // writes), rate is samples per second, bits is bits per sample; data holds the body of the
    // data chunk.
    int tag = 0, channels = 0, rate = 0, bits = 0;
    QByteArray data;
};

// Returns nullopt when the file cannot be opened, is under 12 bytes, lacks the RIFF/WAVE header,
// or has no usable fmt chunk or no data chunk.
std::optional<WaveFacts> readWave(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray b = f.readAll();
    if (b.size() < 12 || !b.startsWith("RIFF") || b.mid(8, 4) != "WAVE")
        return std::nullopt;
    WaveFacts facts;
    bool fmt = false, data = false;
    // Chunks start after the 12-byte RIFF header, and the loop reads one only while its whole
    // 8-byte id and size header fits.
    for (qsizetype at = 12; at + 8 <= b.size();) {
        const QByteArray id = b.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(b.constData() + at + 4);
        const char* body = b.constData() + at + 8;
        // A fmt body needs 16 bytes: tag at 0, channels at 2, rate at 4 and bits at 14; bytes 8 to
        // 13 are skipped.
        if (id == "fmt " && size >= 16 && at + 8 + 16 <= b.size()) {
            facts.tag = qFromLittleEndian<quint16>(body);
            facts.channels = qFromLittleEndian<quint16>(body + 2);
            facts.rate = int(qFromLittleEndian<quint32>(body + 4));
            facts.bits = qFromLittleEndian<quint16>(body + 14);
            fmt = true;
        } else if (id == "data") {
            // mid stops at the end of the array, so a data size larger than what was read yields
            // only the bytes present.
            facts.data = b.mid(at + 8, size);
            data = true;
        }
        // Chunk bodies are padded to an even length: a 5-byte body moves the cursor 8 + 5 + 1 = 14
        // bytes on.
        at += 8 + size + (size & 1);
    }
    // When a chunk id appears twice, the later one's values are the ones kept.
    return fmt && data ? std::optional(facts) : std::nullopt;
}

// A whole wave file: its RIFF size says as much as was read.
bool isWholeWave(const QByteArray& b) {
    // The RIFF size counts every byte after the first 8, so a file caught while still growing
    // fails the check. Example: a 0.2 s tone is 44 + 3200 = 3244 bytes with RIFF size 3236. The
    // size must be over 44, so a header with no samples is not whole.
    return b.size() > 44 && b.startsWith("RIFF") && b.mid(8, 4) == "WAVE" &&
           qFromLittleEndian<quint32>(b.constData() + 4) == quint32(b.size() - 8);
}

// Root mean square of little-endian 16-bit samples; an odd last byte is ignored and empty input
// gives 0. A 12000-amplitude sine gives about 8485, far above the 300 the tests demand.
double rmsOf(const QByteArray& pcm16) {
    const qsizetype n = pcm16.size() / 2;
    double sum = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const double s = qFromLittleEndian<qint16>(pcm16.constData() + 2 * i);
        sum += s * s;
    }
    return n > 0 ? std::sqrt(sum / double(n)) : 0;
}

// A complete 8 kHz mono 16-bit wave file of a 440 Hz tone.
QByteArray toneWave(double seconds, int rate = 8000) {
    QByteArray samples;
    // Truncated to whole frames: 0.2 s at 8000 Hz is 1600 frames, 3200 bytes.
    const int frames = int(seconds * rate);
    for (int i = 0; i < frames; ++i) {
        // An amplitude of 12000 keeps every sample inside the qint16 range.
        const auto s = qint16(12000 * std::sin(2 * M_PI * 440 * i / rate));
        char le[2];
        qToLittleEndian(s, le);
        samples.append(le, 2);
    }
    QByteArray head("RIFF");
    char u32[4], u16[2];
    const auto put32 = [&](quint32 v) {
        qToLittleEndian(v, u32);
        head.append(u32, 4);
    };
    const auto put16 = [&](quint16 v) {
        qToLittleEndian(v, u16);
        head.append(u16, 2);
    };
    // 36 is the 4 bytes of WAVE, the 24-byte fmt chunk and the 8-byte data header; the RIFF size
    // excludes its own 8 bytes.
    put32(quint32(36 + samples.size()));
    head.append("WAVEfmt ");
    // fmt body: length 16, PCM tag 1, one channel, the rate, byte rate rate*2, block align 2 and
    // 16 bits per sample.
    put32(16);
    put16(1);
    put16(1);
    put32(quint32(rate));
    put32(quint32(rate * 2));
    put16(2);
    put16(16);
    head.append("data");
    put32(quint32(samples.size()));
    return head + samples;
}

// A folder nobody may write in: its mode, and for root (whom the mode does
// not stop) the immutable flag. False when neither can be set here.
bool makeReadOnly(const QString& folder) {
    // Owner read and search only, with no write bit; false if even the mode cannot be set.
    if (!QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner))
        return false;
    // For a non-root user the mode alone already stops writes.
    if (::geteuid() != 0)
        return true;
    // The immutable flag is set through an ioctl on a descriptor of the folder itself; a file
    // system without the flag makes this return false.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    int flags = 0;
    // The comma expression ORs in the flag only after GETFLAGS succeeded, and the SETFLAGS result
    // decides the outcome.
    const bool set = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                     (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    ::close(fd);
    return set;
}

// Undoes makeReadOnly for any user: clears the immutable flag where it is set, then gives the
// owner read, write and search back.
void makeWritable(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    int flags = 0;
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_IMMUTABLE_FL)) {
        flags &= ~FS_IMMUTABLE_FL;
        ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    if (fd >= 0)
        ::close(fd);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Files of this process cannot grow past bytes (-1: no limit); a write past
// it fails as on a full disk instead of raising SIGXFSZ.
void limitFileSize(long bytes) {
    ::signal(SIGXFSZ, bytes < 0 ? SIG_DFL : SIG_IGN);
    // The hard limit is read and left as it is; only the soft limit changes, and -1 sets it back
    // to the hard one.
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // Example: with 4096 the earlier 1644-byte greeting still fits, but an 8044-byte greeting of
    // 0.5 s stops part-way.
    limit.rlim_cur = bytes < 0 ? limit.rlim_max : rlim_t(bytes);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

// Fixture for the maker tests: link_ records speech requests, list_ stands for the caller's
// greeting combo, and answers_ from the base records messages and hands out queued answers.
class GreetCreator : public AnsweringFixture {
protected:
    // The base is set up first, then link_ is configured and installed through linkScope_ for the
    // whole test.
    void SetUp() override {
        AnsweringFixture::SetUp();
        link_.SendSpeechAnswer = true;
        linkScope_.emplace(link_);
        // The list starts with one entry, so a count of 1 after a test means nothing was added.
        list_.addItems({"Default"});
        // No such sound device: a microphone take fails.
        globals().gnSoundDevice = 999;
    }
    // The link scope is dropped before the base is torn down, the reverse of SetUp.
    void TearDown() override {
        linkScope_.reset();
        AnsweringFixture::TearDown();
    }
    // Each call makes a fresh dialog in GREET mode that reports to list_.
    std::unique_ptr<frmGreetCreator> maker() {
        auto dlg = std::make_unique<frmGreetCreator>();
        dlg->sGREET_OR_LEGAL = QStringLiteral("GREET");
        dlg->SetCombList(&list_);
        return dlg;
    }
    // A speech take asked for, which the "service" then writes.
    void speechTake(frmGreetCreator& dlg, const QByteArray& written) {
        // Asks for a speech rendering, then writes the file the service would produce, so no
        // running service is needed.
        control<QRadioButton>(dlg, "ptnTTS")->click();
        control<QPlainTextEdit>(dlg, "txtTTS")->setPlainText(QStringLiteral("Hello"));
        dlg.cmdCreateGreeting_Click();
        write(QStringLiteral("Greets/tmpTTSGreet.wav"), written);
    }
    // Empty when no message has been shown.
    QString lastMessage() const {
        return answers_.messages().isEmpty() ? QString() : answers_.messages().last().text;
    }

    RecordingServiceLink link_;
    std::optional<ScopedNeighbour<ServiceLink>> linkScope_;
    QComboBox list_;
};

// Checks the default microphone layout, the 180-step progress bar, and the switch of enabled
// controls once speech is chosen; the title follows the typed name.
TEST_F(GreetCreator, LoadsWithTheMicrophoneChosen) {
    auto dlg = maker();
    EXPECT_EQ(dlg->objectName(), QStringLiteral("frmGreetCreator"));
    EXPECT_EQ(dlg->windowTitle(), gsTextTable(179));
    EXPECT_TRUE(control<QRadioButton>(*dlg, "ptnSpeacker")->isChecked());
    EXPECT_TRUE(control<QPushButton>(*dlg, "cmdRec")->isEnabled());
    EXPECT_TRUE(control<QPushButton>(*dlg, "cmdStopRec")->isEnabled());
    EXPECT_FALSE(control<QPushButton>(*dlg, "cmdPlay")->isEnabled());
    EXPECT_FALSE(control<QPushButton>(*dlg, "cmdStopPlay")->isEnabled());
    EXPECT_FALSE(control<QPlainTextEdit>(*dlg, "txtTTS")->isEnabled());
    EXPECT_FALSE(control<QPushButton>(*dlg, "SpeakBtn")->isEnabled());
    EXPECT_FALSE(control<QLabel>(*dlg, "lblRec")->isEnabled());
    EXPECT_EQ(control<QProgressBar>(*dlg, "ProgressBarRec")->maximum(), 180);
    control<QRadioButton>(*dlg, "ptnTTS")->click();
    EXPECT_FALSE(control<QPushButton>(*dlg, "cmdRec")->isEnabled());
    EXPECT_TRUE(control<QPlainTextEdit>(*dlg, "txtTTS")->isEnabled());
    EXPECT_TRUE(control<QPushButton>(*dlg, "SpeakBtn")->isEnabled());
    EXPECT_TRUE(control<QPushButton>(*dlg, "StopBtn")->isEnabled());
    EXPECT_TRUE(control<QPushButton>(*dlg, "cmdCreateGreeting")->isEnabled());
    control<QLineEdit>(*dlg, "txtGreetingName")->setText(QStringLiteral("Front door"));
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Front door"));
}

// take starts a microphone take first; typed goes into the name box; expected is the last message;
// focusName asks that OK put the focus in the name box.
struct RefusalCase {
    const char* name;
    bool take;
    QString typed;
    QString expected;
    bool focusName;
};

TEST_F(GreetCreator, OkRefusesUntilATakeAndAGoodNameExist) {
    // Names are trimmed and compared without letter case against the two temporary take names, and
    // a 33-character name is refused while 32 is the limit.
    const RefusalCase cases[] = {
        {"no take", false, "Good", "Please record a greeting first.", false},
        {"empty name", true, "", "Please type a name for the greeting.", true},
        {"blanks only", true, "   ", "Please type a name for the greeting.", true},
        {"33 characters", true, QString(33, QLatin1Char('a')),
         "A greeting name can hold at most 32 characters.", true},
        {"a slash", true, "a/b", gsTextTable(863), true},
        {"a double quote", true, "say \"hi\"", gsTextTable(863), true},
        {"dot dot", true, "..", gsTextTable(863), true},
        {"the microphone take's own name", true, " tmpMicGreet ", gsTextTable(873), true},
        {"the speech take's name in any case", true, "TMPTTSGREET", gsTextTable(873), true},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto dlg = maker();
        dlg->show();
        if (c.take)
            dlg->cmdRec_Click();
        // Focus is put elsewhere first, so the focus check can only pass if OK moved it.
        control<QPushButton>(*dlg, "cmdStopRec")->setFocus();
        control<QLineEdit>(*dlg, "txtGreetingName")->setText(c.typed);
        dlg->cmdOK_Click();
        EXPECT_EQ(lastMessage(), c.expected);
        EXPECT_TRUE(dlg->isVisible());
        if (c.focusName) {
            EXPECT_EQ(dlg->focusWidget(), control<QLineEdit>(*dlg, "txtGreetingName"));
        }
    }
    // No refused case adds anything to the caller's list.
    EXPECT_EQ(list_.count(), 1);
}

// A forbidden key is dropped with a balloon; a key past 32 characters is dropped with another.
TEST_F(GreetCreator, TheNameBoxDropsForbiddenKeysAndKeysPastThirtyTwo) {
    auto dlg = maker();
    dlg->show();
    control<QLineEdit>(*dlg, "txtGreetingName")->setFocus();
    // The '?' is dropped and "a" remains, as the later "ab" shows.
    QTest::keyClicks(control<QLineEdit>(*dlg, "txtGreetingName"), QStringLiteral("a?"));
    const auto* balloon = shownBalloon(control<QLineEdit>(*dlg, "txtGreetingName"));
    ASSERT_NE(balloon, nullptr);
    EXPECT_EQ(balloon->title(), gsTextTable(15));
    EXPECT_EQ(balloon->text(), gsTextTable(863));
    QTest::keyClicks(control<QLineEdit>(*dlg, "txtGreetingName"), QStringLiteral("b"));
    EXPECT_EQ(control<QLineEdit>(*dlg, "txtGreetingName")->text(), QStringLiteral("ab"));

    control<QLineEdit>(*dlg, "txtGreetingName")->setText(QString(32, QLatin1Char('x')));
    QTest::keyClicks(control<QLineEdit>(*dlg, "txtGreetingName"), QStringLiteral("y"));
    EXPECT_EQ(control<QLineEdit>(*dlg, "txtGreetingName")->text().size(), 32);
    balloon = shownBalloon(control<QLineEdit>(*dlg, "txtGreetingName"));
    ASSERT_NE(balloon, nullptr);
    EXPECT_EQ(balloon->text(), gsTextTable(862));
    // Both apply: the length balloon is the one left.
    QTest::keyClicks(control<QLineEdit>(*dlg, "txtGreetingName"), QStringLiteral("*"));
    ASSERT_NE(shownBalloon(control<QLineEdit>(*dlg, "txtGreetingName")), nullptr);
    EXPECT_EQ(shownBalloon(control<QLineEdit>(*dlg, "txtGreetingName"))->text(), gsTextTable(862));
    // Backspace still works at the limit: 32 goes to 31.
    QTest::keyClick(control<QLineEdit>(*dlg, "txtGreetingName"), Qt::Key_Backspace);
    EXPECT_EQ(control<QLineEdit>(*dlg, "txtGreetingName")->text().size(), 31);
}

// Device 999 from SetUp makes the microphone take fail, yet the dialog still enables Play after
// Stop; OK then reports it and saves nothing.
TEST_F(GreetCreator, AFailedMicrophoneTakeIsReportedAndNothingIsSaved) {
    auto dlg = maker();
    dlg->show();
    control<QRadioButton>(*dlg, "ptnTTS")->click();
    control<QPlainTextEdit>(*dlg, "txtTTS")->setPlainText(QStringLiteral("old text"));
    control<QRadioButton>(*dlg, "ptnSpeacker")->click();
    dlg->cmdRec_Click();
    // Starting a microphone take clears any speech text typed earlier.
    EXPECT_TRUE(control<QPlainTextEdit>(*dlg, "txtTTS")->toPlainText().isEmpty());
    EXPECT_TRUE(control<QLabel>(*dlg, "lblRec")->isEnabled());
    EXPECT_FALSE(control<QPushButton>(*dlg, "cmdRec")->isEnabled());
    dlg->cmdStopRec_Click();
    EXPECT_TRUE(control<QPushButton>(*dlg, "cmdPlay")->isEnabled());
    control<QLineEdit>(*dlg, "txtGreetingName")->setText(QStringLiteral("Nothing"));
    dlg->cmdOK_Click();
    EXPECT_EQ(lastMessage(), gsTextTable(871));
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("Greets/Nothing.wav"))));
    EXPECT_EQ(list_.count(), 1);
}

// Each TimerRec_Timer call counts one step: after 179 the take still runs, the 180th fills the bar
// and ends it.
TEST_F(GreetCreator, ARecordingStopsByItselfAfter180Seconds) {
    auto dlg = maker();
    dlg->cmdRec_Click();
    for (int tick = 0; tick < 179; ++tick)
        dlg->TimerRec_Timer();
    EXPECT_TRUE(dlg->TimerRec->isActive());
    EXPECT_FALSE(control<QPushButton>(*dlg, "cmdRec")->isEnabled());
    dlg->TimerRec_Timer();
    EXPECT_EQ(control<QProgressBar>(*dlg, "ProgressBarRec")->value(), 180);
    EXPECT_FALSE(dlg->TimerRec->isActive());
    EXPECT_TRUE(control<QPushButton>(*dlg, "cmdRec")->isEnabled());
    EXPECT_FALSE(control<QLabel>(*dlg, "lblRec")->isEnabled());
}

TEST_F(GreetCreator, SpeakAloneIsNoTakeToKeep) {
    auto dlg = maker();
    dlg->show();
    control<QRadioButton>(*dlg, "ptnTTS")->click();
    control<QPlainTextEdit>(*dlg, "txtTTS")->setPlainText(QStringLiteral("Hello\nworld"));
    QTest::mouseClick(control<QPushButton>(*dlg, "SpeakBtn"), Qt::LeftButton);
    QTest::mouseClick(control<QPushButton>(*dlg, "StopBtn"), Qt::LeftButton);
    // Speak sends "Say" with the lines joined by a space, "Hello\nworld" becoming "Say\r\nHello
    // world", and Stop sends "StopSay".
    EXPECT_EQ(link_.calls, (QStringList{"SendSpeech(Say\r\nHello world)", "SendSpeech(StopSay)"}));
    // A take file left on disk is not accepted, because Speak alone asks for no file.
    write(QStringLiteral("Greets/tmpTTSGreet.wav"), toneWave(0.2));
    control<QLineEdit>(*dlg, "txtGreetingName")->setText(QStringLiteral("Stale"));
    dlg->cmdOK_Click();
    EXPECT_EQ(lastMessage(), gsTextTable(872));
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("Greets/Stale.wav"))));
}

// A stale take from before the dialog opened must not count; the wait is shortened to 300 ms.
TEST_F(GreetCreator, ASpeechTakeThatNeverComesIsReportedAfterABoundedWait) {
    write(QStringLiteral("Greets/tmpTTSGreet.wav"), toneWave(0.2));
    auto dlg = maker();
    dlg->show();
    dlg->setTakeWaitMs(300);
    control<QRadioButton>(*dlg, "ptnTTS")->click();
    control<QPlainTextEdit>(*dlg, "txtTTS")->setPlainText(QStringLiteral("Nobody renders this"));
    dlg->cmdCreateGreeting_Click();
    control<QLineEdit>(*dlg, "txtGreetingName")->setText(QStringLiteral("Never"));
    dlg->cmdOK_Click();
    // OK keeps the dialog waiting with OK disabled until a take comes or the wait runs out.
    EXPECT_TRUE(dlg->waitingForTake());
    EXPECT_FALSE(control<QPushButton>(*dlg, "cmdOK")->isEnabled());
    // The 5 s bound leaves ample room over the 300 ms wait.
    ASSERT_TRUE(zolt::test::waitUntil([&] { return !dlg->waitingForTake(); }, 5s));
    EXPECT_EQ(lastMessage(), gsTextTable(872));
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(control<QPushButton>(*dlg, "cmdOK")->isEnabled());
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("Greets/Never.wav"))));
}

// Empty text still sends MakeWave, with an empty line and the take path in backslash form, but OK
// reports no take at once without waiting.
TEST_F(GreetCreator, AnEmptyTextRendersNothingToKeep) {
    auto dlg = maker();
    control<QRadioButton>(*dlg, "ptnTTS")->click();
    dlg->cmdCreateGreeting_Click();
    EXPECT_EQ(link_.calls.value(0), QStringLiteral("SendSpeech(MakeWave\r\n\r\n") + install_.path() +
                                        QStringLiteral("\\Greets\\tmpTTSGreet.wav)"));
    control<QLineEdit>(*dlg, "txtGreetingName")->setText(QStringLiteral("Empty"));
    dlg->cmdOK_Click();
    EXPECT_EQ(lastMessage(), gsTextTable(872));
    EXPECT_FALSE(dlg->waitingForTake());
}

// A greeting of the typed name (letter case aside) is replaced only when the
// owner says Yes to the question, whose default is No; No leaves its file as
// it was and the dialog open.
TEST_F(GreetCreator, AKeptTakeReplacesItsNamesakeOnlyAfterAYesAndIsChosenInTheList) {
    // answer is queued for the yes/no question, with 0 meaning nothing is queued; replaced says
    // whether the old file must give way.
    struct Case {
        const char* name;
        QString typed;
        short answer;
        bool replaced;
    };
    const Case cases[] = {
        {"yes", QStringLiteral("  Office "), vbYes, true},
        {"no", QStringLiteral("Office"), vbNo, false},
        {"no box could be shown", QStringLiteral("Office"), 0, false},
        {"yes, the name in other letter case", QStringLiteral("OFFICE"), vbYes, true},
    };
    // The old content is not a wave at all, so any change to it shows in the byte comparison.
    const QByteArray old = "old greeting";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(QStringLiteral("Greets/Office.wav"), old);
        // Zoo is chosen first, so a replacement shows by Office becoming current.
        list_.clear();
        list_.addItems({"Office", "Zoo"});
        list_.setCurrentIndex(1);
        // Messages are counted before OK, so the wait below sees exactly the new question.
        const qsizetype asked = answers_.messages().size();
        const QByteArray take = toneWave(0.5);
        auto dlg = maker();
        dlg->show();
        speechTake(*dlg, take);
        control<QLineEdit>(*dlg, "txtGreetingName")->setText(c.typed);
        if (c.answer != 0)
            answers_.queueMessage(c.answer);
        dlg->cmdOK_Click();
        ASSERT_TRUE(zolt::test::waitUntil([&] { return answers_.messages().size() > asked; }, 5s));
        ASSERT_EQ(answers_.messages().size(), asked + 1);
        const MessageRequest& question = answers_.messages().last();
        // The question names the file on disk as it is spelled, so "OFFICE" typed still asks about
        // "Office".
        EXPECT_EQ(question.text, mdlFunctions::InsertParam(gsTextTable(884), QStringLiteral("Office")));
        EXPECT_TRUE(question.yesNo);
        EXPECT_TRUE(question.defaultNo);
        // One greeting of that name, whatever the letter case typed.
        EXPECT_EQ(QDir(file(QStringLiteral("Greets"))).entryList({QStringLiteral("office*")}, QDir::Files),
                  (QStringList{QStringLiteral("Office.wav")}));
        if (c.replaced) {
            ASSERT_TRUE(zolt::test::waitUntil([&] { return !dlg->isVisible(); }, 5s));
            EXPECT_EQ(dlg->result(), QDialog::Accepted);
            EXPECT_EQ(read(QStringLiteral("Greets/Office.wav")), take);
            // A replaced greeting is chosen in the list, not added again: still 2 entries.
            EXPECT_EQ(list_.count(), 2);
            EXPECT_EQ(list_.currentText(), QStringLiteral("Office"));
        } else {
            EXPECT_TRUE(dlg->isVisible());
            EXPECT_NE(dlg->result(), QDialog::Accepted);
            EXPECT_EQ(read(QStringLiteral("Greets/Office.wav")), old);
            EXPECT_EQ(list_.currentText(), QStringLiteral("Zoo"));
            // Cancel closes the refused dialog before the next case writes its files.
            dlg->cmdCancel_Click();
        }
    }
}

// A name with no file of its own is added to the list, chosen, and saved, and both temporary takes
// are gone.
TEST_F(GreetCreator, ANewNameIsAddedToTheCallersListAndChosen) {
    auto dlg = maker();
    speechTake(*dlg, toneWave(0.3));
    control<QLineEdit>(*dlg, "txtGreetingName")->setText(QStringLiteral("Evening"));
    dlg->cmdOK_Click();
    ASSERT_TRUE(zolt::test::waitUntil([&] { return dlg->result() == QDialog::Accepted; }, 5s));
    EXPECT_EQ(list_.count(), 2);
    EXPECT_EQ(list_.currentText(), QStringLiteral("Evening"));
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("Greets/Evening.wav"))));
    // No take is left to show in the greeting lists.
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("Greets/tmpTTSGreet.wav"))));
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("Greets/tmpMicGreet.wav"))));
}

// Both temporary takes are removed on Cancel, including a microphone take that was on disk before
// the dialog opened.
TEST_F(GreetCreator, CancelKeepsNothing) {
    write(QStringLiteral("Greets/tmpMicGreet.wav"), toneWave(0.3));
    auto dlg = maker();
    speechTake(*dlg, toneWave(0.3));
    control<QLineEdit>(*dlg, "txtGreetingName")->setText(QStringLiteral("Dropped"));
    QTest::mouseClick(control<QPushButton>(*dlg, "cmdCancel"), Qt::LeftButton);
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("Greets/Dropped.wav"))));
    EXPECT_EQ(list_.count(), 1);
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("Greets/tmpTTSGreet.wav"))));
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("Greets/tmpMicGreet.wav"))));
}

// Cancelled while the service still renders: the take it writes afterwards
// goes too, and only until the next use of the maker begins.
TEST_F(GreetCreator, ASpeechTakeWrittenAfterCancelIsRemoved) {
    auto dlg = maker();
    control<QRadioButton>(*dlg, "ptnTTS")->click();
    control<QPlainTextEdit>(*dlg, "txtTTS")->setPlainText(QStringLiteral("Hello"));
    dlg->cmdCreateGreeting_Click();
    QTest::mouseClick(control<QPushButton>(*dlg, "cmdCancel"), Qt::LeftButton);
    // The dialog is destroyed before the late take is written, yet the removal still happens
    // within 5 s.
    dlg.reset();
    write(QStringLiteral("Greets/tmpTTSGreet.wav"), toneWave(0.3));
    EXPECT_TRUE(zolt::test::waitUntil(
        [&] { return !QFile::exists(file(QStringLiteral("Greets/tmpTTSGreet.wav"))); }, 5s));

    // Second round: a new maker is made before the late take arrives, and that file must then
    // survive.
    auto first = maker();
    control<QRadioButton>(*first, "ptnTTS")->click();
    control<QPlainTextEdit>(*first, "txtTTS")->setPlainText(QStringLiteral("Hello"));
    first->cmdCreateGreeting_Click();
    QTest::mouseClick(control<QPushButton>(*first, "cmdCancel"), Qt::LeftButton);
    auto next = maker();
    write(QStringLiteral("Greets/tmpTTSGreet.wav"), toneWave(0.3));
    // Half a second gives any removal that was still pending time to run.
    zolt::test::spin(500ms);
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("Greets/tmpTTSGreet.wav"))));
}

// A take that cannot be written under the name of a greeting leaves that
// greeting as it was, says so, and keeps the dialog open.
TEST_F(GreetCreator, AFailedSaveKeepsTheOldGreeting) {
    // spoil makes the save fail and returns false when that cannot be done here; mend undoes it.
    struct Case {
        const char* name;
        std::function<bool()> spoil; // false: cannot be set up here
        std::function<void()> mend;
    };
    const QString greets = file(QStringLiteral("Greets"));
    // The old greeting is a 1644-byte tone, so it fits under the 4096-byte limit of the second
    // case.
    const QByteArray old = toneWave(0.1);
    const Case cases[] = {
        {"a read-only Greets folder", [&] { return makeReadOnly(greets); }, [&] { makeWritable(greets); }},
        // A disk that fills up while the new greeting is written.
        {"a write that fails half-way",
         [] {
             limitFileSize(4096);
             return true;
         },
         [] { limitFileSize(-1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(QStringLiteral("Greets/Office.wav"), old);
        const qsizetype shown = answers_.messages().size();
        auto dlg = maker();
        speechTake(*dlg, toneWave(0.5));
        control<QLineEdit>(*dlg, "txtGreetingName")->setText(QStringLiteral("Office"));
        // The failure is set up only after the take is written, so just the save itself meets it.
        if (!c.spoil()) {
            ADD_FAILURE() << "cannot make the failure";
            continue;
        }
        // Replacing it is what the owner wants.
        answers_.queueMessage(vbYes);
        dlg->cmdOK_Click();
        // Mended at once, so the reads and the next case see a normal folder and no file-size
        // limit.
        c.mend();
        EXPECT_EQ(read(QStringLiteral("Greets/Office.wav")), old);
        // Two messages: the replace question and the failure report.
        ASSERT_EQ(answers_.messages().size(), shown + 2);
        // Only the part of table text 874 before its first '<' is compared, together with the
        // ending taken from table text 875.
        EXPECT_TRUE(lastMessage().startsWith(gsTextTable(874).left(gsTextTable(874).indexOf('<'))))
            << lastMessage().toStdString();
        EXPECT_TRUE(lastMessage().endsWith(gsTextTable(875))) << lastMessage().toStdString();
        EXPECT_NE(dlg->result(), QDialog::Accepted);
        EXPECT_EQ(list_.count(), 1);
        // Hidden entries are listed too, so no partial or temporary file with Office in its name
        // may be left behind.
        EXPECT_EQ(QDir(greets).entryList({QStringLiteral("*Office*")}, QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("Office.wav")});
    }
}

// The zero timer fires from the event loop the button click enters, records whether a visible
// maker child exists, and cancels it so the click can return.
TEST_F(GreetCreator, TheAnsweringDialogsNewGreetingButtonOpensTheMaker) {
    frmAnsweringMode answering;
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dlg = answering.findChild<frmGreetCreator*>();
        seen = dlg != nullptr && dlg->isVisible();
        if (dlg)
            dlg->cmdCancel_Click();
    });
    answering.tlbrCmbPlayerGRTN_ButtonClick(frmAnsweringMode::kNewGreeting);
    EXPECT_TRUE(seen);
}

// The microphone take on real sound devices: a private PulseAudio server whose
// null sink plays a tone, heard through a source made from its monitor.
// Qt lists the sound devices once per process: the server starts before the
// first test of a run that includes these, whatever runs first.
class ComputerSoundServer : public testing::Environment {
public:
    // The server starts only when the filter is the default "*" or names ComputerSound; otherwise
    // why keeps its default text and those tests skip.
    void SetUp() override {
        const std::string filter = testing::GTEST_FLAG(filter);
        if (filter != "*" && filter.find("ComputerSound") == std::string::npos)
            return;
        server = std::make_unique<zolt::test::SoundServer>();
        why.clear();
        if (!server->start({{QStringLiteral("zolt_greet_out"), QString()}},
                           {QStringLiteral("module-remap-source source_name=zolt_greet_mic "
                                           "master=zolt_greet_out.monitor")}))
            why = server->why();
    }
    // The server is stopped once, after the last test of the run.
    void TearDown() override { server.reset(); }

    // why stays empty when start succeeded; otherwise it holds the reason shown by the skip.
    std::unique_ptr<zolt::test::SoundServer> server;
    QString why = QStringLiteral("no sound server was started for this run");
};

// Registered during static initialisation, before any test runs; the pointer lets ComputerSound
// read server and why.
ComputerSoundServer* const soundServer =
    static_cast<ComputerSoundServer*>(testing::AddGlobalTestEnvironment(new ComputerSoundServer));

// Fixture for real devices: finds the input and output indices of the private server's source and
// sink by device id.
class ComputerSound : public GreetCreator {
protected:
    void SetUp() override {
        GreetCreator::SetUp();
        if (soundServer->server == nullptr || !soundServer->why.isEmpty())
            GTEST_SKIP() << soundServer->why.toStdString();
        wave::Wave probe;
        // Devices may appear late, so the lists are polled for up to 5 s; if an id appears twice,
        // the last index wins.
        const bool found = zolt::test::waitUntil(
            [&] {
                for (int i = 0; i < probe.InputDeviceCount(); ++i)
                    if (probe.GetInputDeviceCaps(i).szDeviceId == QStringLiteral("zolt_greet_mic"))
                        input_ = i;
                for (int i = 0; i < probe.DeviceCount(); ++i)
                    if (probe.GetDeviceCaps(i).szDeviceId == QStringLiteral("zolt_greet_out"))
                        output_ = i;
                return input_ >= 0 && output_ >= 0;
            },
            5s);
        if (!found)
            GTEST_SKIP() << "this process listed its sound devices before the private server started";
    }

    // -1 until the matching device is found.
    int input_ = -1;
    int output_ = -1;
};

// Plays a 6 s tone on the private sink and records 3 s of it through the source made from the
// sink's monitor.
TEST_F(ComputerSound, TheMicrophoneTakeIsRecordedAndKept) {
    const QString tone = file(QStringLiteral("tone.wav"));
    write(QStringLiteral("tone.wav"), toneWave(6.0));
    wave::Wave speaker;
    speaker.Open();
    // Play must return 0 for the recording to have anything to hear.
    ASSERT_EQ(speaker.Play(tone, output_), 0);

    // The dialog records from the device index set here.
    globals().gnSoundDevice = input_;
    auto dlg = maker();
    dlg->show();
    zolt::test::spin(300ms);
    QTest::mouseClick(control<QPushButton>(*dlg, "cmdRec"), Qt::LeftButton);
    ASSERT_TRUE(dlg->Wave1().IsRecording());
    zolt::test::spin(3000ms);
    QTest::mouseClick(control<QPushButton>(*dlg, "cmdStopRec"), Qt::LeftButton);
    speaker.StopPlay();

    control<QLineEdit>(*dlg, "txtGreetingName")->setText(QStringLiteral("From the microphone"));
    // Read before OK, since a kept take leaves no temporary file behind.
    const QByteArray take = read(QStringLiteral("Greets/tmpMicGreet.wav"));
    QTest::mouseClick(control<QPushButton>(*dlg, "cmdOK"), Qt::LeftButton);
    EXPECT_TRUE(answers_.messages().isEmpty()) << lastMessage().toStdString();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    const QByteArray kept = read(QStringLiteral("Greets/From the microphone.wav"));
    EXPECT_EQ(kept, take);
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("Greets/tmpMicGreet.wav"))));
    const auto facts = readWave(file(QStringLiteral("Greets/From the microphone.wav")));
    ASSERT_TRUE(facts.has_value());
    EXPECT_EQ(facts->tag, 1);
    EXPECT_EQ(facts->channels, 1);
    EXPECT_EQ(facts->rate, 8000);
    EXPECT_EQ(facts->bits, 16);
    // 8000 bytes is 0.5 s of 8 kHz 16-bit mono, well under the 3 s recorded.
    EXPECT_GT(facts->data.size(), 8000);
    EXPECT_GT(rmsOf(facts->data), 300.0);
    EXPECT_EQ(list_.currentText(), QStringLiteral("From the microphone"));
}

// Playing again while the greeting plays must not send its position back to the start.
TEST_F(ComputerSound, PlayingAGreetingTwiceDoesNotRestartIt) {
    write(QStringLiteral("Greets/Long.wav"), toneWave(4.0));
    globals().gnSoundDevice = output_;
    frmAnsweringMode answering;
    control<QComboBox>(answering, "CmbGreetsMessages")->setCurrentText(QStringLiteral("Long"));
    answering.tlbrCmbPlayerGRTN_ButtonClick(frmAnsweringMode::kPlay);
    ASSERT_TRUE(answering.Wave1().IsPlaying());
    // The first Play has to be under way before the second one is tried.
    ASSERT_TRUE(zolt::test::waitUntil([&] { return answering.Wave1().Position() >= 25; }, 5s));
    const int before = answering.Wave1().Position();
    answering.tlbrCmbPlayerGRTN_ButtonClick(frmAnsweringMode::kPlay);
    zolt::test::spin(100ms);
    EXPECT_GE(answering.Wave1().Position(), before);
    answering.tlbrCmbPlayerGRTN_ButtonClick(frmAnsweringMode::kStop);
    EXPECT_TRUE(zolt::test::waitUntil([&] { return !answering.Wave1().IsPlaying(); }, 5s));
}

// The speech take rendered by a running answering service.
class SpeechTake : public GreetCreator {
protected:
    // The service is stopped before the base teardown removes its install.
    void TearDown() override {
        if (svc_)
            zolt::test::stopService(*svc_);
        GreetCreator::TearDown();
    }
    // Started once its journal holds the line the service writes when it opens.
    bool serviceStarted() const {
        return install_.journal().contains("Opening Zolt 2.0 - Varnet Edition Process");
    }
    std::unique_ptr<QProcess> svc_;
};

TEST_F(SpeechTake, TheServiceRendersTheTextAndOkKeepsIt) {
    // An earlier use's take must not pass for this one.
    write(QStringLiteral("Greets/tmpTTSGreet.wav"), toneWave(0.2));
    // The service gets the fixture's install folder; start-up may take up to 15 s.
    svc_ = zolt::test::startService(install_.path());
    ASSERT_TRUE(zolt::test::waitUntil([&] { return serviceStarted(); }, 15s));

    // For this scope the dialog's requests go out on the real channels to the service.
    ChannelServiceLink channels;
    ScopedNeighbour<ServiceLink> scope(channels);
    auto dlg = maker();
    dlg->show();
    control<QRadioButton>(*dlg, "ptnTTS")->click();
    control<QPlainTextEdit>(*dlg, "txtTTS")
        ->setPlainText(QStringLiteral("You have reached the answering machine.\nPlease leave a message."));
    // Bytes of the stale take, so only a different, whole file counts as the new take.
    const QByteArray earlier = read(QStringLiteral("Greets/tmpTTSGreet.wav"));
    QTest::mouseClick(control<QPushButton>(*dlg, "cmdCreateGreeting"), Qt::LeftButton);
    // Judged on the bytes read: the file read again may have been finished
    // after the read caught it half-written.
    QByteArray take;
    ASSERT_TRUE(zolt::test::waitUntil(
        [&] {
            take = read(QStringLiteral("Greets/tmpTTSGreet.wav"));
            return take != earlier && isWholeWave(take);
        },
        25s));
    control<QLineEdit>(*dlg, "txtGreetingName")->setText(QStringLiteral("Spoken"));
    QTest::mouseClick(control<QPushButton>(*dlg, "cmdOK"), Qt::LeftButton);
    ASSERT_TRUE(zolt::test::waitUntil([&] { return !dlg->isVisible(); }, 25s));
    EXPECT_TRUE(answers_.messages().isEmpty()) << lastMessage().toStdString();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);

    const QByteArray kept = read(QStringLiteral("Greets/Spoken.wav"));
    EXPECT_EQ(kept, take);
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("Greets/tmpTTSGreet.wav"))));
    const auto facts = readWave(file(QStringLiteral("Greets/Spoken.wav")));
    ASSERT_TRUE(facts.has_value());
    // Rate, channels and bits fix 16000 bytes per second, so the 32000-byte bound below means over
    // 2 s of speech.
    EXPECT_EQ(facts->rate, 8000);
    EXPECT_EQ(facts->channels, 1);
    EXPECT_EQ(facts->bits, 16);
    // Two sentences: well over a second of speech, louder than silence.
    EXPECT_GT(facts->data.size(), 2 * 8000 * 2);
    EXPECT_GT(rmsOf(facts->data), 300.0);
    EXPECT_EQ(list_.currentText(), QStringLiteral("Spoken"));
}

} // namespace
