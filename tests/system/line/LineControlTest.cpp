#include "LineSystem.h"

#include "common/AppFolder.h"
#include "common/ChannelMessage.h"
#include "common/UniqueFd.h"
#include "tests/support/Programs.h"
#include "tests/support/SettingsLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace zolt::test {
namespace {

const QString kLineStat = QStringLiteral("Properties\\TabLineStat");
const QString kDevices = QStringLiteral("Properties\\TabDevices");
const QString kOpenStatus = msg({"LineStatus", "0", "0", "False"});
const QString kClosedStatus = msg({"LineStatus", "0", "1", "False"});
// Closed, though the owner wants it open: the desktop keeps the owner's mode.
const QString kUnavailableStatus = msg({"LineStatus", "0", "1", "False", "LineUnavailable"});

// Exit code of linesim when no service holds the line.
constexpr int kNoService = 2;

struct StartCase {
    const char* name;
    std::optional<QString> lineStat;
    bool openedAtStart;
    QString helloReply;
};

void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

class LineStart : public LineSystemTest, public testing::WithParamInterface<StartCase> {};

TEST_P(LineStart, FollowsTheLineStateSetting) {
    const StartCase& c = GetParam();
    setSetting(kLineStat, QStringLiteral("txtTimeOn"), QString());
    setSetting(kLineStat, QStringLiteral("txtTimeOff"), QString());
    setSetting(kLineStat, QStringLiteral("cmbLineStat"), c.lineStat);
    startService();
    ASSERT_TRUE(waitForJournal("Init Tapi->"));
    if (c.openedAtStart) {
        ASSERT_TRUE(waitFor(kChannelCallProgress, c.helloReply));
        EXPECT_TRUE(sysJournal().contains("OpenLine:Tapi1.LineOpen(0)->Success(0)"));
    }
    ASSERT_TRUE(waitUntil([&] {
        command({QStringLiteral("HELLO")});
        spin(100ms);
        return withKeyword(kChannelCallProgress, QStringLiteral("LineStatus")).size() >=
               (c.openedAtStart ? 2 : 1);
    }));
    for (const QString& status : withKeyword(kChannelCallProgress, QStringLiteral("LineStatus")))
        EXPECT_EQ(status, c.helloReply);
    EXPECT_EQ(sysJournal().contains("Tapi1.LineOpen"), c.openedAtStart);

    auto caller = linesim({"call", "--rings", "1", "--ring-ms", "300"});
    EXPECT_EQ(caller->waitExit(), c.openedAtStart ? 0 : kNoService) << caller->errors().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, LineStart,
                         testing::Values(StartCase{"open", QStringLiteral("0"), true, kOpenStatus},
                                         StartCase{"closed", QStringLiteral("1"), false, kClosedStatus},
                                         StartCase{"missing", std::nullopt, false, kClosedStatus},
                                         StartCase{"unknown", QStringLiteral("3"), false, kClosedStatus},
                                         StartCase{"schedule_without_times", QStringLiteral("2"), true,
                                                   msg({"LineStatus", "0", "0", "True"})}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

struct DeviceCase {
    const char* name;
    QString stored;
    QString lineIndex;
    QString writtenBack;
    bool detailsLine;
};

void PrintTo(const DeviceCase& c, std::ostream* os) {
    *os << c.name;
}

class DeviceChoice : public LineSystemTest, public testing::WithParamInterface<DeviceCase> {};

TEST_P(DeviceChoice, OpensTheNamedDeviceAndWritesItsName) {
    const DeviceCase& c = GetParam();
    setSetting(kDevices, QStringLiteral("cmbModemDev"), c.stored);
    QProcessEnvironment env;
    env.insert(QStringLiteral("ZOLT_SIM_LINES"), QStringLiteral("2"));
    startService(env);
    ASSERT_TRUE(waitFor(kChannelCallProgress, msg({"LineStatus", c.lineIndex, "0", "False"})))
        << sysJournal().constData();
    EXPECT_EQ(getSetting(home, kDevices, QStringLiteral("cmbModemDev")), c.writtenBack);

    // The journal keeps each entry on one line: its line breaks become blanks.
    const QString indent = QStringLiteral("  ") + QString(26, QLatin1Char(' '));
    const QString details =
        QStringLiteral(" : ->Device Details -") + indent + QStringLiteral("Line Index: 1") + indent +
        QStringLiteral("Device Name: Simulated Line 2") + indent + QStringLiteral("Tapi Capability: Yes") +
        indent + QStringLiteral("Voice Capability: Yes") + indent +
        QStringLiteral("Monitor Digits: Yes(0)\r\n");
    EXPECT_EQ(sysJournal().contains(details.toLatin1()), c.detailsLine) << sysJournal().constData();
    EXPECT_EQ(sysJournal().contains("Device Details -"), c.detailsLine);
    EXPECT_TRUE(sysJournal().contains("OpenLine:Tapi1.LineOpen(" + c.lineIndex.toLatin1() + ")->Success(0)"));

    // The far end of the chosen line reaches the service.
    const QString lineNumber = QString::number(c.lineIndex.toInt() + 1);
    auto caller = linesim({"call", "--line", lineNumber, "--rings", "1", "--ring-ms", "300"});
    EXPECT_EQ(caller->waitExit(), 0) << caller->errors().toStdString();
    EXPECT_TRUE(waitFor(kChannelCallProgress, msg({"Tapi_Ring", c.lineIndex, "1", "False"})));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceChoice,
    testing::Values(DeviceCase{"second_line_by_name", QStringLiteral("Simulated Line 2"), QStringLiteral("1"),
                               QStringLiteral("Simulated Line 2"), true},
                    DeviceCase{"empty_name_takes_device_0", QString(), QStringLiteral("0"),
                               QStringLiteral("Simulated Line 1"), false},
                    DeviceCase{"gone_device_takes_device_0", QStringLiteral("USB Voice Modem"),
                               QStringLiteral("0"), QStringLiteral("Simulated Line 1"), false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

using LineCommands = LineSystemTest;

TEST_F(LineCommands, SwitchTheLineAndTheSchedule) {
    startReady();

    command({QStringLiteral("hello")});
    command({QStringLiteral("AUTO"), QStringLiteral("08:00")});
    spin(500ms);
    EXPECT_TRUE(texts(kChannelCallProgress).isEmpty());

    command({QStringLiteral("HELLO")});
    ASSERT_TRUE(waitFor(kChannelCallProgress, kOpenStatus));

    forget();
    command({QStringLiteral("OFF")});
    ASSERT_TRUE(waitFor(kChannelCallProgress, kClosedStatus));
    EXPECT_TRUE(waitForJournal("CloseLine->Success(0)"));
    auto refused = linesim({"call", "--rings", "1", "--ring-ms", "300"});
    EXPECT_EQ(refused->waitExit(), kNoService);

    forget();
    command({QStringLiteral("ON")});
    ASSERT_TRUE(waitFor(kChannelCallProgress, kOpenStatus));
    auto caller = linesim({"call", "--rings", "1", "--ring-ms", "300"});
    EXPECT_EQ(caller->waitExit(), 0);

    // A schedule whose on- and off-times are equal closes the line at its first tick.
    forget();
    command(
        {QStringLiteral("AUTO"), QStringLiteral("12:00"), QStringLiteral("12:00"), QStringLiteral("extra")});
    ASSERT_TRUE(waitFor(kChannelCallProgress, msg({"LineStatus", "0", "0", "True"})));
    ASSERT_TRUE(waitFor(kChannelCallProgress, msg({"LineStatus", "0", "1", "True"})));

    // "ON" switches the schedule off: the line stays open.
    forget();
    command({QStringLiteral("ON")});
    ASSERT_TRUE(waitFor(kChannelCallProgress, kOpenStatus));
    spin(1500ms);
    EXPECT_EQ(texts(kChannelCallProgress), QStringList{kOpenStatus});

    // "ON" on an open line opens nothing new but reports again.
    const auto opens = sysJournal().count("Tapi1.LineOpen(");
    forget();
    command({QStringLiteral("ON")});
    ASSERT_TRUE(waitFor(kChannelCallProgress, kOpenStatus));
    EXPECT_EQ(sysJournal().count("Tapi1.LineOpen("), opens);
}

// The line's settings changed: an open line is opened again, once the call
// in progress has ended; a closed one stays closed.
TEST_F(LineCommands, ReopenLineOpensTheOpenLineAgainOnceNoCallIsOn) {
    setAnswering(QStringLiteral("chkRunAnsIfNotAnswered"), QStringLiteral("0"));
    startReady();
    const auto opens = [&] { return sysJournal().count("OpenLine:Tapi1.LineOpen(0)->Success(0)"); };
    const auto atStart = opens();
    command({kReopenLine});
    ASSERT_TRUE(waitFor(kChannelCallProgress, kOpenStatus));
    EXPECT_EQ(opens(), atStart + 1);
    EXPECT_EQ(sysJournal().count("CloseLine->Success(0)"), 1);

    // While a call rings, the line waits for its end.
    forget();
    auto caller = linesim({"call", "--rings", "4", "--ring-ms", "400"});
    ASSERT_TRUE(waitFor(kChannelCallProgress, msg({"Tapi_Ring", "0", "1", "False"})));
    command({kReopenLine});
    command({QStringLiteral("HELLO")});
    ASSERT_TRUE(waitFor(kChannelCallProgress, kOpenStatus));
    EXPECT_EQ(opens(), atStart + 1);
    EXPECT_EQ(caller->waitExit(), 0) << caller->errors().toStdString();
    // Opened again after the call's end.
    ASSERT_TRUE(waitUntil([&] {
        const QStringList after = texts(kChannelCallProgress);
        const qsizetype idle = after.indexOf(msg({"Tapi_Idle", "0", "0"}));
        return idle >= 0 && after.lastIndexOf(kOpenStatus) > idle;
    })) << texts(kChannelCallProgress).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(opens(), atStart + 2);
    EXPECT_TRUE(seen(kChannelCallProgress, msg({"Tapi_Ring", "0", "4", "False"})));

    forget();
    command({QStringLiteral("OFF")});
    ASSERT_TRUE(waitFor(kChannelCallProgress, kClosedStatus));
    command({kReopenLine});
    command({QStringLiteral("HELLO")});
    ASSERT_TRUE(waitUntil([&] { return texts(kChannelCallProgress).count(kClosedStatus) == 2; }));
    EXPECT_EQ(opens(), atStart + 2);
}

// Switched off while a call rings, the line enters that call once, as one
// that rang unanswered; the call is no longer the service's to answer, so a
// line switched on again while it still rings leaves it alone and takes the
// next call as usual.
TEST_F(LineCommands, OffAndOnWhileACallRingsEnterThatCallOnce) {
    setAnswering(QStringLiteral("txtNumOfRing"), QStringLiteral("3"));
    startReady();
    auto caller = linesim({"call", "--from", "5550123", "--rings", "6", "--ring-ms", "500"});
    ASSERT_TRUE(waitFor(kChannelCallProgress, msg({"Tapi_Ring", "0", "1", "False"})));
    ASSERT_TRUE(
        waitUntil([&] { return !withKeyword(kChannelCallerId, QStringLiteral("Tapi_CID")).isEmpty(); }));
    forget();
    command({QStringLiteral("OFF")});
    ASSERT_TRUE(waitFor(kChannelEndOfCall, msg({"Tapi_Idle", "0", "0"})));
    ASSERT_TRUE(waitFor(kChannelCallProgress, kClosedStatus));
    command({QStringLiteral("ON")});
    ASSERT_TRUE(waitFor(kChannelCallProgress, kOpenStatus));

    EXPECT_EQ(caller->waitExit(), 0) << caller->errors().toStdString();
    EXPECT_FALSE(caller->has(QStringLiteral("ANSWERED")));
    EXPECT_TRUE(withKeyword(kChannelCallProgress, QStringLiteral("Tapi_Incomming")).isEmpty())
        << texts(kChannelCallProgress).join(QLatin1Char('|')).toStdString();

    // The next call is heard, answered and entered; the first one stays entered once.
    ASSERT_TRUE(callAnsweredAndEnded(
        {"call", "--from", "5550124", "--rings", "6", "--ring-ms", "500", "--hangup-ms", "300"}, 2));
    const auto records = loggedRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].CallerNumber.text(), QStringLiteral("5550123"));
    EXPECT_EQ(records[0].CallType.text(), QStringLiteral("0"));
    EXPECT_EQ(records[1].CallerNumber.text(), QStringLiteral("5550124"));
}

// Another program holding the settings database's write lock (a shell left
// in a transaction, a backup tool) does not hold up the line: "ON" opens it
// at once, the device name it writes is kept and stored once the lock is
// gone, and a call is answered and entered while the lock still holds.
TEST_F(LineCommands, OnWhileAnotherProgramLocksTheSettingsOpensTheLineAtOnce) {
    startReady();
    command({QStringLiteral("OFF")});
    ASSERT_TRUE(waitFor(kChannelCallProgress, kClosedStatus));
    setSetting(kDevices, QStringLiteral("cmbModemDev"), QStringLiteral("A Device Gone"));
    SettingsWriteLock lock(settingsDatabasePath(home.path()));
    ASSERT_TRUE(lock.held());

    forget();
    command({QStringLiteral("ON")});
    ASSERT_TRUE(waitFor(kChannelCallProgress, kOpenStatus));
    auto caller =
        linesim({"call", "--from", "5550123", "--rings", "6", "--ring-ms", "500", "--hangup-ms", "300"});
    ASSERT_TRUE(caller->waitFor(QStringLiteral("ANSWERED"), 20s));
    EXPECT_EQ(caller->waitExit(), 0) << caller->errors().toStdString();
    ASSERT_TRUE(waitUntil(
        [&] { return !withKeyword(kChannelEndOfCall, QStringLiteral("Tapi_Idle")).isEmpty(); }, 20s));
    ASSERT_EQ(loggedRecords().size(), 1u);
    EXPECT_FALSE(sysJournal().contains("Cannot write cmbModemDev"));
    EXPECT_EQ(getSetting(home, kDevices, QStringLiteral("cmbModemDev")), QStringLiteral("A Device Gone"));

    lock.release();
    EXPECT_TRUE(waitUntil([&] {
        return getSetting(home, kDevices, QStringLiteral("cmbModemDev")) ==
               QStringLiteral("Simulated Line 1");
    }));
    EXPECT_TRUE(waitForJournal("Settings->The settings database is free again"));
}

// A program that shuts every reader out of the settings (a backup tool, a
// shell with an exclusive lock) as the service starts does not end it: the
// service says it waits, in the journal and to the desktop, stays up, and
// opens the line and answers once the lock is gone.
TEST_F(LineCommands, AStartWhileAnotherProgramShutsTheSettingsWaitsAndAnswersOnceFree) {
    setSetting(kLineStat, QStringLiteral("cmbLineStat"), QStringLiteral("0"));
    SettingsExclusiveLock lock(settingsDatabasePath(home.path()));
    ASSERT_TRUE(lock.held());
    startService();
    ASSERT_TRUE(waitForJournal("is locked by another program that lets no one read it", 20s))
        << sysJournal().constData();
    ASSERT_TRUE(waitUntil([&] {
        return !withKeyword(kChannelCallProgress, QStringLiteral("ServiceNotice")).isEmpty();
    })) << texts(kChannelCallProgress).join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(withKeyword(kChannelCallProgress, QStringLiteral("ServiceNotice"))
                    .first()
                    .contains(QStringLiteral("the answering service starts as soon as it is free")));

    EXPECT_EQ(svc->state(), QProcess::Running) << svc->readAllStandardError().constData();
    EXPECT_FALSE(seen(kChannelCallProgress, kOpenStatus));

    lock.release();
    ASSERT_TRUE(waitForJournal("The settings database is free again", 20s)) << sysJournal().constData();
    ASSERT_TRUE(waitFor(kChannelCallProgress, kOpenStatus, 20s))
        << texts(kChannelCallProgress).join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(callAnsweredAndEnded(
        {"call", "--from", "5550123", "--rings", "6", "--ring-ms", "500", "--hangup-ms", "300"}, 1));
    ASSERT_EQ(loggedRecords().size(), 1u);
}

using LineKeeping = LineSystemTest;

TEST_F(LineKeeping, ALostLineIsJournalledAndOpenedAgain) {
    setAnswering(QStringLiteral("txtNumOfRing"), QStringLiteral("1"));
    startReady();
    // The far end's way in vanishes.
    ASSERT_TRUE(QFile::remove(home.file(QStringLiteral("Ports/Line1.sock"))));
    ASSERT_TRUE(waitForJournal("LineLost(0)->The line was lost (the line's socket "));
    ASSERT_TRUE(waitForJournal("LineLost(0)->The line is open again(0)"));
    EXPECT_TRUE(waitFor(kChannelCallProgress, kUnavailableStatus));
    EXPECT_FALSE(seen(kChannelCallProgress, kClosedStatus));
    EXPECT_TRUE(waitFor(kChannelCallProgress, kOpenStatus));
    auto caller = linesim({"call", "--rings", "3", "--ring-ms", "300", "--hangup-ms", "500"});
    EXPECT_EQ(caller->waitExit(), 0) << caller->errors().toStdString();
    EXPECT_TRUE(caller->has(QStringLiteral("ANSWERED")));

    // Closed on purpose, it stays closed.
    forget();
    command({QStringLiteral("OFF")});
    ASSERT_TRUE(waitFor(kChannelCallProgress, kClosedStatus));
    spin(1500ms);
    EXPECT_FALSE(seen(kChannelCallProgress, kOpenStatus));
}

// Another process (a service of this installation still ending) holds the
// line as the service starts: the service waits for it, says so once, and
// takes the line as soon as it is free.
TEST_F(LineKeeping, ALineHeldAtTheStartIsTakenOnceItIsFree) {
    setAnswering(QStringLiteral("txtNumOfRing"), QStringLiteral("1"));
    ASSERT_TRUE(QDir().mkpath(home.file(QStringLiteral("Ports"))));
    UniqueFd held(::open(QFile::encodeName(home.file(QStringLiteral("Ports/Line1.lock"))).constData(),
                         O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(held.valid());
    ASSERT_EQ(::flock(held.get(), LOCK_EX | LOCK_NB), 0);
    startService();
    const QByteArray waiting =
        "OpenLine(0)->The line is held by another program; it is opened as soon as that "
        "program lets go of it(1)";
    ASSERT_TRUE(waitForJournal(waiting, 30s)) << sysJournal().constData();
    EXPECT_TRUE(waitFor(kChannelCallProgress, kUnavailableStatus));
    // Held for a few of its tries (one a second), it says so only once.
    spin(2500ms);
    EXPECT_EQ(sysJournal().count(waiting), 1);

    held.reset();
    ASSERT_TRUE(waitForJournal("OpenLine(0)->The line is free and open now(0)", 30s))
        << sysJournal().constData();
    EXPECT_TRUE(waitFor(kChannelCallProgress, kOpenStatus));
    auto caller = linesim({"call", "--rings", "3", "--ring-ms", "300", "--hangup-ms", "500"});
    EXPECT_EQ(caller->waitExit(), 0) << caller->errors().toStdString();
    EXPECT_TRUE(caller->has(QStringLiteral("ANSWERED")));
    EXPECT_EQ(sysJournal().count(waiting), 1);
}

TEST_F(LineKeeping, ManyConnectionsOnTheLineChannelLeaveTheLineWorking) {
    // Fewer descriptors than the connections held.
    launcher = QStringList{QStringLiteral("prlimit"), QStringLiteral("--nofile=512:512")};
    setAnswering(QStringLiteral("txtNumOfRing"), QStringLiteral("1"));
    startReady();
    uDi probe;
    ASSERT_TRUE(probe.Connect(kChannelLineCommand));
    std::vector<int> held;
    for (const QString& name :
         QDir(probe.channelFolder()).entryList({QStringLiteral("*.sock")}, QDir::System)) {
        // The service's controls, not this process's own.
        if (name.startsWith(QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-')))
            continue;
        const QString path = probe.channelFolder() + QLatin1Char('/') + name;
        for (int i = 0; i < 600; ++i) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray native = QFile::encodeName(path);
            std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
            if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
                held.push_back(fd);
            else if (fd >= 0)
                ::close(fd);
        }
    }
    ASSERT_GE(held.size(), 600u);
    spin(1s);

    // The line still answers, and the line engine still hears the desktop.
    auto caller = linesim({"call", "--rings", "3", "--ring-ms", "300", "--hangup-ms", "500"});
    EXPECT_EQ(caller->waitExit(), 0) << caller->errors().toStdString();
    EXPECT_TRUE(caller->has(QStringLiteral("ANSWERED")));
    forget();
    auto hello =
        startProgram(QStringLiteral("zoltmsg"),
                     {QStringLiteral("send"), QStringLiteral("208"), QStringLiteral("HELLO")}, home.path());
    EXPECT_TRUE(hello->waitForFinished(10000));
    EXPECT_TRUE(waitFor(kChannelCallProgress, kOpenStatus));
    EXPECT_FALSE(sysJournal().contains("The line was lost"));
    for (const int fd : held)
        ::close(fd);
}

TEST_F(LineKeeping, TheDescriptorLimitIsRaisedToTheHardLimit) {
    launcher = QStringList{QStringLiteral("prlimit"), QStringLiteral("--nofile=256:2048")};
    startReady();
    QFile limits(QStringLiteral("/proc/%1/limits").arg(svc->processId()));
    ASSERT_TRUE(limits.open(QIODevice::ReadOnly));
    const QByteArray text = limits.readAll();
    const auto at = text.indexOf("Max open files");
    ASSERT_GE(at, 0);
    const QList<QByteArray> fields = text.mid(at, text.indexOf('\n', at) - at).simplified().split(' ');
    ASSERT_GE(fields.size(), 5);
    EXPECT_EQ(fields[3], "2048");
    EXPECT_EQ(fields[4], "2048");
}

// Closed for the end only: the report says so, and the desktop keeps the
// owner's line mode for the next service.
TEST_F(LineCommands, UnloadReportsTheLineClosedForTheServicesEnd) {
    startReady();
    stopService();
    EXPECT_EQ(svc->exitCode(), 0);
    EXPECT_TRUE(waitFor(kChannelCallProgress, msg({"LineStatus", "0", "1", "False", "ServiceEnds"})));
    EXPECT_TRUE(sysJournal().contains("CloseLine->Success(0)"));
}

} // namespace
} // namespace zolt::test
