/*
 * System tests for what the service does once a call ends: whole-call recording, outgoing calls,
 * the voice mailbox, listing messages only, the order of the end notices, and the program the
 * owner names to run after a call. Each test sets options through the GreetingSystemTest fixture,
 * starts the service, drives a simulated line with linesim, waits until the service is idle, then
 * checks call records, channel messages, journal text and files under the home folder. Checks on
 * the program's arguments go through a helper program that writes its arguments NUL-separated into
 * a file, which recordedArgs reads back. Some tests put strace or prlimit in front of the service
 * through launcher.
 */
#include "GreetingSystem.h"

#include "common/ChannelMessage.h"
#include "platform/wave/WaveFileInfo.h"
#include "tests/support/Ports.h"
#include "tests/support/Programs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <sys/resource.h>

using namespace std::chrono_literals;

namespace zolt::test {
namespace {

// Subkeys under which setSetting stores the disconnect options and the options of the program
// started at the end of a call.
const QString kDisconnect = QStringLiteral("Answer\\TabDisconnectMode");
const QString kApp = QStringLiteral("Forward\\App");

// The arguments the recorder program was started with, after its output file.
QStringList recordedArgs(const QString& path) {
    // A missing or unreadable file gives an empty list, which never equals the nonempty lists the
    // tests expect.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The helper ends each argument with a NUL, so the bytes "--name\0x\0" split into "--name",
    // "x" and a trailing empty part.
    QStringList args;
    for (const QByteArray& part : f.readAll().split('\0'))
        args << QString::fromUtf8(part);
    // The text after the last NUL is empty.
    args.removeLast();
    return args;
}

using EndOfCall = GreetingSystemTest;

TEST_F(EndOfCall, RecordCallModeRecordsTheWholeCallWithItsOwnSilenceRule) {
    quickAnswering();
    setAnswering(QStringLiteral("chkRunAnsIfNotAnswered"), QStringLiteral("0"));
    // With a one-second silence rule the 4 s tone is recorded, then about a second of quiet drops
    // the call; this is why the file is expected to last 4 to 6 s.
    setSetting(kDisconnect, QStringLiteral("chkDropIfSilnceRec"), QStringLiteral("1"));
    setSetting(kDisconnect, QStringLiteral("txtSilenceSecRec"), QStringLiteral("1"));
    setSetting(kDisconnect, QStringLiteral("cSliderSilenceRec"), QStringLiteral("20"));
    // A recording must be longer than two seconds to be kept, so the 4 s call stays.
    setSetting(kDisconnect, QStringLiteral("txtListRecMoreThen"), QStringLiteral("2"));
    startCalls();
    const QString capture = home.file(QStringLiteral("heard.wav"));
    // Two rings, then the rings stop as if the owner took the call; the
    // service answers seven seconds later and records.
    auto caller = linesim({"call", "--rings", "2", "--ring-ms", "8500", "--say-at-answer", "--say",
                           toneFile(4.0), "--capture", capture});
    // RecCall is sent only once the first ring is announced, so the command reaches a call that is
    // still ringing.
    ASSERT_TRUE(waitFor(kChannelCallProgress, msg({"Tapi_Ring", "0", "1", "False"})));
    // From here the test expects whole-call recording: one RecCall notice, no greeting, no message
    // recording, and call type 3 in the record and in the end notice.
    command({QStringLiteral("RecCall"), QStringLiteral("True")});
    ASSERT_EQ(caller->waitExit(40s), 0) << caller->errors().toStdString();
    ASSERT_TRUE(waitIdle());
    // The silence rule of recorded calls ended it.
    EXPECT_TRUE(caller->has(QStringLiteral("DROPPED")));

    EXPECT_EQ(withKeyword(kChannelCallProgress, QStringLiteral("RecCall")),
              QStringList{msg({"RecCall", "0"})});
    EXPECT_TRUE(withKeyword(kChannelCallProgress, QStringLiteral("PlayGreet")).isEmpty());
    EXPECT_TRUE(withKeyword(kChannelCallProgress, QStringLiteral("RecMessage")).isEmpty());
    // The end-of-call channel gets exactly one notice, an idle line with call type 3.
    EXPECT_EQ(texts(kChannelEndOfCall), QStringList{msg({"Tapi_Idle", "0", "3"})});
    // No greeting, no beep: the line stayed quiet.
    const QVector<qint16> heard = readWave(capture).samples;
    EXPECT_LT(findSamples(heard, greeting), 0);
    // Every captured sample is zero: the service sent nothing at all to the line.
    EXPECT_TRUE(std::all_of(heard.cbegin(), heard.cend(), [](qint16 s) { return s == 0; }));

    const auto recs = records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].CallType.text(), QStringLiteral("3"));
    wave::WaveFileInfo info;
    ASSERT_EQ(wave::readWaveFileInfo(messagePath(recs[0]), info), 0);
    EXPECT_EQ(info.FormatTag, 7); // whole calls in mu-law
    // Four seconds of tone plus up to about a second of silence before the drop, rounded to whole
    // seconds.
    EXPECT_GE(info.Length, 4u);
    EXPECT_LE(info.Length, 6u);
    // The record's length text is the file's length formatted by SecondsToText, not a separately
    // measured time.
    EXPECT_EQ(recs[0].MsgLength.text(), wave::SecondsToText(info.Length));
    // The list of days with messages gains one entry for the fake day, so a recorded call is
    // listed.
    EXPECT_EQ(lastList(), QStringList{QStringLiteral("1:") + kDayKey});
}

// One outgoing call: the command sent to the service, when the far end hangs up after answering,
// the call type expected in the record and the idle notice, and whether the recording file stays.
struct OutgoingCase {
    const char* name;
    const char* command;
    const char* hangupMs;
    const char* type;
    bool recordingKept; // a recording the call does not keep goes
};

TEST_F(EndOfCall, OutgoingCallsAndTheirRecordings) {
    // With a two-second minimum: a 4.5 s call recorded with CallOutRec keeps its file as type 4; a
    // 2.5 s call leaves at most about two seconds, not longer than the minimum, so it becomes type
    // 0 and its file is removed; CallOut records nothing and gives type 1.
    const OutgoingCase cases[] = {
        {"not recorded", "CallOut", "1500", "1", false},
        {"recorded, longer than the minimum", "CallOutRec", "4500", "4", true},
        {"recorded, not longer than the minimum", "CallOutRec", "2500", "0", false},
    };
    quickAnswering();
    setSetting(kDisconnect, QStringLiteral("txtListRecMoreThen"), QStringLiteral("2"));
    startCalls();
    int calls = 0;
    for (const OutgoingCase& c : cases) {
        SCOPED_TRACE(c.name);
        forget();
        auto far = linesim({"answer", "--after-rings", "1", "--ring-ms", "300", "--say", toneFile(6.0),
                            "--hangup-ms", c.hangupMs});
        // The simulated far end must report WAITING before the service dials it.
        ASSERT_TRUE(far->waitFor(QStringLiteral("WAITING")));
        command({QString::fromLatin1(c.command), QStringLiteral("5550100")});
        ASSERT_EQ(far->waitExit(30s), 0) << far->errors().toStdString();
        ASSERT_TRUE(waitIdle());
        // Records pile up across cases, so the expected count grows by one per call.
        ++calls;
        const auto recs = records();
        ASSERT_EQ(int(recs.size()), calls);
        const CallRecord& rec = recs.back();
        EXPECT_EQ(rec.CallType.text(), QString::fromLatin1(c.type));
        EXPECT_EQ(rec.CallerNumber.text(), QStringLiteral("5550100"));
        EXPECT_EQ(rec.Response.text(), QStringLiteral("Outgoing Call"));
        EXPECT_EQ(texts(kChannelEndOfCall), QStringList{msg({"Tapi_Idle", "0", c.type})});
        EXPECT_TRUE(withKeyword(kChannelCallProgress, QStringLiteral("RecCall")).isEmpty());
        EXPECT_TRUE(withKeyword(kChannelCallProgress, QStringLiteral("PlayGreet")).isEmpty());
        EXPECT_TRUE(withKeyword(kChannelCallProgress, QStringLiteral("RecMessage")).isEmpty());
        const QString file = messagePath(rec);
        EXPECT_EQ(QFile::exists(file), c.recordingKept) << file.toStdString();
        if (c.recordingKept) {
            wave::WaveFileInfo info;
            ASSERT_EQ(wave::readWaveFileInfo(file, info), 0);
            EXPECT_EQ(info.FormatTag, 7);
            // Only the recorded, kept case reaches this branch, and its type is "4", so the length
            // must match the file.
            EXPECT_EQ(rec.MsgLength.text(), QString::fromLatin1(c.type) == QLatin1String("4")
                                                ? wave::SecondsToText(info.Length)
                                                : QStringLiteral("0:00:00"));
        }
    }
}

TEST_F(EndOfCall, AVoiceMailboxCallIsStoredButNotListed) {
    quickAnswering();
    const QString access = QStringLiteral("RemoteAccess\\TabPhoneAccess");
    setSetting(access, QStringLiteral("chkAllowRemoteAccess"), QStringLiteral("1"));
    setSetting(access, QStringLiteral("chkAllowCallerNameNumAccess"), QStringLiteral("1"));
    setSetting(access, QStringLiteral("txtAccessCallerNumber"), QStringLiteral("999"));
    startCalls();
    // A first ordinary call puts one day into the list, so the later comparison shows the mailbox
    // call added nothing to it.
    auto first = linesim({"call", "--ring-ms", "300", "--from", "5550111", "--hangup-ms", "1000"});
    ASSERT_EQ(first->waitExit(30s), 0);
    ASSERT_TRUE(waitIdle());
    const QStringList listed = lastList();
    ASSERT_EQ(listed, QStringList{QStringLiteral("1:") + kDayKey});

    // Only journal text written after this point is searched below.
    const QByteArray before = sysJournal();
    auto owner = linesim({"call", "--ring-ms", "300", "--from", "999", "--hangup-ms", "2500"});
    ASSERT_EQ(owner->waitExit(30s), 0);
    // Two calls have now ended, so this waits for the second idle.
    ASSERT_TRUE(waitIdle(2));
    const auto recs = records();
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[1].CallerNumber.text(), QStringLiteral("999"));
    EXPECT_EQ(recs[1].Response.text(), QStringLiteral("Voice Mailbox"));
    // The caller number 999 matches the remote access number: the call is stored with type 0 under
    // "Voice Mailbox" while the listed days stay as they were.
    EXPECT_EQ(recs[1].CallType.text(), QStringLiteral("0"));
    EXPECT_EQ(lastList(), listed);
    // No greeting for the owner.
    EXPECT_FALSE(sysJournal().mid(before.size()).contains("PlayToLine:Wave1.StartPlayACM:"));
}

TEST_F(EndOfCall, ListingMessagesOnlyStillAnnouncesAndForwardsEveryCall) {
    quickAnswering();
    setAnswering(QStringLiteral("chkRunAnsIfNotAnswered"), QStringLiteral("0"));
    setSetting(QStringLiteral("Properties\\TabGeneral"), QStringLiteral("chkListMessagesOnly"),
               QStringLiteral("1"));
    const QString out = home.file(QStringLiteral("args.bin"));
    setSetting(kApp, QStringLiteral("chkApp"), QStringLiteral("1"));
    setSetting(kApp, QStringLiteral("cmbActApp"), QStringLiteral("0"));
    // The helper program and its output file, then the call type placeholder, which the service
    // replaces with text such as "Incoming Call".
    setSetting(kApp, QStringLiteral("txtAppTo"),
               QStringLiteral("\"%1\" \"%2\" <CALL_TYPE>").arg(QStringLiteral(ZOLT_ARGV_RECORDER), out));
    startCalls();
    auto caller = linesim({"call", "--rings", "2", "--ring-ms", "300", "--from", "5550122"});
    ASSERT_EQ(caller->waitExit(30s), 0);
    // The call is never answered, yet the end of call is still announced and the program still
    // runs.
    EXPECT_FALSE(caller->has(QStringLiteral("ANSWERED")));
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(waitFor(kChannelCallProgress, msg({"Tapi_Idle", "0", "0"})));
    EXPECT_EQ(texts(kChannelEndOfCall), QStringList{msg({"Tapi_Idle", "0", "0"})});
    // Nothing is stored: neither a day's Data file nor Data/Last exists.
    EXPECT_FALSE(QFile::exists(home.file(kDayFolder + QStringLiteral("Data"))));
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("Data/Last"))));
    // The program runs apart from the service, so this polls until its output file appears.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(out); }));
    EXPECT_EQ(recordedArgs(out), QStringList{QStringLiteral("Incoming Call")});
}

TEST_F(EndOfCall, TheEndIsAnnouncedOn210Before207) {
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is needed to see the order of the two sends";
    quickAnswering();
    // The service under strace: the order of its socket writes is the order
    // of the two notices, whatever order the listener reads them in.
    const QString trace = home.file(QStringLiteral("trace.txt"));
    // -f follows every thread and child, -s 96 prints enough of each buffer to show the Tapi_Idle
    // text, -e keeps only the calls parsed below, and -o writes them to the trace file.
    launcher = QStringList{strace, "-f", "-qq", "-s", "96", "-e", "trace=connect,close,write,sendto,sendmsg",
                           "-o",   trace};
    QProcessEnvironment env;
    // The environment given to startReady carries the fixture's fake time.
    env.insert(QStringLiteral("ZOLT_FAKE_TIME"), kFakeNow);
    // A leak check cannot run in a traced process (it would only report that).
    const QString sanitizer = qEnvironmentVariable("ASAN_OPTIONS");
    // Appends detect_leaks=0 to any sanitizer options already set, separated by a colon, so those
    // options still apply.
    env.insert(QStringLiteral("ASAN_OPTIONS"), sanitizer.isEmpty()
                                                   ? QStringLiteral("detect_leaks=0")
                                                   : sanitizer + QStringLiteral(":detect_leaks=0"));
    startReady(env, 30s);

    auto caller = linesim(
        {"call", "--ring-ms", "300", "--say-at-answer", "--say", toneFile(4.0), "--hangup-ms", "4000"});
    ASSERT_EQ(caller->waitExit(30s), 0);
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(waitFor(kChannelCallProgress, msg({"Tapi_Idle", "0", "2"})));
    // Stopping the service ends the trace before the file is read.
    stopService();

    QFile file(trace);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Captures the descriptor and the name of the directory holding the socket, which names the
    // channel: a connect of descriptor 7 to a path ending in /210/s maps "7" to "210".
    const QRegularExpression connectLine(
        QStringLiteral(R"(connect\((\d+), \{sa_family=AF_UNIX, sun_path="[^"]*/(\d+)/[^"/]*")"));
    // The notice, not the journal line that names the same event.
    const QRegularExpression sendLine(
        QStringLiteral(R"((?:write|sendto|sendmsg)\((\d+), .*Tapi_Idle\\r\\n)"));
    const QRegularExpression closeLine(QStringLiteral(R"(close\((\d+)\))"));
    std::map<QString, QString> channelOf;
    QStringList order;
    // Lines are taken in trace order: a connect maps a descriptor to its channel, a send carrying
    // Tapi_Idle adds that channel to the order, and a close forgets the descriptor so a reused
    // number maps to its new socket.
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (const auto m = connectLine.match(line); m.hasMatch())
            channelOf[m.captured(1)] = m.captured(2);
        else if (const auto s = sendLine.match(line); s.hasMatch())
            order << channelOf[s.captured(1)];
        else if (const auto c = closeLine.match(line); c.hasMatch())
            channelOf.erase(c.captured(1));
    }
    // Exactly two Tapi_Idle sends, the one to 210 first; a send on an unmapped descriptor would
    // add an empty name and fail here.
    EXPECT_EQ(order, (QStringList{QStringLiteral("210"), QStringLiteral("207")}));
}

TEST_F(EndOfCall, TheProgramGetsCallerTextsAsPlainArguments) {
    quickAnswering();
    const QString out = home.file(QStringLiteral("args.bin"));
    setSetting(kApp, QStringLiteral("chkApp"), QStringLiteral("1"));
    setSetting(kApp, QStringLiteral("cmbActApp"), QStringLiteral("1"));
    // The name placeholder is unquoted and the number quoted: either way each filled placeholder
    // must arrive as a single argument.
    setSetting(kApp, QStringLiteral("txtAppTo"),
               QStringLiteral("\"%1\" \"%2\" --name <CALLER_NAME> \"<CALLER_NUMBER>\" <CALL_TYPE> <LENGTH>")
                   .arg(QStringLiteral(ZOLT_ARGV_RECORDER), out));
    startCalls();

    struct Case {
        const char* name;
        QString callerName;
    };
    // Names with quotes, blanks, shell syntax and a placeholder must all reach the program
    // unchanged as one argument, with nothing interpreted by a shell.
    const Case cases[] = {
        {"quotes and blanks", QStringLiteral("O'Brien \"The Boss\" Jr")},
        {"shell syntax", QStringLiteral("$(touch pwned); rm -rf ~ | `id` & x")},
        {"a placeholder", QStringLiteral("<CALL_TYPE>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(out);
        auto caller = linesim({"call", "--ring-ms", "300", "--from", "5550133", "--name", c.callerName,
                               "--say-at-answer", "--say", toneFile(4.0), "--hangup-ms", "4000"});
        ASSERT_EQ(caller->waitExit(30s), 0);
        ASSERT_TRUE(waitUntil([&] { return QFile::exists(out); }));
        const QStringList args = recordedArgs(out);
        // Five arguments after the output file: --name, the name, the number, the call type and
        // the length.
        ASSERT_EQ(args.size(), 5) << args.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(args[0], QStringLiteral("--name"));
        // A name holding a placeholder gets that placeholder filled: it
        // still stays one argument.
        EXPECT_EQ(args[1], c.callerName == QStringLiteral("<CALL_TYPE>") ? QStringLiteral("Voice Message")
                                                                         : c.callerName);
        // The number as the network gave it, not spelled out for speech.
        EXPECT_EQ(args[2], QStringLiteral("5550133"));
        EXPECT_EQ(args[3], QStringLiteral("Voice Message"));
        // The length the record holds, whatever the machine's load made it.
        EXPECT_EQ(args[4], records().back().MsgLength.text());
        // The caller hangs up four seconds after the answer and recording starts about 1.2 s in,
        // so roughly 2.8 s is recorded, written as two or three seconds.
        EXPECT_TRUE(args[4] == QStringLiteral("0:00:02") || args[4] == QStringLiteral("0:00:03"))
            << args[4].toStdString();
    }
    // The shell-syntax name ran nothing: no file named pwned exists in the home or the working
    // folder.
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("pwned"))));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("pwned"))));
}

// A message the call does not keep is removed: the program is not handed
// its name.
TEST_F(EndOfCall, TheProgramIsHandedOnlyAMessageThatIsKept) {
    quickAnswering();
    const QString out = home.file(QStringLiteral("args.bin"));
    setSetting(kApp, QStringLiteral("chkApp"), QStringLiteral("1"));
    setSetting(kApp, QStringLiteral("cmbActApp"), QStringLiteral("0"));
    setSetting(kApp, QStringLiteral("txtAppTo"),
               QStringLiteral("\"%1\" \"%2\" <CALL_TYPE> \"<MESSAGE_PATH>\"")
                   .arg(QStringLiteral(ZOLT_ARGV_RECORDER), out));
    startCalls();

    struct Case {
        const char* name;
        const char* hangupMs;
        const char* type;
        bool kept;
    };
    // A 1.6 s hang-up leaves about 0.4 s after recording starts, at most a second, so the message
    // is dropped: the call counts as an incoming call and the quoted path placeholder becomes an
    // empty argument.
    const Case cases[] = {
        {"a message of a second or less", "1600", "Incoming Call", false},
        {"a message", "4000", "Voice Message", true},
    };
    int calls = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(out);
        auto caller = linesim({"call", "--ring-ms", "300", "--from", "5550134", "--say-at-answer", "--say",
                               toneFile(4.0), "--hangup-ms", c.hangupMs});
        ASSERT_EQ(caller->waitExit(30s), 0);
        // Waits until this case's call, counted from the first, has gone idle.
        ASSERT_TRUE(waitIdle(++calls));
        ASSERT_TRUE(waitUntil([&] { return QFile::exists(out); }));
        const QStringList args = recordedArgs(out);
        ASSERT_EQ(args.size(), 2) << args.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(args[0], QString::fromLatin1(c.type));
        if (c.kept) {
            EXPECT_EQ(args[1], QFileInfo(messagePath(records().back())).fileName());
            EXPECT_TRUE(QFile::exists(home.file(kDayFolder + args[1])));
        } else {
            // The path argument is still present but empty, which is why two arguments are
            // expected in both cases.
            EXPECT_EQ(args[1], QString());
        }
    }
    // Only the kept message's wave file remains in the day folder.
    EXPECT_EQ(QDir(home.file(kDayFolder)).entryList({"*.wav"}, QDir::Files).size(), 1);
}

// The service raises its own open-file limit for its connections (at the
// start, and again as its web server opens); the owner's program is started
// with the limit the service was started with.
TEST_F(EndOfCall, TheProgramGetsTheOpenFileLimitTheServiceWasStartedWith) {
    rlimit own{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &own), 0);
    constexpr rlim_t kStartLimit = 700;
    // The service is started with a soft limit of 700 under the current hard limit; with no room
    // above 700 the service could not raise its own limit, so the test is skipped.
    if (own.rlim_max != RLIM_INFINITY && own.rlim_max <= kStartLimit)
        GTEST_SKIP() << "the hard open-file limit leaves no room above " << kStartLimit;
    const QString hard =
        own.rlim_max == RLIM_INFINITY ? QStringLiteral("unlimited") : QString::number(own.rlim_max);
    // prlimit starts the service with a soft limit of 700 and the hard limit of this process.
    launcher = QStringList{QStringLiteral("prlimit"),
                           QStringLiteral("--nofile=%1:%2").arg(QString::number(kStartLimit), hard)};
    const QString internet = QStringLiteral("RemoteAccess\\TabInternetAccess");
    setSetting(internet, QStringLiteral("chkAllowWWWRemoteAccess"), QStringLiteral("1"));
    // The web server is turned on at a free port, because the service raises its limit again as
    // that server opens.
    setSetting(internet, QStringLiteral("txtWWWPort"), QString::number(unusedPort()));
    setSetting(internet, QStringLiteral("chkWWWProtect"), QStringLiteral("0"));
    quickAnswering();
    const QString out = home.file(QStringLiteral("limit.bin"));
    setSetting(kApp, QStringLiteral("chkApp"), QStringLiteral("1"));
    setSetting(kApp, QStringLiteral("cmbActApp"), QStringLiteral("0"));
    setSetting(
        kApp, QStringLiteral("txtAppTo"),
        QStringLiteral("\"%1\" \"%2\" --open-file-limit").arg(QStringLiteral(ZOLT_ARGV_RECORDER), out));
    startCalls();
    // The service did raise its own.
    QFile limits(QStringLiteral("/proc/%1/limits").arg(svc->processId()));
    ASSERT_TRUE(limits.open(QIODevice::ReadOnly));
    const QByteArray table = limits.readAll();
    // The soft limit is the first number in the "Max open files" row, so 700 no longer being there
    // shows the service raised it.
    EXPECT_FALSE(QRegularExpression(QStringLiteral("Max open files +700 "))
                     .match(QString::fromLatin1(table))
                     .hasMatch())
        << table.constData();

    auto caller = linesim({"call", "--ring-ms", "300", "--from", "5550135", "--hangup-ms", "1000"});
    ASSERT_EQ(caller->waitExit(30s), 0);
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(out); }));
    // The program reports 700: the limit the service set for itself does not pass to it.
    EXPECT_EQ(recordedArgs(out), QStringList{QString::number(kStartLimit)});
}

TEST_F(EndOfCall, AProgramThatCannotStartIsJournalled) {
    quickAnswering();
    setSetting(kApp, QStringLiteral("chkApp"), QStringLiteral("1"));
    setSetting(kApp, QStringLiteral("cmbActApp"), QStringLiteral("0"));
    setSetting(kApp, QStringLiteral("txtAppTo"), QStringLiteral("/nonexistent/notify <CALLER_NUMBER>"));
    startCalls();
    auto caller = linesim({"call", "--ring-ms", "300", "--hangup-ms", "1000"});
    ASSERT_EQ(caller->waitExit(30s), 0);
    ASSERT_TRUE(waitIdle());
    // The journal holds the start failure of the program, with the code the service reports.
    ASSERT_TRUE(waitForJournal(" : ->Error Send To APP ->2 "));
    // The end of the call went on: the options were read again.
    EXPECT_EQ(records().size(), 1u);
}

} // namespace
} // namespace zolt::test
