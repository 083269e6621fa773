/*
 * System tests that drive the running service with keyword commands while a line simulator plays
 * the far end of each call. Each test calls startReady(), usually starts a linesim process and
 * waits for its readiness line, then sends commands with command(). Results are checked in four
 * places: the simulator's own output lines, messages collected on the call-progress and
 * end-of-call channels, the system journal, and the call records written under Data/Log. Loops
 * that repeat a scenario count journal lines before each round, so every check applies to that
 * round alone.
 */
#include "LineSystem.h"

#include "common/ChannelMessage.h"
#include "tests/support/Programs.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

using namespace std::chrono_literals;

namespace zolt::test {
namespace {

// Exit code of "linesim answer" when no outgoing call came.
constexpr int kNoCallCame = 5;

// Adds one helper for the answering-machine setup that the message-recording tests share.
class Commands : public LineSystemTest {
protected:
    // A short greeting, a message of any length, no drop on silence; answers
    // the file of the caller's words, samples long.
    QString answerWithShortGreeting(int samples) {
        setAnswering(QStringLiteral("CmbGreetsMessages"), QStringLiteral("Short"));
        setAnswering(QStringLiteral("chkMaxRec"), QStringLiteral("0"));
        setSetting(QStringLiteral("Answer\\TabDisconnectMode"), QStringLiteral("chkDropIfSilnce"),
                   QStringLiteral("0"));
        // The caller's words go in the installation folder, not under Greets, and are handed to
        // linesim with --say.
        const QString words = home.file(QStringLiteral("words.wav"));
        // Both files are written before the path is returned; on any write failure the empty
        // string comes back and callers stop with ASSERT_FALSE(isEmpty()).
        if (!writeWave(home.file(QStringLiteral("Greets/Short.wav")), sine(2400, 700)) ||
            !writeWave(words, sine(samples, 1100)))
            return {};
        return words;
    }
};

TEST_F(Commands, AnswerMachineAnswersARingingCallAtOnce) {
    // With automatic answering off, only the AnswerMachine command below can answer the call.
    setAnswering(QStringLiteral("chkRunAnsIfNotAnswered"), QStringLiteral("0"));
    startReady();
    command({QStringLiteral("AnswerMachine")}); // no call: the answer fails and is journalled
    // The first AnswerMachine comes before any call exists, so the journal records a failed
    // LineAnswer instead of an answer.
    ASSERT_TRUE(waitForJournal(" : ->Tapi.LineAnswer(0)->There is no call on the line(0)"));

    // Eight rings 600 ms apart leave room for the command to be handled long before the rings run
    // out.
    auto caller = linesim({"call", "--rings", "8", "--ring-ms", "600", "--hangup-ms", "300"});
    // The third field is the ring count and the fourth the RecCall flag, as the ring() helper in
    // the incoming-call tests builds it.
    ASSERT_TRUE(waitFor(kChannelCallProgress, msg({"Tapi_Ring", "0", "1", "False"})));
    command({QStringLiteral("AnswerMachine")});
    ASSERT_TRUE(caller->waitFor(QStringLiteral("ANSWERED")));
    // No third ring means the command answered at once and did not wait for a configured ring
    // count.
    EXPECT_FALSE(caller->has(QStringLiteral("RING 3")));
    EXPECT_EQ(caller->waitExit(), 0);
    EXPECT_TRUE(sysJournal().contains(" : ->Tapi.LineAnswer(0)->Success(0)"));
    EXPECT_TRUE(waitFor(kChannelCallProgress, msg({"Tapi_Connected", "0"})));
}

TEST_F(Commands, StopProcAndDropCallEndAConnectedCall) {
    startReady();
    // Both keywords take the same steps. SCOPED_TRACE names the keyword in each failure.
    for (const char* keyword : {"StopProc", "DropCall"}) {
        SCOPED_TRACE(keyword);
        const auto drops = sysJournal().count(" : Tapi.LineDrop(0)->Success(0)");
        // Automatic answering is left at its default, so the service itself answers this five-ring
        // call.
        auto caller = linesim({"call", "--rings", "5", "--ring-ms", "400"});
        ASSERT_TRUE(caller->waitFor(QStringLiteral("ANSWERED")));
        ASSERT_TRUE(waitFor(kChannelCallProgress, msg({"Tapi_Connected", "0"})));
        forget();
        // A second field is sent to show that these keywords ignore any argument.
        command({QString::fromLatin1(keyword), QStringLiteral("ignored field")});
        ASSERT_EQ(caller->waitExit(), 0);
        EXPECT_TRUE(caller->has(QStringLiteral("DROPPED")));
        // Exactly one new LineDrop per keyword: the command must not drop twice or leave the call
        // for the caller to end.
        EXPECT_EQ(sysJournal().count(" : Tapi.LineDrop(0)->Success(0)"), drops + 1);
    }
}

TEST_F(Commands, CallOutDialsTheNumber) {
    startReady();
    // CallOutRec is expected to dial just as CallOut does.
    for (const char* keyword : {"CallOut", "CallOutRec"}) {
        SCOPED_TRACE(keyword);
        forget();
        const auto ended = sysJournal().count("Tapi_Disconnected(0)->Success(0)");
        auto callee = linesim(
            {"answer", "--after-rings", "1", "--ring-ms", "300", "--hangup-ms", "500", "--wait-ms", "10000"});
        // WAITING shows the simulator is listening before the command dials.
        ASSERT_TRUE(callee->waitFor(QStringLiteral("WAITING")));
        command({QString::fromLatin1(keyword), QStringLiteral("+1 (555) 123-4567")});
        ASSERT_EQ(callee->waitExit(), 0) << callee->errors().toStdString();
        EXPECT_TRUE(callee->has(QStringLiteral("DIAL +1 (555) 123-4567")));
        EXPECT_TRUE(callee->has(QStringLiteral("ANSWERED")));
        EXPECT_TRUE(waitFor(kChannelCallProgress, msg({"Tapi_Connected", "0"})));
        // Expects the first text collected on the call-progress channel this round to be the
        // dialing message.
        EXPECT_EQ(texts(kChannelCallProgress).value(0), msg({"Tapi_Dialing", "0"}));
        // The far end hung up: the call ends and the line is free for the next one.
        ASSERT_TRUE(
            waitUntil([&] { return sysJournal().count("Tapi_Disconnected(0)->Success(0)") > ended; }));
        // A short pause after the disconnect before the next keyword dials again.
        spin(300ms);
    }
}

TEST_F(Commands, ADropAskedForWhileNothingRingsLeavesTheNextOutgoingCallConnected) {
    startReady();
    // With no call on the line, this DropTheCall must not carry over to the outgoing call that
    // follows.
    command({QStringLiteral("DropTheCall")}); // no call: nothing to answer or drop
    auto callee = linesim(
        {"answer", "--after-rings", "1", "--ring-ms", "300", "--hangup-ms", "2500", "--wait-ms", "10000"});
    ASSERT_TRUE(callee->waitFor(QStringLiteral("WAITING")));
    command({QStringLiteral("CallOut"), QStringLiteral("5551234")});
    ASSERT_EQ(callee->waitExit(), 0) << callee->errors().toStdString();
    EXPECT_TRUE(callee->has(QStringLiteral("ANSWERED")));
    // The far end ended the call, not the service.
    EXPECT_TRUE(callee->has(QStringLiteral("HANGUP")));
    // DROPPED would mean the service hung up, so the earlier DropTheCall was carried over to this
    // call.
    EXPECT_FALSE(callee->has(QStringLiteral("DROPPED")));
    // The outgoing call ends with 1 in the third Tapi_Idle field. The incoming calls below end
    // with 0 when unanswered and 2 with a message, the same values their records show in CallType.
    EXPECT_TRUE(waitFor(kChannelEndOfCall, msg({"Tapi_Idle", "0", "1"})));
}

TEST_F(Commands, CallOutWithoutANumberIsIgnored) {
    startReady();
    // With no dial arriving within 1500 ms, the simulator exits with kNoCallCame.
    auto callee = linesim({"answer", "--wait-ms", "1500"});
    ASSERT_TRUE(callee->waitFor(QStringLiteral("WAITING")));
    // Both keywords are sent with no number field, and neither may start a call.
    command({QStringLiteral("CallOut")});
    command({QStringLiteral("CallOutRec")});
    EXPECT_EQ(callee->waitExit(), kNoCallCame);
    EXPECT_TRUE(texts(kChannelCallProgress).isEmpty());
    // The journal must hold no Dial attempt at all, not even a failed one.
    EXPECT_FALSE(sysJournal().contains("Tapi.Dial("));
}

TEST_F(Commands, DropCallEndsAnOutgoingCallAndAFailedDialIsJournalled) {
    startReady();
    // --no-answer keeps the callee ringing, so only the service can end this call.
    auto callee = linesim({"answer", "--no-answer", "--ring-ms", "300", "--wait-ms", "10000"});
    ASSERT_TRUE(callee->waitFor(QStringLiteral("WAITING")));
    command({QStringLiteral("CallOut"), QStringLiteral("5551234")});
    // Waiting for the second ring shows the outgoing call is in progress before it is dropped.
    ASSERT_TRUE(callee->waitFor(QStringLiteral("RING 2")));
    command({QStringLiteral("DropCall")});
    ASSERT_EQ(callee->waitExit(), 0);
    EXPECT_TRUE(callee->has(QStringLiteral("DROPPED")));
    // The call is dropped while still ringing, so it must never show as answered.
    EXPECT_FALSE(callee->has(QStringLiteral("ANSWERED")));

    // OFF closes the line. Its LineStatus message carries 1 in the third field, and ON (see the
    // OFF test) brings back 0.
    command({QStringLiteral("OFF")});
    ASSERT_TRUE(waitFor(kChannelCallProgress, msg({"LineStatus", "0", "1", "False"})));
    command({QStringLiteral("CallOut"), QStringLiteral("5551234")});
    // A dial on the closed line is refused and journalled with the -4 result.
    EXPECT_TRUE(waitForJournal(" : Tapi.Dial(0)->The line is not open(-4)"));
}

TEST_F(Commands, ADialWhileACallRingsLeavesThatCallAlone) {
    // Automatic answering off keeps the incoming call ringing through all four rings, so the dial
    // meets a call that is still ringing.
    setAnswering(QStringLiteral("chkRunAnsIfNotAnswered"), QStringLiteral("0"));
    startReady();
    auto caller =
        linesim({"call", "--from", "5550123", "--name", "Ann Lee", "--rings", "4", "--ring-ms", "400"});
    ASSERT_TRUE(waitFor(kChannelCallProgress, msg({"Tapi_Ring", "0", "1", "False"})));
    command({QStringLiteral("CallOut"), QStringLiteral("5551234")});
    // Any Dial result is accepted. Only the effect on the ringing call is checked below.
    ASSERT_TRUE(waitForJournal(" : Tapi.Dial(0)->"));
    ASSERT_EQ(caller->waitExit(), 0) << caller->errors().toStdString();
    ASSERT_TRUE(waitFor(kChannelEndOfCall, msg({"Tapi_Idle", "0", "0"})));
    // One call, the caller's, with its own details.
    EXPECT_EQ(withKeyword(kChannelEndOfCall, QStringLiteral("Tapi_Idle")).size(), 1);
    const auto records = loggedRecords();
    // One stored record: the incoming one, not a second one for the dial.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].CallType.text(), QStringLiteral("0"));
    EXPECT_EQ(records[0].CallerName.text(), QStringLiteral("Ann Lee"));
    EXPECT_EQ(records[0].CallerNumber.text(), QStringLiteral("5550123"));
    // For a caller not in the contacts, Response is "Default"; the next test shows a contact's
    // name in its place.
    EXPECT_EQ(records[0].Response.text(), QStringLiteral("Default"));
}

// A refused dial changes nothing of the call that rings: its stored record is
// the record of the same call without the dial, field by field.
TEST_F(Commands, ADialRefusedWhileAContactRingsKeepsEveryDetailOfTheCall) {
    // Automatic answering off makes both calls below ring out unanswered, so their records differ
    // only where the dial could change them.
    setAnswering(QStringLiteral("chkRunAnsIfNotAnswered"), QStringLiteral("0"));
    ContactRecord ann =
        lineContact(QStringLiteral("Ann Lee"), QStringLiteral("5550123"), QStringLiteral("1"));
    ann.Emergency = QStringLiteral("1");
    writeContacts({ann});
    startReady();
    // Runs one unanswered call from the contact. When dialAtSecondRing is true, it dials at the
    // second ring and waits until the journal shows a new Dial result.
    const auto ring = [&](bool dialAtSecondRing) {
        forget();
        auto caller =
            linesim({"call", "--from", "5550123", "--name", "Ann Lee", "--rings", "4", "--ring-ms", "400"});
        if (dialAtSecondRing) {
            EXPECT_TRUE(waitFor(kChannelCallProgress, msg({"Tapi_Ring", "0", "2", "False"})));
            const auto refused = sysJournal().count(" : Tapi.Dial(0)->");
            command({QStringLiteral("CallOut"), QStringLiteral("5551234")});
            EXPECT_TRUE(waitUntil([&] { return sysJournal().count(" : Tapi.Dial(0)->") > refused; }));
        }
        EXPECT_EQ(caller->waitExit(), 0) << caller->errors().toStdString();
        EXPECT_TRUE(waitFor(kChannelEndOfCall, msg({"Tapi_Idle", "0", "0"})));
        EXPECT_TRUE(waitFor(kChannelCallProgress, msg({"Tapi_Idle", "0", "0"})));
    };
    // The plain call runs first, so records[0] is plain and records[1] is the call with the dial.
    ring(false);
    ring(true);
    const auto records = loggedRecords();
    ASSERT_EQ(records.size(), 2u);
    const CallRecord& plain = records[0];
    const CallRecord& dialled = records[1];
    EXPECT_EQ(dialled.Emergency.text(), QStringLiteral("1"));

    // The two calls rang at different times; everything else is the same.
    struct Field {
        const char* name;
        QString (*of)(const CallRecord&);
    };
    const Field fields[] = {
        {"Emergency", [](const CallRecord& r) { return r.Emergency.text(); }},
        {"Flag", [](const CallRecord& r) { return r.Flag.text(); }},
        {"CallType", [](const CallRecord& r) { return r.CallType.text(); }},
        {"CallerName", [](const CallRecord& r) { return r.CallerName.text(); }},
        {"CallerNumber", [](const CallRecord& r) { return r.CallerNumber.text(); }},
        {"CallDate", [](const CallRecord& r) { return r.CallDate.text(); }},
        {"MsgLength", [](const CallRecord& r) { return r.MsgLength.text(); }},
        {"LineIndex", [](const CallRecord& r) { return r.LineIndex.text(); }},
        {"ReadMark", [](const CallRecord& r) { return r.ReadMark.text(); }},
        {"Response", [](const CallRecord& r) { return r.Response.text(); }},
        {"Notes", [](const CallRecord& r) { return r.Notes.text(); }},
    };
    // Field by field; the name is streamed with any mismatch, so the failing field is named.
    for (const Field& f : fields)
        EXPECT_EQ(f.of(dialled), f.of(plain)) << f.name;
    // For a caller found in the contacts, Response holds the contact's name, here "Ann Lee".
    EXPECT_EQ(plain.Response.text(), QStringLiteral("Ann Lee"));
    EXPECT_EQ(plain.Emergency.text(), QStringLiteral("1"));
}

// A dial refused after midnight while a call that rang before it still
// rings: the call stays in the day it rang; answered then, it leaves its
// message beside its record in that day's folder.
TEST_F(Commands, ADialRefusedAfterMidnightLeavesTheRingingCallInTheDayItRang) {
    setAnswering(QStringLiteral("chkRunAnsIfNotAnswered"), QStringLiteral("0"));
    // 16000 samples of the caller's words make the message to record once the call is answered.
    const QString words = answerWithShortGreeting(16000);
    ASSERT_FALSE(words.isEmpty());
    QProcessEnvironment env;
    // The service starts with its clock 8 s before midnight.
    env.insert(QStringLiteral("ZOLT_FAKE_TIME"), QStringLiteral("2026-12-14T23:59:52"));
    startReady(env);
    auto caller = linesim({"call", "--from", "5550123", "--name", "Ann Lee", "--rings", "60", "--ring-ms",
                           "500", "--say", words, "--hangup-ms", "5000"});
    const QString nextDay = home.file(QStringLiteral("Data/Log/2026/12/15"));
    // One dial a ring, until one is made (and refused) on the next day: a
    // dial makes its day's folder.
    bool pastMidnight = false;
    // Each pass waits for ring number `ring`, dials once, and waits for the refusal in the journal
    // before checking for the next day's folder.
    for (int ring = 1; ring <= 50 && !pastMidnight; ++ring) {
        ASSERT_TRUE(waitFor(kChannelCallProgress, msg({"Tapi_Ring", "0", QString::number(ring), "False"})));
        const auto refused = sysJournal().count(" : Tapi.Dial(0)->");
        command({QStringLiteral("CallOut"), QStringLiteral("5551234")});
        ASSERT_TRUE(waitUntil([&] { return sysJournal().count(" : Tapi.Dial(0)->") > refused; }));
        pastMidnight = QDir(nextDay).exists();
    }
    // Without a dial made after midnight, the checks below would prove nothing about the day
    // boundary.
    ASSERT_TRUE(pastMidnight);
    command({QStringLiteral("AnswerMachine")});
    ASSERT_TRUE(caller->waitFor(QStringLiteral("ANSWERED")));
    EXPECT_EQ(caller->waitExit(), 0) << caller->errors().toStdString();
    // The third field 2 marks a call that left a message. The 20 s allows for the greeting and the
    // recording.
    ASSERT_TRUE(waitFor(kChannelEndOfCall, msg({"Tapi_Idle", "0", "2"}), 20s))
        << texts(kChannelEndOfCall).join(QLatin1Char('|')).toStdString();

    const QString ringDay = QStringLiteral("Data/Log/2026/12/14/");
    const QByteArray bytes = home.read(ringDay + QStringLiteral("Data"));
    // The day's Data file must hold exactly one record of CallRecord::kSize bytes.
    ASSERT_EQ(bytes.size(), CallRecord::kSize);
    const auto record = CallRecord::decode(bytes);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->CallerNumber.text(), QStringLiteral("5550123"));
    // CallDate is month/day/year, and it is the day the call rang, not the day it was answered.
    EXPECT_EQ(record->CallDate.text(), QStringLiteral("12/14/2026"));
    EXPECT_TRUE(QFile::exists(home.file(ringDay + MessageFileName(*record))))
        << "the message is not beside its record";
    EXPECT_TRUE(QDir(nextDay).entryList(QDir::Files).isEmpty())
        << QDir(nextDay).entryList(QDir::Files).join(QLatin1Char(' ')).toStdString();
}

// The length in samples of a complete wave file, -1 while it is being written.
qint64 samplesIn(const QByteArray& bytes) {
    // A finished file has a 44-byte header whose size field at offset 4 equals the file size minus
    // 8. The sample count assumes 2 bytes per sample: a 48044-byte file with 48036 at offset 4
    // gives 24000.
    if (bytes.size() <= 44 || qFromLittleEndian<quint32>(bytes.constData() + 4) != quint32(bytes.size() - 8))
        return -1;
    return (bytes.size() - 44) / 2;
}

// Switched off while a caller speaks a message, the line ends the call as a
// hang-up does: the message is entered and kept, and "ON" opens the line
// for a next call that is answered as usual.
TEST_F(Commands, OffDuringAMessageEntersTheCallAndOnAnswersTheNextOne) {
    // 24000 samples of words make the message that is being recorded when OFF arrives.
    const QString words = answerWithShortGreeting(24000);
    ASSERT_FALSE(words.isEmpty());
    QProcessEnvironment env;
    env.insert(QStringLiteral("ZOLT_FAKE_TIME"), QStringLiteral("2026-12-14T10:00:00"));
    startReady(env);
    auto caller = linesim({"call", "--from", "5550123", "--name", "Ann Lee", "--rings", "10", "--ring-ms",
                           "400", "--say", words, "--hangup-ms", "60000"});
    ASSERT_TRUE(caller->waitFor(QStringLiteral("ANSWERED"), 20s));
    ASSERT_TRUE(waitForJournal("Wave.StartRecord(", 20s));
    // SAID comes once the simulator has played all the words, so the whole message is being
    // recorded when OFF arrives.
    ASSERT_TRUE(caller->waitFor(QStringLiteral("SAID"), 30s));
    forget();
    command({QStringLiteral("OFF")});
    ASSERT_TRUE(waitFor(kChannelEndOfCall, msg({"Tapi_Idle", "0", "2"}), 20s))
        << texts(kChannelEndOfCall).join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(waitFor(kChannelCallProgress, msg({"Tapi_Idle", "0", "2"})));
    EXPECT_TRUE(waitFor(kChannelCallProgress, msg({"LineStatus", "0", "1", "False"})));
    EXPECT_TRUE(sysJournal().contains("Tapi_Idle(0)"));

    const QString day = QStringLiteral("Data/Log/2026/12/14/");
    auto records = loggedRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].CallType.text(), QStringLiteral("2"));
    EXPECT_EQ(records[0].CallerNumber.text(), QStringLiteral("5550123"));
    // Data/Last starts with the record count and a colon; "1:" means the list names the one stored
    // call.
    EXPECT_TRUE(home.read(QStringLiteral("Data/Last")).startsWith("1:"))
        << home.read(QStringLiteral("Data/Last")).constData();
    const QByteArray message = home.read(day + MessageFileName(records[0]));
    EXPECT_GT(samplesIn(message), 0) << "the message is not a whole wave file beside its record";
    // Nothing of the call is left pending for the next start.
    const QStringList left = QDir(home.file(day)).entryList(QDir::Files);
    // Two files, the record file and the message, are left in the day folder, and nothing else.
    EXPECT_EQ(left.size(), 2) << left.join(QLatin1Char(' ')).toStdString();
    caller.reset();

    forget();
    command({QStringLiteral("ON")});
    // ON reopens the line: LineStatus comes back with 0 in the third field.
    ASSERT_TRUE(waitFor(kChannelCallProgress, msg({"LineStatus", "0", "0", "False"})));
    auto next =
        linesim({"call", "--from", "5550124", "--rings", "10", "--ring-ms", "400", "--hangup-ms", "300"});
    ASSERT_TRUE(next->waitFor(QStringLiteral("ANSWERED"), 20s));
    EXPECT_EQ(next->waitExit(), 0) << next->errors().toStdString();
    ASSERT_TRUE(waitUntil(
        [&] { return !withKeyword(kChannelEndOfCall, QStringLiteral("Tapi_Idle")).isEmpty(); }, 20s));
    records = loggedRecords();
    ASSERT_EQ(records.size(), 2u);
    // The second record is added after the first, in call order.
    EXPECT_EQ(records[1].CallerNumber.text(), QStringLiteral("5550124"));
}

TEST_F(Commands, GetTTSPropTakesOverTheSpeechRate) {
    startReady();
    const QString file = home.path() + QStringLiteral("/Greets/rate.wav");
    uDi speech;
    // The test talks to the speech channel directly, as a client would, to have text rendered into
    // a wave file.
    ASSERT_TRUE(speech.Connect(kChannelSpeech));
    const auto render = [&] {
        // The old file is removed first, so samplesIn cannot report the previous render. It
        // returns -1 until the new file is complete.
        QFile::remove(file);
        speech.Send(msg({"MakeWave", "Please leave your message after the tone, thank you.", file}));
        qint64 samples = -1;
        EXPECT_TRUE(waitUntil(
            [&] { return (samples = samplesIn(home.read(QStringLiteral("Greets/rate.wav")))) > 0; }, 20s));
        return samples;
    };
    const qint64 atStart = render();
    setSetting(QStringLiteral("Properties\\TabTTS"), QStringLiteral("sldrTTS"), QStringLiteral("10"));
    // The changed setting waits for the command.
    EXPECT_NEAR(double(render()), double(atStart), atStart * 0.02);
    command({QStringLiteral("GetTTSProp")});
    // Gives the service time to handle the command before the next render.
    spin(300ms);
    const qint64 faster = render();
    // The faster rate must cut the length by more than a quarter: from 40000 samples at start,
    // under 30000.
    EXPECT_LT(faster, atStart * 3 / 4) << atStart << " " << faster;
}

} // namespace
} // namespace zolt::test
