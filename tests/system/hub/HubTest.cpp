/*
 * Starts the service program in temporary installations and checks its behaviour from outside. The
 * tests cover which settings and arguments let it run, how it talks to a service manager, what it
 * journals at start-up, how it tightens file modes, which voices it publishes, and how it answers
 * requests on channels 205 and 206. Requests go through zoltmsg via send(). The TempInstall
 * journal is polled to learn when start-up is over, and most tests end with unloadAndWait().
 * Settings are read back through the helpers or through RegistryRoutines once the service has
 * stopped.
 */
#include "common/AppFolder.h"
#include "platform/settings/RegistryRoutines.h"
#include "platform/speech/SpeechEngine.h"
#include "platform/svcmgr/ServiceUnit.h"
#include "tests/support/NotifySocket.h"
#include "tests/support/Programs.h"
#include "tests/support/Settings.h"
#include "tests/support/TempInstall.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace zolt;
using namespace zolt::test;
using namespace std::chrono_literals;

namespace {

const QString kOpening = QStringLiteral("Opening Zolt 2.0 - Varnet Edition Process");

// The opening line is journalled once the hub starts, so its presence tells a running hub from one
// that ended before start-up.
bool started(const TempInstall& home) {
    return home.journal().contains(kOpening.toLatin1());
}

// text is taken by value so the escaping changes only this copy; each backslash is doubled so that
// zoltmsg's escape reading yields the text as written.
void send(const TempInstall& home, long channel, QString text) {
    // zoltmsg reads backslash escapes.
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    auto msg = startProgram(QStringLiteral("zoltmsg"),
                            {QStringLiteral("send"), QString::number(channel), text}, home.path());
    // ASSERT inside a void helper returns only from the helper, so the calling test goes on after
    // a failure here.
    ASSERT_TRUE(msg->waitForFinished(10000));
    ASSERT_EQ(msg->exitCode(), 0) << msg->readAllStandardError().constData();
}

// UNLOAD on channel 205 ends a process started without service mode; the test waits up to 10 s and
// requires exit code 0.
void unloadAndWait(const TempInstall& home, QProcess& svc) {
    send(home, 205, QStringLiteral("UNLOAD"));
    ASSERT_TRUE(svc.waitForFinished(10000));
    EXPECT_EQ(svc.exitCode(), 0);
}

// One row of the run-mode table: the ChkRunAsProc value to store (nullopt is the "missing" case,
// an empty QString the "empty" one), the command line, and whether the hub must come up.
struct ModeCase {
    const char* name;
    std::optional<QString> runAsProc;
    QStringList args;
    bool runs;
};

TEST(HubStart, RunModeFollowsTheSettingAndTheCommandLine) {
    // With the setting missing or empty, the hub runs whatever the arguments. With "0", it runs
    // only with exactly one argument, "-gc", matched case-sensitively and with no trailing blank.
    const ModeCase cases[] = {
        {"missing, no arguments", std::nullopt, {}, true},
        {"missing, other arguments", std::nullopt, {QStringLiteral("-GC")}, true},
        {"empty, two arguments", QString(), {QStringLiteral("-gc"), QStringLiteral("x")}, true},
        {"0 with -gc", QStringLiteral("0"), {QStringLiteral("-gc")}, true},
        {"0 without arguments", QStringLiteral("0"), {}, false},
        {"0 with -GC", QStringLiteral("0"), {QStringLiteral("-GC")}, false},
        {"0 with -gc and more", QStringLiteral("0"), {QStringLiteral("-gc"), QStringLiteral("x")}, false},
        {"0 with -gc plus blank", QStringLiteral("0"), {QStringLiteral("-gc ")}, false},
    };
    for (const ModeCase& c : cases) {
        // Each case gets a fresh installation, and SCOPED_TRACE names the case in any failure
        // raised inside the loop.
        SCOPED_TRACE(c.name);
        TempInstall home;
        setSetting(home, QStringLiteral("Properties\\TabGeneral"), QStringLiteral("ChkRunAsProc"),
                   c.runAsProc);
        auto svc = startProgram(QStringLiteral("zoltsvc"), c.args, home.path());
        if (c.runs) {
            ASSERT_TRUE(waitUntil([&] { return started(home); }));
            EXPECT_EQ(svc->state(), QProcess::Running);
            unloadAndWait(home, *svc);
        } else {
            // A process that does not run must still exit with 0 and must not have journalled the
            // opening line.
            ASSERT_TRUE(svc->waitForFinished(10000));
            EXPECT_EQ(svc->exitCode(), 0);
            EXPECT_FALSE(started(home));
        }
    }
}

// With ChkRunAsProc "1" and started as a plain program, the process must fail with a nonzero code,
// give the same message on stderr and in the journal, and never open the hub.
TEST(HubStart, ServiceModeOutsideTheServiceManagerSaysSoAndEnds) {
    TempInstall home;
    setSetting(home, QStringLiteral("Properties\\TabGeneral"), QStringLiteral("ChkRunAsProc"),
               QStringLiteral("1"));
    auto svc = startProgram(QStringLiteral("zoltsvc"), {QStringLiteral("-gc")}, home.path());
    ASSERT_TRUE(svc->waitForFinished(10000));
    EXPECT_NE(svc->exitCode(), 0);
    EXPECT_TRUE(svc->readAllStandardError().contains("This program must be started as a service."));
    EXPECT_TRUE(home.journal().contains("This program must be started as a service."));
    EXPECT_FALSE(started(home));
}

// NotifySocket receives the notification messages the service sends to NOTIFY_SOCKET. The test
// waits for READY=1 and the opening line, and after terminate() it expects STOPPING=1.
TEST(HubStart, ServiceModeReportsReadinessAndStopsOnRequest) {
    TempInstall home;
    setSetting(home, QStringLiteral("Properties\\TabGeneral"), QStringLiteral("ChkRunAsProc"),
               QStringLiteral("1"));
    NotifySocket manager;
    ASSERT_TRUE(manager.ok());

    // The QProcess is built by hand instead of with startProgram, so NOTIFY_SOCKET can be added to
    // its environment.
    QProcess svc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZOLT_HOME"), home.path());
    env.insert(QStringLiteral("NOTIFY_SOCKET"), manager.path());
    svc.setProcessEnvironment(env);
    svc.start(programPath(QStringLiteral("zoltsvc")), {});
    ASSERT_TRUE(waitUntil([&] { return manager.received().contains("READY=1") && started(home); }));

    // "UNLOAD" unloads the hub but the service runs on until it is stopped.
    send(home, 205, QStringLiteral("UNLOAD"));
    // In service mode the process must still be running 1.5 s after UNLOAD.
    EXPECT_FALSE(svc.waitForFinished(1500));

    svc.terminate();
    ASSERT_TRUE(svc.waitForFinished(10000));
    // The SIGTERM sent by terminate() must lead to a normal exit with code 0, not death by the
    // signal.
    EXPECT_EQ(svc.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(svc.exitCode(), 0);
    EXPECT_TRUE(manager.received().contains("STOPPING=1"));
}

TEST(HubStart, StartUpJournalsInOrderAndPublishesTheVoices) {
    TempInstall home;
    auto svc = startProgram(QStringLiteral("zoltsvc"), {QStringLiteral("-gc")}, home.path());
    ASSERT_TRUE(waitUntil([&] { return home.journal().contains("Init Tapi->"); }));
    unloadAndWait(home, *svc);

    // Between the two come the start-up's reports on sound and on private
    // folders, which depend on the machine and the installation.
    const QList<QByteArray> lines = home.journal().split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(" : ->" + kOpening.toLatin1() + "(0)\r")) << lines[0].constData();
    // Skips every Sound-> and PrivateData-> line after the first line; any other line in between
    // makes the Init Tapi check fail.
    qsizetype init = 1;
    while (init < lines.size() &&
           (lines[init].contains(" : Sound->") || lines[init].contains(" : PrivateData->")))
        ++init;
    ASSERT_LT(init, lines.size());
    EXPECT_TRUE(lines[init].endsWith(" : ->Init Tapi->Success(0)\r")) << lines[init].constData();

    // The store is opened only after unloadAndWait, so the service has finished its writes.
    settings::SettingsStore store;
    ASSERT_TRUE(store.open(settingsDatabasePath(home.path()), QString()));
    RegistryRoutines reg(&store);
    const QStringList voices =
        reg.EnumRegistryValues(HKEY_LOCAL_MACHINE, kSettingsRoot + QStringLiteral("\\TTS51"));
    ASSERT_FALSE(voices.isEmpty());
    // Voice 0 speaks the installation's language, English.
    EXPECT_EQ(voices.value(0), QStringLiteral("English (Great Britain)"));
    reg.KeyRoot = kSettingsRoot;
    reg.Subkey = QStringLiteral("TTS51");
    // Each voice is stored as a value name whose data is an empty string.
    EXPECT_EQ(reg.GetRegistryValue(voices.value(0)), QVariant(QString()));
}

// lstat reads a link itself rather than its target. The permission, setuid, setgid and sticky bits
// (07777) are returned, or -1 when the path cannot be read.
int modeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

TEST(HubStart, DataAndJournalsAreMadeTheOwnersAtStart) {
    TempInstall home;
    home.write(QStringLiteral("Data/Log/2026/11/02/Data"), QByteArray(467, ' '));
    home.write(QStringLiteral("Data/Log/2026/11/02/Ann_555_11-2-2026 9-01-00 AM.wav"), "RIFF");
    home.write(QStringLiteral("Journal/11-2-2026_Sys.txt"), "old\r\n");
    const QStringList folders{
        "Data", "Data/Log", "Data/Log/2026", "Data/Log/2026/11", "Data/Log/2026/11/02", "Journal"};
    const QStringList files{"Data/Log/2026/11/02/Data",
                            "Data/Log/2026/11/02/Ann_555_11-2-2026 9-01-00 AM.wav",
                            "Journal/11-2-2026_Sys.txt"};
    // Starts from modes that others can read, 0755 and 0644, so the service has something to
    // tighten.
    for (const QString& f : folders)
        ASSERT_EQ(::chmod(QFile::encodeName(home.file(f)).constData(), 0755), 0);
    for (const QString& f : files)
        ASSERT_EQ(::chmod(QFile::encodeName(home.file(f)).constData(), 0644), 0);
    // Links are neither followed nor changed.
    QTemporaryDir outside;
    const QString target = outside.filePath(QStringLiteral("elsewhere.txt"));
    QFile(target).open(QIODevice::WriteOnly);
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0644), 0);
    // The link in Data/Saved points to a file outside the installation, whose mode must stay 0644
    // after the start.
    ASSERT_TRUE(QFile::link(target, home.file(QStringLiteral("Data/Saved/link.txt"))));

    auto svc = startProgram(QStringLiteral("zoltsvc"), {QStringLiteral("-gc")}, home.path());
    ASSERT_TRUE(waitUntil([&] { return home.journal().contains("Init Tapi->"); }));
    // After start-up every listed folder must be 0700 and every listed file 0600.
    for (const QString& f : folders)
        EXPECT_EQ(modeOf(home.file(f)), 0700) << f.toStdString();
    for (const QString& f : files)
        EXPECT_EQ(modeOf(home.file(f)), 0600) << f.toStdString();
    EXPECT_EQ(modeOf(target), 0644);
    const QByteArray journal = home.journal();
    // Data, Log, 2026, 11, 02, and Recycle and Saved with the placeholder
    // files the installation brings in each of its folders.
    EXPECT_TRUE(
        journal.contains(" : PrivateData->\\Data\\: 7 folders and 5 files that other users could open "
                         "are now the owner's only(0)"))
        << journal.constData();
    // Only the beginning of the Journal line is matched: one folder, with the rest of the text
    // left open.
    EXPECT_TRUE(journal.contains(" : PrivateData->\\Journal\\: 1 folder"));
    unloadAndWait(home, *svc);

    // Nothing to tighten the next time: no line.
    auto again = startProgram(QStringLiteral("zoltsvc"), {QStringLiteral("-gc")}, home.path());
    // The second start is recognised by the second Init Tapi line, and the PrivateData count
    // staying at 2 shows that it journalled none of its own.
    ASSERT_TRUE(waitUntil([&] { return home.journal().count("Init Tapi->") == 2; }));
    EXPECT_EQ(home.journal().count("PrivateData->"), 2);
    unloadAndWait(home, *again);
}

TEST(HubStart, ARefusedChannelFolderIsJournalledAndFailsTheStart) {
    TempInstall home;
    QTemporaryDir runtime;
    // The channel folder is named after the effective uid under the XDG_RUNTIME_DIR given below.
    const QString user = runtime.filePath(QStringLiteral("zolt-%1").arg(::geteuid()));
    ASSERT_TRUE(QDir().mkdir(user));
    // Mode 0755 lets other users read and enter the folder, which the service must refuse.
    ASSERT_EQ(::chmod(QFile::encodeName(user).constData(), 0755), 0);

    QProcess svc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZOLT_HOME"), home.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    svc.setProcessEnvironment(env);
    svc.start(programPath(QStringLiteral("zoltsvc")), {QStringLiteral("-gc")});
    ASSERT_TRUE(svc.waitForFinished(10000));
    EXPECT_EQ(svc.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(svc.exitCode(), 0);
    const QByteArray refusal = "the channel folder " + QFile::encodeName(user) + " is open to other users";
    EXPECT_TRUE(svc.readAllStandardError().contains(refusal));
    const QByteArray journal = home.journal();
    EXPECT_TRUE(journal.contains(" : Main:Channels->" + refusal)) << journal.constData();
    EXPECT_FALSE(started(home));
    // The refused folder keeps its mode: the service reports it but leaves it unchanged.
    EXPECT_EQ(modeOf(user), 0755);
}

TEST(HubStart, WithoutASoundServerOneJournalLineSaysSo) {
    TempInstall home;
    QProcess svc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZOLT_HOME"), home.path());
    // PULSE_SERVER points at a socket path that does not exist, so every PulseAudio connection
    // fails.
    env.insert(QStringLiteral("PULSE_SERVER"),
               QStringLiteral("unix:") + home.file(QStringLiteral("no-server")));
    svc.setProcessEnvironment(env);
    svc.start(programPath(QStringLiteral("zoltsvc")), {QStringLiteral("-gc")});
    ASSERT_TRUE(waitUntil([&] { return home.journal().contains("Init Tapi->"); }));
    // Asked for a device, the service finds none and carries on.
    send(home, 205, QStringLiteral("GETSOUNDINDEX"));
    send(home, 206, QStringLiteral("Say\r\nHello"));
    unloadAndWait(home, svc);
    // Nothing about the sound library may reach stdout or stderr, and the journal must report the
    // missing device only once, however many requests needed one.
    const QByteArray out = svc.readAllStandardOutput() + svc.readAllStandardError();
    EXPECT_FALSE(out.contains("PulseAudio")) << out.constData();
    EXPECT_EQ(home.journal().count(" : Sound->No sound device is available"), 1)
        << home.journal().constData();
}

TEST(HubStart, TheVoiceOfTheInstallationsLanguageComesFirstAtEveryStart) {
    TempInstall home;
    // With the language set to German, the first voice must start with "German", and the second
    // run must list the voices in the same order as the first.
    setSetting(home, QStringLiteral("Language"), QStringLiteral("Select"), QStringLiteral("German"));
    QStringList first;
    for (int run = 0; run < 2; ++run) {
        auto svc = startProgram(QStringLiteral("zoltsvc"), {QStringLiteral("-gc")}, home.path());
        // The journal is shared by both runs, so run + 1 Init Tapi lines mark the end of this
        // run's start-up.
        ASSERT_TRUE(waitUntil([&] { return home.journal().count("Init Tapi->") == run + 1; }));
        unloadAndWait(home, *svc);
        settings::SettingsStore store;
        ASSERT_TRUE(store.open(settingsDatabasePath(home.path()), QString()));
        RegistryRoutines reg(&store);
        const QStringList voices =
            reg.EnumRegistryValues(HKEY_LOCAL_MACHINE, kSettingsRoot + QStringLiteral("\\TTS51"));
        ASSERT_FALSE(voices.isEmpty());
        EXPECT_TRUE(voices.value(0).startsWith(QStringLiteral("German"))) << voices.value(0).toStdString();
        if (run == 0)
            first = voices;
        else
            EXPECT_EQ(voices, first);
    }
}

TEST(HubStart, VoicesListedInAnotherOrderAreListedAgainAndTheChoiceKept) {
    // The voices installed on the machine; the test needs at least four, with English (Great
    // Britain) first.
    const QStringList voices = speech::SpeechEngine::GetVoices();
    ASSERT_GT(voices.size(), 3);
    ASSERT_EQ(voices.value(0), QStringLiteral("English (Great Britain)"));
    // As an earlier start listed them: another order, and a voice since removed.
    QStringList earlier = voices;
    // Swapping the first two voices and inserting an uninstalled one at index 2 gives a stored
    // list in a different order.
    earlier.swapItemsAt(0, 1);
    earlier.insert(2, QStringLiteral("Gone Voice"));
    TempInstall home;
    for (const QString& name : earlier)
        setSetting(home, QStringLiteral("TTS51"), name, QString());
    const QString tts = QStringLiteral("Properties\\TabTTS");
    // The choice is stored as German's index in the earlier list, so keeping the choice means
    // rewriting that index.
    setSetting(home, tts, QStringLiteral("TTSVoices"),
               QString::number(earlier.indexOf(QStringLiteral("German"))));

    auto svc = startProgram(QStringLiteral("zoltsvc"), {QStringLiteral("-gc")}, home.path());
    ASSERT_TRUE(waitUntil([&] { return home.journal().contains("Init Tapi->"); }));
    unloadAndWait(home, *svc);
    settings::SettingsStore store;
    ASSERT_TRUE(store.open(settingsDatabasePath(home.path()), QString()));
    RegistryRoutines reg(&store);
    // After start, the list must hold the installed voices in their own order with the removed
    // voice kept at the end, and TTSVoices must hold German's index in that new list.
    EXPECT_EQ(reg.EnumRegistryValues(HKEY_LOCAL_MACHINE, kSettingsRoot + QStringLiteral("\\TTS51")),
              voices + QStringList{QStringLiteral("Gone Voice")});
    EXPECT_EQ(getSetting(home, tts, QStringLiteral("TTSVoices")),
              QString::number(voices.indexOf(QStringLiteral("German"))));
}

TEST(HubStart, FailedTelephonyKeepsTheHubServing) {
    TempInstall home;
    // A plain file named Ports, where a folder is expected, makes the telephony start-up fail.
    home.write(QStringLiteral("Ports"), "a file where the line's folder belongs");
    auto svc = startProgram(QStringLiteral("zoltsvc"), {QStringLiteral("-gc")}, home.path());
    ASSERT_TRUE(waitUntil([&] { return home.journal().contains("Can't Init Tapi->"); }));

    // The hub must still answer speech requests, so MakeWave must produce the wave file.
    send(home, 206,
         QStringLiteral("MakeWave\r\nHello there\r\n") + home.file(QStringLiteral("Greets/tmpTTSGreet.wav")));
    EXPECT_TRUE(
        waitUntil([&] { return QFile::exists(home.file(QStringLiteral("Greets/tmpTTSGreet.wav"))); }));
    unloadAndWait(home, *svc);
    // Only the "Can't Init Tapi->" line may appear, never the successful one.
    EXPECT_FALSE(home.journal().contains("->Init Tapi->"));
}

TEST(HubChannels, WebSwitchesAreWritten) {
    TempInstall home;
    auto svc = startProgram(QStringLiteral("zoltsvc"), {QStringLiteral("-gc")}, home.path());
    ASSERT_TRUE(waitUntil([&] { return started(home); }));
    const QString key = QStringLiteral("RemoteAccess\\TabInternetAccess");
    const QString value = QStringLiteral("chkAllowWWWRemoteAccess");

    // Each switch is polled for with waitUntil, because the setting is written after send()
    // returns.
    send(home, 205, QStringLiteral("OPEN_WEB"));
    EXPECT_TRUE(waitUntil([&] { return getSetting(home, key, value) == QStringLiteral("1"); }));
    send(home, 205, QStringLiteral("CLOSE_WEB"));
    EXPECT_TRUE(waitUntil([&] { return getSetting(home, key, value) == QStringLiteral("0"); }));
    // The lower-case open_web must leave the switch at 0 and the service running.
    send(home, 205, QStringLiteral("GETSOUNDINDEX"));
    send(home, 205, QStringLiteral("open_web"));
    spin(300ms);
    EXPECT_EQ(getSetting(home, key, value), QStringLiteral("0"));
    EXPECT_EQ(svc->state(), QProcess::Running);
    unloadAndWait(home, *svc);
}

// Format facts of a wave file read with libsndfile, with the RMS taken over all interleaved
// samples.
struct WaveFacts {
    int rate = 0, channels = 0, format = 0;
    sf_count_t frames = 0;
    double rms = 0;
};

std::optional<WaveFacts> readWave(const QString& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!f)
        return std::nullopt;
    // frames times channels is the number of interleaved samples, and the RMS below spans them
    // all.
    std::vector<short> samples(size_t(info.frames * info.channels));
    sf_read_short(f, samples.data(), sf_count_t(samples.size()));
    sf_close(f);
    double sum = 0;
    for (short s : samples)
        sum += double(s) * s;
    return WaveFacts{info.samplerate, info.channels, info.format, info.frames,
                     samples.empty() ? 0 : std::sqrt(sum / double(samples.size()))};
}

TEST(HubChannels, SpeechRequests) {
    TempInstall home;
    auto svc = startProgram(QStringLiteral("zoltsvc"), {QStringLiteral("-gc")}, home.path());
    ASSERT_TRUE(waitUntil([&] { return started(home); }));
    const QString greeting = home.file(QStringLiteral("Greets/tmpTTSGreet.wav"));
    // The desktop names the file as its folder followed by "\Greets\...".
    const QString asSent = home.path() + QStringLiteral("\\Greets\\tmpTTSGreet.wav");

    send(home, 206, QStringLiteral("MakeWave\r\nYou have reached the answering machine.\r\n") + asSent);
    // The RIFF size field is right only once the file is complete.
    ASSERT_TRUE(waitUntil([&] {
        const QByteArray bytes = home.read(QStringLiteral("Greets/tmpTTSGreet.wav"));
        // Bytes 4-7 of a RIFF file hold its size minus 8, little-endian; e.g. a 16044-byte file
        // must hold 16036 there, and more than 44 bytes means some data follows the header.
        return bytes.size() > 44 &&
               qFromLittleEndian<quint32>(bytes.constData() + 4) == quint32(bytes.size() - 8);
    }));
    const WaveFacts wave = *readWave(greeting);
    EXPECT_EQ(wave.rate, 8000);
    EXPECT_EQ(wave.channels, 1);
    EXPECT_EQ(wave.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // More than 8000 frames at 8000 Hz means more than a second of speech.
    EXPECT_GT(wave.frames, 8000);
    EXPECT_GT(wave.rms, 300.0);

    // An empty text writes nothing and leaves the file as it was.
    const QByteArray before = home.read(QStringLiteral("Greets/tmpTTSGreet.wav"));
    // Its effect is checked below by comparing the file with its earlier bytes once the refusals
    // are journalled.
    send(home, 206, QStringLiteral("MakeWave\r\n\r\n") + asSent);

    // Paths outside the Greets folder are refused.
    QTemporaryDir elsewhere;
    // Refused paths: one outside the installation, one that climbs out of Greets with "..", the
    // Greets folder itself, and a relative path.
    const QStringList refused{
        elsewhere.filePath(QStringLiteral("x.wav")),
        home.path() + QStringLiteral("\\Greets\\..\\Data\\x.wav"),
        home.path() + QStringLiteral("/Greets"),
        QStringLiteral("Greets\\relative.wav"),
    };
    for (const QString& path : refused)
        send(home, 206, QStringLiteral("MakeWave\r\nHello\r\n") + path);
    ASSERT_TRUE(
        waitUntil([&] { return home.journal().count("Refused to write a wave file") == refused.size(); }));
    EXPECT_FALSE(QFile::exists(elsewhere.filePath(QStringLiteral("x.wav"))));
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("Data/x.wav"))));
    EXPECT_EQ(home.read(QStringLiteral("Greets/tmpTTSGreet.wav")), before);

    // Speaking on the computer with no sound device: the routing failure is journalled.
    send(home, 206, QStringLiteral("TestTTSSay\r\nTesting\r\n-1\r\n99"));
    send(home, 206, QStringLiteral("Say\r\nFirst line\r\nsecond line"));
    send(home, 206, QStringLiteral("StopSay"));
    send(home, 206, QStringLiteral("Say"));
    EXPECT_TRUE(waitUntil([&] { return home.journal().count("->ErrSetTTSLineOutput:") >= 2; }));
    EXPECT_EQ(svc->state(), QProcess::Running);
    unloadAndWait(home, *svc);
}

TEST(ServiceUnit, RunsTheInstallationsServiceWithItsFolder) {
    const QString unit =
        svcmgr::serviceUnitText(QStringLiteral("/opt/zolt 100%"), QStringLiteral("Zolt\nanswering"));
    EXPECT_TRUE(unit.contains(QStringLiteral("Type=notify\n")));
    EXPECT_TRUE(unit.contains(QStringLiteral("Description=Zolt answering\n")));
    // The unit text doubles every '%' and quotes paths where they start a command, and the newline
    // in the description becomes a space.
    EXPECT_TRUE(unit.contains(QStringLiteral("Environment=\"ZOLT_HOME=/opt/zolt 100%%\"\n")));
    EXPECT_TRUE(unit.contains(QStringLiteral("ExecStart=\"/opt/zolt 100%%/zoltsvc\"\n")));
    EXPECT_TRUE(unit.contains(QStringLiteral("WorkingDirectory=/opt/zolt 100%%\n")));
}

} // namespace
