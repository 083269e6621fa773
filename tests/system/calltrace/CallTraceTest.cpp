// Six calls through a real zoltsvc on the simulated line, and everything they
// leave behind: the messages on 207, 209 and 210 (each channel in its own
// order), the call records, the message files, "\Data\Last" and the lines
// the calls add to the calls and service journals. The whole is compared
// with expected.txt beside this file; a change in what the line engine does
// shows as a diff of the two.
//
// Two more calls, decided by the owner's requests on 208 while they ring, are
// compared with expected-requests.txt.
//
// To record the files again (only on code whose behaviour is the one to
// keep), run the tests with ZOLT_RECORD_TRACE=1:
//   ZOLT_RECORD_TRACE=1 build/tests/calltrace_tests --gtest_filter='CallTrace.*'
#include "CallTrace.h"

#include "common/CallRecord.h"
#include "common/ChannelMessage.h"
#include "common/TonePower.h"
#include "platform/wave/WaveFileInfo.h"
#include "tests/support/Programs.h"
#include "tests/system/line/LineSystem.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <map>

using namespace std::chrono_literals;

namespace zolt::test {
namespace {

using namespace calltrace;

const QString kDisconnect = QStringLiteral("Answer\\TabDisconnectMode");
const QString kPhoneAccess = QStringLiteral("RemoteAccess\\TabPhoneAccess");
const QString kPrompts = QStringLiteral("Access\\Phone\\Messages");

// Tenths of a second of audio in which a tone of hz stands out.
int tenthsOfTone(const QVector<qint16>& audio, double hz) {
    constexpr qsizetype kTenth = 800;
    int tenths = 0;
    for (qsizetype at = 0; at + kTenth <= audio.size(); at += kTenth) {
        const qint16* window = audio.constData() + at;
        const double power = tonePower(window, kTenth, hz, 8000);
        if (power > 1e12 && power > 100 * tonePower(window, kTenth, hz * 1.5, 8000))
            ++tenths;
    }
    return tenths;
}

class CallTrace : public LineSystemTest {
protected:
    // Starts the service on a fixed day, so every call lands in one folder.
    void startOn(const QString& fakeTime) {
        QProcessEnvironment env;
        env.insert(QStringLiteral("ZOLT_FAKE_TIME"), fakeTime);
        startReady(env);
    }

    void writeSound(const QString& relative, const QVector<qint16>& samples) {
        ASSERT_TRUE(writeWave(home.file(relative), samples)) << relative.toStdString();
    }

    // Waits for the end of the call on 210 and 207, then for the answer to a
    // "HELLO" sent after it: the service has done all the call made it do.
    void settle() {
        ASSERT_TRUE(waitUntil(
            [&] {
                return !withKeyword(kChannelEndOfCall, QStringLiteral("Tapi_Idle")).isEmpty() &&
                       !withKeyword(kChannelCallProgress, QStringLiteral("Tapi_Idle")).isEmpty();
            },
            30s))
            << texts(kChannelCallProgress).join(QLatin1Char('|')).toStdString();
        const qsizetype before = texts(kChannelCallProgress).size();
        command({QStringLiteral("HELLO")});
        ASSERT_TRUE(waitUntil([&] {
            const QStringList progress = texts(kChannelCallProgress);
            for (qsizetype i = before; i < progress.size(); ++i) {
                if (progress[i].startsWith(QStringLiteral("LineStatus"))) {
                    helloAt_ = i;
                    return true;
                }
            }
            return false;
        }));
    }

    // The trace's section of one call: what happened since the last section,
    // beginning with what the far end of the line printed.
    void section(const QString& title, const LinesimRun& far) {
        trace_ << QStringLiteral("== ") + title;
        // The modem's lines are printed as the line acknowledges each ring,
        // which a busy service can delay past the next ring: they are kept
        // apart, in their own order.
        QStringList modem;
        trace_ << QStringLiteral("-- far end");
        for (const QString& line : far.lines()) {
            if (line.startsWith(QStringLiteral("MODEM ")))
                modem << farEndLine(line);
            else
                trace_ << farEndLine(line);
        }
        if (!modem.isEmpty())
            trace_ << QStringLiteral("-- far end's modem") << modem;
        if (!notes_.isEmpty())
            trace_ << QStringLiteral("-- heard") << notes_;
        notes_.clear();
        for (const long channel : {kChannelCallProgress, kChannelCallerId, kChannelEndOfCall}) {
            trace_ << QStringLiteral("-- channel %1").arg(channel);
            QStringList got = texts(channel);
            if (channel == kChannelCallProgress)
                got = got.mid(0, helloAt_); // the answer to settle()'s greeting
            for (const QString& text : got)
                trace_ << showMessage(text);
        }

        trace_ << QStringLiteral("-- records");
        const std::vector<CallRecord> records = loggedRecords();
        for (qsizetype i = 0; i < qsizetype(records.size()); ++i) {
            const QString shown = showRecord(records[size_t(i)]);
            if (i >= records_.size())
                trace_ << QStringLiteral("new %1: ").arg(i + 1) + shown;
            else if (records_[i] != shown)
                trace_ << QStringLiteral("changed %1: ").arg(i + 1) + shown;
        }
        if (qsizetype(records.size()) < records_.size())
            trace_ << QStringLiteral("%1 records fewer").arg(records_.size() - qsizetype(records.size()));
        records_.clear();
        for (const CallRecord& r : records)
            records_ << showRecord(r);

        trace_ << QStringLiteral("-- message files");
        std::map<QString, QString> files = messageFiles();
        for (const auto& [name, shown] : files) {
            const auto was = files_.find(name);
            if (was == files_.end())
                trace_ << QStringLiteral("new ") + shown;
            else if (was->second != shown)
                trace_ << QStringLiteral("changed ") + shown;
        }
        for (const auto& [name, shown] : files_) {
            if (!files.count(name))
                trace_ << QStringLiteral("gone ") + name;
        }
        files_ = std::move(files);

        trace_ << QStringLiteral("-- Data/Last");
        for (const QString& line : splitLastLines(home.read(QStringLiteral("Data/Last"))))
            trace_ << line;

        const QByteArray calls = callsJournal();
        const QByteArray sys = sysJournal();
        trace_ << QStringLiteral("-- calls journal");
        addLines(calls.mid(callsSeen_));
        trace_ << QStringLiteral("-- service journal");
        addLines(sys.mid(sysSeen_));
        callsSeen_ = calls.size();
        sysSeen_ = sys.size();
        forget();
        helloAt_ = -1;
    }

    // A line for the next section, of what the far end heard.
    void note(const QString& line) { notes_ << line; }

    // Where the next section starts: after the service's start.
    void skipStart() {
        callsSeen_ = callsJournal().size();
        sysSeen_ = sysJournal().size();
        forget();
        helloAt_ = -1;
    }

    // Every file beside the records below \Data\Log\, with what its header says.
    std::map<QString, QString> messageFiles() const {
        std::map<QString, QString> out;
        const QString root = home.file(QStringLiteral("Data/Log"));
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString name = QDir(root).relativeFilePath(path);
            const QString file = QFileInfo(path).fileName();
            if (file == QStringLiteral("Data") || file == QStringLiteral(".Data.lock") ||
                file == QStringLiteral(".keep"))
                continue;
            wave::WaveFileInfo info;
            const int code = wave::readWaveFileInfo(path, info);
            const QString shown =
                code != 0 ? QStringLiteral("%1: not a wave file (%2)").arg(name).arg(code)
                          : QStringLiteral("%1: format %2, %3 Hz, %4 channel(s), %5 bits, length %6")
                                .arg(name)
                                .arg(info.FormatTag)
                                .arg(info.SamplesPerSec)
                                .arg(info.Channels)
                                .arg(info.BitsPerSample)
                                .arg(wave::SecondsToText(info.Length));
            out[normalise(name, home.path())] = normalise(shown, home.path());
        }
        return out;
    }

    // The far end's line without what its clock or the machine's pace gives
    // it: the modem's date and time, the number of samples captured.
    static QString farEndLine(const QString& line) {
        static const QRegularExpression clock(QStringLiteral("^(MODEM (DATE|TIME) ?= ?)\\d{4}$"));
        static const QRegularExpression captured(QStringLiteral("^CAPTURED \\d+$"));
        QString out = line;
        out.replace(clock, QStringLiteral("\\1<clock>"));
        out.replace(captured, QStringLiteral("CAPTURED <samples>"));
        return out;
    }

    void addLines(const QByteArray& bytes) {
        for (const QString& line :
             QString::fromLatin1(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            trace_ << line;
    }

    // The trace as expected.txt holds it.
    QStringList finished() const {
        QStringList out;
        for (const QString& line : trace_)
            out << markLengths(normalise(line, home.path()));
        return out;
    }

    // Compares the trace with the file of that name beside this test.
    void compareWithExpected(const QString& name) {
        const QStringList actual = finished();
        const QString path = QStringLiteral(ZOLT_CALLTRACE_DIR "/") + name;
        if (qEnvironmentVariable("ZOLT_RECORD_TRACE") == QStringLiteral("1")) {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
            out.write((actual.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
            std::printf("Recorded %s\n", qPrintable(path));
            return;
        }
        QFile in(path);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly))
            << path.toStdString() << " (ZOLT_RECORD_TRACE=1 records it)";
        const QStringList expected =
            QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QString diff = difference(expected, actual);
        if (!diff.isEmpty()) {
            const QString keep = QDir::temp().filePath(QStringLiteral("calltrace-actual-") + name);
            QFile out(keep);
            if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                out.write((actual.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
            ADD_FAILURE() << "The calls left another trace than " << path.toStdString() << " (whole trace in "
                          << keep.toStdString() << "):\n"
                          << diff.toStdString();
        }
    }

private:
    QStringList trace_;
    QStringList notes_;
    QStringList records_;
    std::map<QString, QString> files_;
    qsizetype callsSeen_ = 0;
    qsizetype sysSeen_ = 0;
    qsizetype helloAt_ = -1;
};

TEST_F(CallTrace, SixCallsLeaveTheTraceTheyAlwaysLeft) {
    // Answered at the second ring with a short greeting, nothing ends the
    // message but the caller; the mailbox opens with 1234#.
    setAnswering(QStringLiteral("txtNumOfRing"), QStringLiteral("2"));
    writeSound(QStringLiteral("Greets/Short.wav"), sweep(2400));
    writeSound(QStringLiteral("Greets/Three.wav"), sweep(3 * 8000));
    writeSound(QStringLiteral("Greets/Dan.wav"), sine(4800, 600));
    setAnswering(QStringLiteral("CmbGreetsMessages"), QStringLiteral("Short"));
    setAnswering(QStringLiteral("chkMaxRec"), QStringLiteral("0"));
    setSetting(kDisconnect, QStringLiteral("chkDropIfSilnce"), QStringLiteral("0"));
    setSetting(kPhoneAccess, QStringLiteral("chkAllowRemoteAccess"), QStringLiteral("1"));
    setSetting(kPhoneAccess, QStringLiteral("txtDigitsToEnter"), QStringLiteral("1234"));
    setSetting(kPhoneAccess, QStringLiteral("cmbConfirmDigit"), QStringLiteral("#"));
    setSetting(kPrompts, QStringLiteral("txtRCTTSWllcome"), QStringLiteral("Welcome to the mailbox."));
    setSetting(kPrompts, QStringLiteral("txtRCTTSBefore"), QStringLiteral("Entry from <CALLER_NAME>."));
    setSetting(kPrompts, QStringLiteral("txtRCTTSAfter"), QStringLiteral("Press <NEXT> for more."));
    // Dan has his own greeting and ring count and is an emergency; Alice
    // is answered as the defaults say.
    ContactRecord dan = lineContact(QStringLiteral("Dan"), QStringLiteral("5550003"), QStringLiteral("4"));
    dan.RunAnsweringMachine = QStringLiteral("1");
    dan.NumOfRings = QStringLiteral("3");
    dan.Greeting = QStringLiteral("Dan");
    dan.RecordMessage = QStringLiteral("1");
    dan.Emergency = QStringLiteral("1");
    writeContacts(
        {dan, lineContact(QStringLiteral("Alice"), QStringLiteral("5551234"), QStringLiteral("1"))});
    const QString words = home.file(QStringLiteral("words.wav"));
    ASSERT_TRUE(writeWave(words, sine(2 * 8000, 440)));
    const QVector<qint16> quiet(8000, 0);
    const QString pausing = home.file(QStringLiteral("pausing.wav"));
    ASSERT_TRUE(writeWave(pausing, sine(8000, 440) + quiet + quiet.mid(0, 4000) + sine(8000, 440)));

    startOn(QStringLiteral("2026-12-13T10:15:30"));
    skipStart();

    {
        // The caller speaks after the beep and hangs up.
        auto caller = linesim({"call", "--from", "5550101", "--name", "Ann Lee", "--rings", "5", "--ring-ms",
                               "500", "--say", words, "--hangup-ms", "4700"});
        ASSERT_EQ(caller->waitExit(30s), 0) << caller->errors().toStdString();
        settle();
        section(QStringLiteral("1 a plain call leaves a message"), *caller);
    }
    {
        // The code during a three-second greeting; the welcome, Ann's entry
        // and its message, the after-prompt three times, and the mailbox
        // ends the call. The owner listens to the end: a hang-up at a set
        // time would race the speech engine's pace on a busy machine.
        setAnswering(QStringLiteral("CmbGreetsMessages"), QStringLiteral("Three"));
        auto owner =
            linesim({"call", "--rings", "5", "--ring-ms", "500", "--digits", "1234#", "--digit-ms", "800",
                     "--hangup-ms", "50000", "--capture", home.file(QStringLiteral("mailbox.wav"))});
        ASSERT_EQ(owner->waitExit(60s), 0) << owner->errors().toStdString();
        settle();
        const int heard = tenthsOfTone(readWave(home.file(QStringLiteral("mailbox.wav"))).samples, 440);
        note(QStringLiteral("the owner heard Ann's message (440 Hz): ") +
             (heard >= 15 ? QStringLiteral("yes") : QStringLiteral("no")));
        section(QStringLiteral("2 the owner opens the mailbox with the access code"), *owner);
        setAnswering(QStringLiteral("CmbGreetsMessages"), QStringLiteral("Short"));
    }
    {
        auto caller = linesim({"call", "--from", "5550003", "--name", "Dan Brown", "--rings", "6",
                               "--ring-ms", "500", "--say", words, "--hangup-ms", "5000"});
        ASSERT_EQ(caller->waitExit(30s), 0) << caller->errors().toStdString();
        settle();
        section(QStringLiteral("3 a contact with his own options and marked as an emergency"), *caller);
    }
    {
        // Two seconds of silence drop the call; the pause in the words is cut short.
        setSetting(kDisconnect, QStringLiteral("chkDropIfSilnce"), QStringLiteral("1"));
        setSetting(kDisconnect, QStringLiteral("txtSilenceSec"), QStringLiteral("2"));
        setSetting(kDisconnect, QStringLiteral("cSliderSilence"), QStringLiteral("20"));
        setSetting(kDisconnect, QStringLiteral("chkCutTheSilense"), QStringLiteral("1"));
        auto caller = linesim({"call", "--from", "5550104", "--name", "Sam Quiet", "--rings", "5",
                               "--ring-ms", "500", "--say", pausing, "--hangup-ms", "20000"});
        ASSERT_EQ(caller->waitExit(30s), 0) << caller->errors().toStdString();
        settle();
        section(QStringLiteral("4 silence cut out of the message and ending the call"), *caller);
        setSetting(kDisconnect, QStringLiteral("chkDropIfSilnce"), QStringLiteral("0"));
        setSetting(kDisconnect, QStringLiteral("chkCutTheSilense"), QStringLiteral("0"));
    }
    {
        auto callee = linesim({"answer", "--after-rings", "1", "--ring-ms", "500", "--say", words,
                               "--hangup-ms", "3500", "--wait-ms", "10000"});
        ASSERT_TRUE(callee->waitFor(QStringLiteral("WAITING")));
        command({QStringLiteral("CallOutRec"), QStringLiteral("5550100")});
        ASSERT_EQ(callee->waitExit(30s), 0) << callee->errors().toStdString();
        settle();
        section(QStringLiteral("5 an outgoing call, recorded"), *callee);
    }

    // The caller's details from the line's modem.
    stopService();
    setSetting(QStringLiteral("Properties\\TabDevices\\CallerID"), QStringLiteral("Tapi"),
               QStringLiteral("0"));
    startOn(QStringLiteral("2026-12-13T11:15:30"));
    // The modem's port hears the AT commands at every open; the second
    // command is journalled once the first was answered.
    const auto modemReady = [&] { return sysJournal().count("ProcessEvent->AT COMMAND:AT+VCID=1:OK(0)"); };
    ASSERT_TRUE(waitUntil([&] { return modemReady() == 1; }, 20s)) << sysJournal().constData();
    skipStart();
    {
        auto caller = linesim({"call", "--from", "5551234", "--name", "Alice Smith", "--rings", "8",
                               "--ring-ms", "400", "--say", words, "--hangup-ms", "4700"});
        ASSERT_EQ(caller->waitExit(30s), 0) << caller->errors().toStdString();
        // The modem goes back to its port after the call.
        ASSERT_TRUE(waitUntil([&] { return modemReady() == 2; }, 20s)) << sysJournal().constData();
        settle();
        section(QStringLiteral("6 the caller's details from the modem"), *caller);
    }

    compareWithExpected(QStringLiteral("expected.txt"));
}

TEST_F(CallTrace, LineRequestsLeaveTheTraceTheyAlwaysLeft) {
    // The owner decides each call from the desktop while it rings.
    setAnswering(QStringLiteral("txtNumOfRing"), QStringLiteral("4"));
    setAnswering(QStringLiteral("chkRunAnsIfNotAnswered"), QStringLiteral("1"));
    const QString words = home.file(QStringLiteral("words.wav"));
    ASSERT_TRUE(writeWave(words, sine(2 * 8000, 440)));
    startOn(QStringLiteral("2026-12-13T10:15:30"));
    skipStart();
    const QString firstRing = msg({"Tapi_Ring", "0", "1", "False"});
    {
        // Dropped at the first ring: answered at once and dropped once connected.
        auto caller = linesim({"call", "--from", "5550201", "--name", "Bo Drop", "--rings", "6", "--ring-ms",
                               "1000", "--hangup-ms", "20000"});
        ASSERT_TRUE(waitFor(kChannelCallProgress, firstRing));
        command({QStringLiteral("DropTheCall")});
        ASSERT_EQ(caller->waitExit(30s), 0) << caller->errors().toStdString();
        settle();
        section(QStringLiteral("7 the owner drops a ringing call"), *caller);
    }
    {
        // Asked to record at the first ring; the rings stop as if the owner
        // took the call on the handset, and the machine records it seven
        // seconds after the last ring.
        setAnswering(QStringLiteral("chkRunAnsIfNotAnswered"), QStringLiteral("0"));
        auto caller =
            linesim({"call", "--from", "5550202", "--name", "Cy Record", "--rings", "2", "--ring-ms", "9500",
                     "--say-at-answer", "--say", words, "--hangup-ms", "3500"});
        ASSERT_TRUE(waitFor(kChannelCallProgress, firstRing));
        command({QStringLiteral("RecCall"), QStringLiteral("True")});
        ASSERT_EQ(caller->waitExit(40s), 0) << caller->errors().toStdString();
        settle();
        section(QStringLiteral("8 the owner asks to record a call taken on the handset"), *caller);
    }
    compareWithExpected(QStringLiteral("expected-requests.txt"));
}

} // namespace
} // namespace zolt::test
