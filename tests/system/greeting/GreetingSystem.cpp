/*
 * Helpers for the greeting and mail system tests. They set the service to answer at the first ring
 * with a short sweep greeting, start it on a fixed clock so every call lands in one day folder,
 * and write wave files and pending calls. They also read the day folder's records back. The wait
 * helpers poll files and the two channels, so a test starts the service with startCalls first and
 * waits with waitIdle before reading records.
 */
#include "GreetingSystem.h"

#include "common/ChannelMessage.h"
#include "common/TonePower.h"
#include "tests/support/Programs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zolt::test {

double tonePower(const QVector<qint16>& audio, double hz) {
    // Empty audio gives 0 instead of dividing by a zero length.
    if (audio.isEmpty())
        return 0;
    const double power = zolt::tonePower(audio.constData(), audio.size(), hz, 8000);
    // For a steady tone the Goertzel power grows with the square of the length, so dividing by the
    // length twice lets one threshold, such as 1e6, hold for stretches of any length.
    return power / double(audio.size()) / double(audio.size());
}

CallRecord writePendingCall(const TempInstall& home, const QString& type) {
    CallRecord call;
    call.Emergency = QStringLiteral("0");
    call.CallType = type;
    call.CallerName = QStringLiteral("Bob");
    call.CallerNumber = QStringLiteral("5550142");
    call.CallDate = QStringLiteral("12/13/2026");
    call.CallTime = QStringLiteral("9:01:00 AM");
    call.MsgLength = QStringLiteral("0:00:00");
    call.LineIndex = QStringLiteral("0");
    call.ReadMark = QStringLiteral("0");
    call.Response = QStringLiteral("Default");
    // A hidden name, "." plus the message name plus ".call", marks the call as pending in the day
    // folder, as a service that ended mid-call leaves it.
    home.write(kDayFolder + QLatin1Char('.') + MessageFileName(call) + QStringLiteral(".call"),
               call.encode());
    return call;
}

void GreetingSystemTest::quickAnswering() {
    greeting = sweep(2400);
    writeSound(QStringLiteral("Greets/Short.wav"), greeting);
    setAnswering(QStringLiteral("txtNumOfRing"), QStringLiteral("1"));
    setAnswering(QStringLiteral("CmbGreetsMessages"), QStringLiteral("Short"));
    setAnswering(QStringLiteral("chkMaxRec"), QStringLiteral("0"));
    setSetting(QStringLiteral("Answer\\TabDisconnectMode"), QStringLiteral("chkDropIfSilnce"),
               QStringLiteral("0"));
}

void GreetingSystemTest::startCalls(QProcessEnvironment env) {
    env.insert(QStringLiteral("ZOLT_FAKE_TIME"), kFakeNow);
    startReady(env);
}

void GreetingSystemTest::writeSound(const QString& relative, const QVector<qint16>& samples) {
    ASSERT_TRUE(writeWave(home.file(relative), samples)) << relative.toStdString();
}

QString GreetingSystemTest::toneFile(double seconds, double hz) {
    const QString name = QStringLiteral("tone-%1-%2.wav").arg(seconds).arg(hz);
    const QString path = home.file(name);
    // The name carries the length and pitch, so toneFile(4.0) gives tone-4-440.wav with 32000
    // samples at 8000 Hz and is written only once per test home.
    if (!QFile::exists(path))
        writeWave(path, sine(int(seconds * 8000), hz));
    return path;
}

std::vector<CallRecord> GreetingSystemTest::records() const {
    std::vector<CallRecord> out;
    const QByteArray bytes = home.read(kDayFolder + QStringLiteral("Data"));
    // Only whole records are decoded; a trailing partial record is ignored, and records that fail
    // to decode are skipped.
    for (qsizetype at = 0; at + CallRecord::kSize <= bytes.size(); at += CallRecord::kSize) {
        if (const auto r = CallRecord::decode(bytes.mid(at, CallRecord::kSize)))
            out.push_back(*r);
    }
    return out;
}

QStringList GreetingSystemTest::lastList() const {
    return splitLastLines(home.read(QStringLiteral("Data/Last")));
}

QString GreetingSystemTest::messagePath(const CallRecord& record) const {
    return home.file(kDayFolder + MessageFileName(record));
}

std::unique_ptr<LinesimRun> GreetingSystemTest::longMessage(const QString& number) {
    return linesim({"call", "--ring-ms", "300", "--from", number, "--name", "Ann Lee", "--say-at-answer",
                    "--say", toneFile(8.0), "--hangup-ms", "9000"});
}

bool GreetingSystemTest::waitMessageOverTwoSeconds() {
    // RecMessage on 207 comes before the recording's part file can exist, so the file check waits
    // only after it.
    if (!waitFor(kChannelCallProgress, msg({"RecMessage", "0"}), std::chrono::seconds(20)))
        return false;
    const QString dayFolder = home.file(kDayFolder);
    return waitUntil(
        [&] {
            const QStringList parts = QDir(dayFolder).entryList({".*.part"}, QDir::Files | QDir::Hidden);
            // 44 header bytes plus 32000 bytes are two seconds of 16-bit 8 kHz audio; the extra
            // 8000 bytes, half a second, keep the check clear of the boundary.
            return !parts.isEmpty() && QFileInfo(dayFolder + parts.first()).size() > 44 + 2 * 16000 + 8000;
        },
        std::chrono::seconds(15));
}

bool GreetingSystemTest::waitIdle(int calls, std::chrono::milliseconds limit) {
    // The end goes out on 210 first, then on 207; the two channels are read
    // apart, so both must have arrived before a test looks at either.
    return waitUntil(
        [&] {
            return withKeyword(kChannelEndOfCall, QStringLiteral("Tapi_Idle")).size() >= calls &&
                   withKeyword(kChannelCallProgress, QStringLiteral("Tapi_Idle")).size() >= calls;
        },
        limit);
}

} // namespace zolt::test
