// The service on a disk that is full or out of files: it starts, answers
// only the calls it can keep and leaves the others ringing, and gets the
// disk's room back as soon as the owner makes some. The file systems are
// tmpfs, or ext4 where the test says so, mounted for the test (root only).
#include "FullDiskSystem.h"

#include "common/AppFolder.h"
#include "common/ChannelMessage.h"
#include "platform/channel/ChannelFolder.h"
#include "tests/support/Programs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <tuple>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace zolt::test {
namespace {

const QString kJournal = QStringLiteral("Journal/12-13-2026_Sys.txt");
const QByteArray kLeftRinging = "the answering machine leaves calls ringing until the disk has room again";
const QByteArray kAnsweredAgain = "the answering machine answers them again";

class FullDiskAnsweringTest : public FullDiskSystemTest {
protected:
    void mountDisk(const QString& relative, qint64 files = 0, SmallDisk::Kind kind = SmallDisk::Kind::Tmpfs) {
        FullDiskSystemTest::mountDisk(relative, files, kind);
        if (IsSkipped() || HasFatalFailure())
            return;
        quickAnswering();
        toneFile(3.5);
    }

    // A caller who leaves a message of about two seconds, or hangs up after
    // rings unanswered rings.
    std::unique_ptr<LinesimRun> call(int n, int rings = 10) {
        return linesim({"call", "--ring-ms", "300", "--rings", QString::number(rings), "--from",
                        QString::number(5550300 + n), "--name", "Ann Lee", "--say-at-answer", "--say",
                        toneFile(3.5), "--hangup-ms", "3500"});
    }
    // The n-th call of the test, answered or left to ring.
    void wholeCall(int n, int calls, bool answered = true) {
        SCOPED_TRACE(n);
        auto caller = call(n, answered ? 10 : 3);
        ASSERT_EQ(caller->waitExit(30s), 0) << caller->errors().toStdString();
        ASSERT_TRUE(waitIdle(calls, 30s));
        EXPECT_EQ(answeredAtRing(*caller) > 0, answered);
    }

    QStringList numbers() const {
        QStringList found;
        for (const CallRecord& rec : records())
            found << rec.CallerNumber.text();
        return found;
    }
    // The notices on 207 that say text.
    qsizetype notices(const QByteArray& text) const {
        qsizetype n = 0;
        for (const QString& notice : withKeyword(kChannelCallProgress, kServiceNotice))
            n += notice.contains(QString::fromLatin1(text)) ? 1 : 0;
        return n;
    }

    // The n-th call's caller number.
    static QString number(int n) { return QString::number(5550300 + n); }

    // On a full disk with room for answered more messages: those calls are
    // answered, the next two ring unanswered, kept of them kept pending on
    // disk meanwhile; once the disk has room the line says so before any call,
    // every call is entered once, and the next call is answered again.
    void leftRingingUntilTheDiskHasRoom(int answered, int kept) {
        int calls = 0;
        for (; calls < answered; ++calls)
            wholeCall(calls + 1, calls + 1);
        // What the messages left of the room set aside for them is taken too.
        disk().fill();
        wholeCall(calls + 1, calls + 1, false);
        wholeCall(calls + 2, calls + 2, false);
        calls += 2;
        EXPECT_EQ(pendingFiles().filter(QStringLiteral(".call")).size(), kept);
        EXPECT_EQ(notices(kLeftRinging), 1);
        EXPECT_EQ(sysJournal().count(kLeftRinging), 1) << sysJournal().constData();
        EXPECT_TRUE(
            waitFor(kChannelCallProgress, msg({"LineStatus", "0", "0", "False", "LeftRinging"}), 10s));

        disk().free();
        QStringList all;
        for (int n = 1; n <= calls; ++n)
            all << number(n);
        const auto entered = [&] {
            const QStringList now = numbers();
            return std::all_of(all.cbegin(), all.cend(),
                               [&](const QString& number) { return now.contains(number); });
        };
        EXPECT_TRUE(waitUntil(entered, 30s)) << numbers().join(' ').toStdString();
        // Said before any call rings.
        EXPECT_TRUE(waitUntil([&] { return notices(kAnsweredAgain) == 1; }, 30s));
        EXPECT_TRUE(waitUntil(
            [&] {
                const QStringList statuses = withKeyword(kChannelCallProgress, QStringLiteral("LineStatus"));
                return !statuses.isEmpty() && !statuses.last().contains(QStringLiteral("LeftRinging"));
            },
            10s));
        ++calls;
        wholeCall(calls, calls);
        EXPECT_EQ(notices(kAnsweredAgain), 1);
        EXPECT_EQ(sysJournal().count(kAnsweredAgain), 1) << sysJournal().constData();
        all << number(calls);
        EXPECT_TRUE(waitUntil(entered, 30s)) << numbers().join(' ').toStdString();
        for (const QString& number : std::as_const(all))
            EXPECT_EQ(numbers().count(number), 1) << number.toStdString();
    }

    // The record of the n-th call, once entered.
    std::optional<CallRecord> recordOf(int n) const {
        for (const CallRecord& rec : records()) {
            if (rec.CallerNumber.text() == number(n))
                return rec;
        }
        return std::nullopt;
    }
};

// A test on each kind of disk.
class FullDiskAnsweringKindTest : public FullDiskAnsweringTest, public DiskKinds {
protected:
    void mountDisk(const QString& relative, qint64 files = 0) {
        FullDiskAnsweringTest::mountDisk(relative, files, GetParam());
    }
};

// Stopped cleanly, the disk filled, started again: the settings open on the
// full disk, whether the files they are shared through were left or lost
// since, and the service answers a call, which is entered once the disk has
// room; nothing calls the settings damaged.
class FullDiskStartTest : public FullDiskAnsweringTest,
                          public testing::WithParamInterface<std::tuple<SmallDisk::Kind, bool>> {};

TEST_P(FullDiskStartTest, TheServiceStartsOnAFullDiskAfterACleanStopAndKeepsTheCallsItAnswers) {
    const bool sharedFilesLost = std::get<1>(GetParam());
    mountDisk(QString(), 0, std::get<0>(GetParam()));
    if (IsSkipped() || HasFatalFailure())
        return;
    startCalls();
    stopService();
    ASSERT_EQ(svc->exitCode(), 0);
    if (sharedFilesLost) {
        QFile::remove(home.file(QStringLiteral("Settings.db-shm")));
        QFile::remove(home.file(QStringLiteral("Settings.db-wal")));
    }
    disk().fill();
    forget();
    startCalls();
    wholeCall(1, 1);
    EXPECT_EQ(svc->state(), QProcess::Running);

    disk().free();
    EXPECT_TRUE(waitUntil([&] { return listed() == firstRecords(1); }, 30s))
        << lastList().join(' ').toStdString();
    EXPECT_EQ(numbers(), QStringList{QStringLiteral("5550301")});
    stopService();
    const QByteArray said = sysJournal() + svc->readAllStandardError();
    EXPECT_FALSE(said.contains("damaged")) << said.constData();
    if (sharedFilesLost) {
        EXPECT_TRUE(said.contains("is full (No space left on device): the settings are read as they stand"))
            << said.constData();
    }
}

INSTANTIATE_TEST_SUITE_P(SharedFiles, FullDiskStartTest,
                         testing::Combine(kDiskKinds, testing::Values(false, true)),
                         [](const testing::TestParamInfo<std::tuple<SmallDisk::Kind, bool>>& param) {
                             const SmallDisk::Kind kind = std::get<0>(param.param);
                             return (kind == SmallDisk::Kind::Tmpfs ? std::string() : SmallDisk::name(kind)) +
                                    (std::get<1>(param.param) ? "Lost" : "Left");
                         });

// The owner's last change of the ring count, still in the settings' log when
// the service stopped, counts on a full disk that lost the settings'
// shared-memory file: the service answers at the changed ring.
TEST_P(FullDiskAnsweringKindTest, TheLastChangeInTheSettingsLogCountsOnAFullDisk) {
    mountDisk(QString());
    if (IsSkipped() || HasFatalFailure())
        return;
    startCalls();
    stopService();
    ASSERT_EQ(svc->exitCode(), 0);
    // A program that closes without moving its log into the main file.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(settingsDatabasePath(home.path())).constData(), &db), SQLITE_OK);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    EXPECT_EQ(sqlite3_exec(db,
                           "PRAGMA wal_autocheckpoint=0; UPDATE vals SET data=CAST('3' AS BLOB) "
                           "WHERE name='txtNumOfRing' AND key_id IN "
                           "(SELECT id FROM keys WHERE path LIKE '%\\Answer\\TabAnsweringMachine')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_EQ(sqlite3_changes(db), 1);
    sqlite3_close(db);
    ASSERT_GT(QFile(home.file(QStringLiteral("Settings.db-wal"))).size(), 32);
    ASSERT_TRUE(QFile::remove(home.file(QStringLiteral("Settings.db-shm"))));
    disk().fill();

    forget();
    startCalls();
    auto caller = call(1, 6);
    ASSERT_EQ(caller->waitExit(30s), 0) << caller->errors().toStdString();
    EXPECT_EQ(answeredAtRing(*caller), 3) << caller->lines().join(' ').toStdString();
    const QByteArray said = sysJournal() + svc->readAllStandardError();
    EXPECT_FALSE(said.contains("not in force")) << said.constData();
}

// Once the disk has not the room for a caller's message (what was set
// aside for one taken, or never made), the answering machine leaves calls
// ringing and says so once on 207 and in the journal, and in the line's
// status while it lasts; the calls that rang are kept pending in the files
// set aside for calls. Once the disk has room all of them are entered, the
// line's status says so, and the next call is answered again.
TEST_P(FullDiskAnsweringKindTest, CallsBeyondWhatWasSetAsideAreLeftRinging) {
    mountDisk(QStringLiteral("Data"));
    if (IsSkipped() || HasFatalFailure())
        return;
    // Earlier calls made the day's folder, and took all but two of the files set aside.
    ASSERT_TRUE(QDir().mkpath(home.file(kDayFolder)));
    startCalls();
    disk().fill();
    for (int n = 3; n <= 32; ++n)
        ASSERT_TRUE(QFile::remove(home.file(QStringLiteral("Data/.Reserve/%1").arg(n))));
    disk().fill();
    // The first call's message takes the room set aside and its record
    // one of the files; the first call left ringing takes the last one.
    leftRingingUntilTheDiskHasRoom(1, 1);
}

TEST_P(FullDiskAnsweringKindTest, WithNothingSetAsideCallsAreLeftRinging) {
    mountDisk(QStringLiteral("Data"));
    if (IsSkipped() || HasFatalFailure())
        return;
    disk().fill();
    startCalls();
    EXPECT_EQ(sysJournal().count("The space set aside to keep calls on a full disk cannot be made whole: it "
                                 "keeps 0 of 32 calls and no caller's message"),
              1)
        << sysJournal().constData();
    leftRingingUntilTheDiskHasRoom(0, 0);
}

// Out of room or out of files, with the reserve whole: the day's first
// caller is answered and their message is kept whole (the reserve gives the
// day's folders what they take of the disk); the next callers are left
// ringing rather than greeted into a message the disk could not keep, and
// each of their calls is kept where a crash leaves it: after a kill and a
// start on a disk with room, all three are entered and listed once.
struct MessageCase {
    SmallDisk::Kind kind;
    bool outOfFiles;
};

void PrintTo(const MessageCase& c, std::ostream* os) {
    *os << SmallDisk::name(c.kind) << (c.outOfFiles ? " out of files" : " out of room");
}

class FullDiskMessageTest : public FullDiskAnsweringTest, public testing::WithParamInterface<MessageCase> {
protected:
    bool outOfFiles() const { return GetParam().outOfFiles; }
    void mount() { mountDisk(QStringLiteral("Data"), outOfFiles() ? 256 : 0, GetParam().kind); }
    void fill() {
        if (outOfFiles())
            disk().fillFiles();
        else
            disk().fill();
    }
    void free() {
        if (outOfFiles())
            disk().freeFiles();
        else
            disk().free();
    }
};

TEST_P(FullDiskMessageTest, OnlyACallerWhoseMessageCanBeKeptIsAnsweredAndTheOthersSurviveACrash) {
    mount();
    if (IsSkipped() || HasFatalFailure())
        return;
    startCalls();
    fill();
    wholeCall(1, 1);
    // What the message left of the room set aside for it is taken too.
    fill();
    wholeCall(2, 2, false);
    wholeCall(3, 3, false);

    svc->kill();
    ASSERT_TRUE(svc->waitForFinished(5000));
    free();
    forget();
    startCalls();
    const QStringList entered = numbers();
    EXPECT_EQ(QSet<QString>(entered.cbegin(), entered.cend()),
              (QSet<QString>{number(1), number(2), number(3)}));
    EXPECT_EQ(listed(), firstRecords(3));
    EXPECT_EQ(lastList().size(), 3);
    EXPECT_EQ(pendingFiles(), QStringList());
    const auto first = recordOf(1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->CallType.text(), QStringLiteral("2"));
    EXPECT_NE(first->MsgLength.text(), QStringLiteral("0:00:00"));
    EXPECT_GT(QFileInfo(messagePath(*first)).size(), 44 + 16000);
    EXPECT_FALSE(sysJournal().contains("failed: No space left on device")) << sysJournal().constData();
    // The calls left ringing were kept on disk: the start entered them.
    for (const int n : {2, 3}) {
        EXPECT_EQ(sysJournal().count("RecoverMessages->Recovered the call of Ann Lee (" +
                                     number(n).toLatin1() + ')'),
                  1)
            << sysJournal().constData();
    }
}

INSTANTIATE_TEST_SUITE_P(Disk, FullDiskMessageTest,
                         testing::Values(MessageCase{SmallDisk::Kind::Tmpfs, false},
                                         MessageCase{SmallDisk::Kind::Tmpfs, true},
                                         MessageCase{SmallDisk::Kind::Ext4, false},
                                         MessageCase{SmallDisk::Kind::Ext4, true}),
                         [](const testing::TestParamInfo<MessageCase>& param) {
                             const std::string kind = param.param.kind == SmallDisk::Kind::Tmpfs
                                                          ? ""
                                                          : SmallDisk::name(param.param.kind);
                             return kind + (param.param.outOfFiles ? "OutOfFiles" : "OutOfRoom");
                         });

// The disk has blocks left but takes no more files: a call answered then is
// kept in a file set aside for it, so that, after a crash, the next start
// gives it its recent-calls line.
TEST_P(FullDiskAnsweringKindTest, ACallOnADiskOutOfFilesKeepsItsLineAcrossACrash) {
    mountDisk(QStringLiteral("Data"), 256);
    if (IsSkipped() || HasFatalFailure())
        return;
    startCalls();
    wholeCall(1, 1);
    ASSERT_EQ(listed(), firstRecords(1));
    disk().fillFiles();
    wholeCall(2, 2);
    // Kept pending by the end of the call, which may still be at it.
    EXPECT_TRUE(waitUntil([&] { return pendingFiles().size() == 1; }, 20s))
        << pendingFiles().join(' ').toStdString();

    svc->kill();
    ASSERT_TRUE(svc->waitForFinished(5000));
    disk().freeFiles();
    forget();
    startCalls();
    EXPECT_EQ(numbers(), (QStringList{QStringLiteral("5550301"), QStringLiteral("5550302")}));
    EXPECT_EQ(listed(), firstRecords(2));
    EXPECT_EQ(lastList().size(), 2);
    EXPECT_EQ(pendingFiles(), QStringList());
}

// The journal filled the disk and the owner removes it: the service holds
// no part of it, so its space comes back and the call waiting for room is
// entered within seconds, with no other call.
TEST_P(FullDiskAnsweringKindTest, ARemovedJournalGivesItsSpaceBackAtOnce) {
    mountDisk(QString());
    if (IsSkipped() || HasFatalFailure())
        return;
    startCalls();
    wholeCall(1, 1);
    // The room set aside for a message was taken by an earlier one: the
    // next call rings on, kept pending.
    ASSERT_TRUE(QFile::remove(home.file(QStringLiteral("Data/.Reserve/message"))));
    {
        // The journal grows until the disk is full.
        const int fd = ::open(QFile::encodeName(home.file(kJournal)).constData(), O_WRONLY | O_APPEND);
        ASSERT_GE(fd, 0);
        const QByteArray block(64 * 1024, 'j');
        for (int size = block.size(); size > 0;) {
            if (::write(fd, block.constData(), size_t(size)) < 0)
                size /= 2;
        }
        ::close(fd);
    }
    wholeCall(2, 2, false);
    EXPECT_EQ(listed(), firstRecords(1));

    ASSERT_TRUE(QFile::remove(home.file(kJournal)));
    EXPECT_TRUE(waitUntil([&] { return listed() == firstRecords(2); }, 20s))
        << lastList().join(' ').toStdString();
    EXPECT_EQ(numbers(), (QStringList{QStringLiteral("5550301"), QStringLiteral("5550302")}));
}

// Calls left ringing where the reserve has no file left for them (its slots
// keep them), or where it was never made (the runtime folder keeps them): no
// call has a file of its own, yet after a kill and a start on a disk with
// room each is entered and listed once.
struct RungCase {
    const char* name;
    bool setAside;
    bool outOfFiles;
    SmallDisk::Kind kind = SmallDisk::Kind::Tmpfs;
};
void PrintTo(const RungCase& c, std::ostream* os) {
    *os << c.name;
}

class FullDiskRungCallsTest : public FullDiskAnsweringTest, public testing::WithParamInterface<RungCase> {
protected:
    // Two calls ring on a full disk whose reserve keeps no file for them
    // (used up, or never made): neither has a file of its own.
    void ringTwoCalls() {
        mountDisk(QStringLiteral("Data"), GetParam().outOfFiles ? 256 : 0, GetParam().kind);
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(QDir().mkpath(home.file(kDayFolder)));
        if (!GetParam().setAside)
            fill();
        startCalls();
        if (GetParam().setAside) {
            // Earlier calls took every file set aside, and the message's room.
            for (int n = 1; n <= 32; ++n)
                ASSERT_TRUE(QFile::remove(home.file(QStringLiteral("Data/.Reserve/%1").arg(n))));
            ASSERT_TRUE(QFile::remove(home.file(QStringLiteral("Data/.Reserve/message"))));
            fill();
        }
        wholeCall(1, 1, false);
        wholeCall(2, 2, false);
        EXPECT_EQ(pendingFiles(), QStringList());
        EXPECT_EQ(sysJournal().count("it is kept in the runtime folder"), GetParam().setAside ? 0 : 2)
            << sysJournal().constData();
    }
    // Nothing is kept for them any more: a later start enters nothing again.
    void enteredOnceAcrossAStart() {
        QFile slotFile(home.file(QStringLiteral("Data/.Reserve/calls")));
        if (slotFile.open(QIODevice::ReadOnly)) {
            EXPECT_FALSE(slotFile.readAll().contains("ZCS1"));
        }
        svc->kill();
        ASSERT_TRUE(svc->waitForFinished(5000));
        forget();
        startCalls();
        EXPECT_EQ(sorted(numbers()), (QStringList{number(1), number(2)}))
            << numbers().join(' ').toStdString();
        EXPECT_EQ(lastList().size(), 2);
    }
    static QStringList sorted(QStringList list) {
        list.sort();
        return list;
    }
    void fill() {
        if (GetParam().outOfFiles)
            disk().fillFiles();
        else
            disk().fill();
    }
    void free() {
        if (GetParam().outOfFiles)
            disk().freeFiles();
        else
            disk().free();
    }
};

TEST_P(FullDiskRungCallsTest, CallsLeftRingingSurviveAKill) {
    ringTwoCalls();
    if (IsSkipped() || HasFatalFailure())
        return;
    svc->kill();
    ASSERT_TRUE(svc->waitForFinished(5000));
    free();
    forget();
    startCalls();
    EXPECT_EQ(sorted(numbers()), (QStringList{number(1), number(2)})) << numbers().join(' ').toStdString();
    EXPECT_EQ(listed(), firstRecords(2));
    for (const int n : {1, 2}) {
        EXPECT_EQ(sysJournal().count("RecoverMessages->Recovered the call of Ann Lee (" +
                                     number(n).toLatin1() + ')'),
                  1)
            << sysJournal().constData();
    }
    enteredOnceAcrossAStart();
}

// The disk gets room while the service runs: the calls are entered from
// where they were kept, within seconds.
TEST_P(FullDiskRungCallsTest, CallsLeftRingingAreEnteredOnceTheDiskHasRoom) {
    ringTwoCalls();
    if (IsSkipped() || HasFatalFailure())
        return;
    free();
    EXPECT_TRUE(waitUntil([&] { return listed() == firstRecords(2); }, 30s))
        << lastList().join(' ').toStdString();
    EXPECT_EQ(sorted(numbers()), (QStringList{number(1), number(2)})) << numbers().join(' ').toStdString();
    EXPECT_TRUE(waitUntil([&] { return sysJournal().count("now that the disk takes it") == 2; }, 10s))
        << sysJournal().constData();
    enteredOnceAcrossAStart();
}

INSTANTIATE_TEST_SUITE_P(
    Disk, FullDiskRungCallsTest,
    testing::Values(RungCase{"ReserveUsedUpOutOfRoom", true, false},
                    RungCase{"ReserveUsedUpOutOfFiles", true, true},
                    RungCase{"NothingSetAsideOutOfRoom", false, false},
                    RungCase{"NothingSetAsideOutOfFiles", false, true},
                    RungCase{"Ext4ReserveUsedUpOutOfRoom", true, false, SmallDisk::Kind::Ext4},
                    RungCase{"Ext4NothingSetAsideOutOfFiles", false, true, SmallDisk::Kind::Ext4}),
    [](const testing::TestParamInfo<RungCase>& param) { return std::string(param.param.name); });

// A power cut right after the service was killed: every call it kept
// survives, each in its record and its recent-calls line. Calls that rang on
// a full disk were kept in the reserve's files, or in its slots once those
// are used up; a call answered on a disk with room was entered and listed.
struct PowerCutCase {
    const char* name;
    SmallDisk::Kind kind;
    enum { Entered, InReserveFiles, InSlots } kept;
};
void PrintTo(const PowerCutCase& c, std::ostream* os) {
    *os << c.name;
}

class FullDiskPowerCutTest : public FullDiskAnsweringTest,
                             public testing::WithParamInterface<PowerCutCase> {};

TEST_P(FullDiskPowerCutTest, WhatWasKeptSurvivesAPowerCut) {
    mountDisk(QStringLiteral("Data"), 0, GetParam().kind);
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_TRUE(QDir().mkpath(home.file(kDayFolder)));
    startCalls();
    const bool answered = GetParam().kept == PowerCutCase::Entered;
    if (!answered) {
        // No room for a message: the calls ring on.
        ASSERT_TRUE(QFile::remove(home.file(QStringLiteral("Data/.Reserve/message"))));
        for (int n = 1; GetParam().kept == PowerCutCase::InSlots && n <= 32; ++n)
            ASSERT_TRUE(QFile::remove(home.file(QStringLiteral("Data/.Reserve/%1").arg(n))));
        disk().fill();
    }
    wholeCall(1, 1, answered);
    wholeCall(2, 2, answered);
    svc->kill();
    ASSERT_TRUE(svc->waitForFinished(5000));
    ASSERT_TRUE(disk().powerCut()) << disk().reason().toStdString();
    // A power cut empties the runtime folder too.
    QString error;
    QDir(channel::prepareInstallationFolder(&error) + QStringLiteral("/Calls")).removeRecursively();
    disk().free();
    forget();
    startCalls();
    // Entered in whatever order the start finds them.
    QStringList entered = numbers();
    entered.sort();
    EXPECT_EQ(entered, (QStringList{number(1), number(2)})) << entered.join(' ').toStdString();
    EXPECT_EQ(listed(), firstRecords(2)) << lastList().join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Disk, FullDiskPowerCutTest,
    testing::Values(PowerCutCase{"Ext4Entered", SmallDisk::Kind::Ext4, PowerCutCase::Entered},
                    PowerCutCase{"Ext4InReserveFiles", SmallDisk::Kind::Ext4, PowerCutCase::InReserveFiles},
                    PowerCutCase{"Ext4InSlots", SmallDisk::Kind::Ext4, PowerCutCase::InSlots},
                    PowerCutCase{"XfsEntered", SmallDisk::Kind::Xfs, PowerCutCase::Entered},
                    PowerCutCase{"XfsInReserveFiles", SmallDisk::Kind::Xfs, PowerCutCase::InReserveFiles},
                    PowerCutCase{"XfsInSlots", SmallDisk::Kind::Xfs, PowerCutCase::InSlots},
                    PowerCutCase{"BtrfsEntered", SmallDisk::Kind::Btrfs, PowerCutCase::Entered},
                    PowerCutCase{"BtrfsInReserveFiles", SmallDisk::Kind::Btrfs, PowerCutCase::InReserveFiles},
                    PowerCutCase{"BtrfsInSlots", SmallDisk::Kind::Btrfs, PowerCutCase::InSlots}),
    [](const testing::TestParamInfo<PowerCutCase>& param) { return std::string(param.param.name); });

// The day's first call on a disk out of files whose reserve has nothing
// left to give for its folder: the day folder cannot be made, so neither its
// record nor a message could be kept there; the call rings on, and the start
// after a kill enters it in its day.
TEST_P(FullDiskAnsweringKindTest, ADayFolderTheDiskCannotMakeLeavesTheCallRinging) {
    mountDisk(QStringLiteral("Data"), 256);
    if (IsSkipped() || HasFatalFailure())
        return;
    startCalls();
    QDir(home.file(kDayFolder)).removeRecursively();
    // Earlier calls took every file set aside, and the message's room.
    for (int n = 1; n <= 32; ++n)
        ASSERT_TRUE(QFile::remove(home.file(QStringLiteral("Data/.Reserve/%1").arg(n))));
    ASSERT_TRUE(QFile::remove(home.file(QStringLiteral("Data/.Reserve/message"))));
    disk().fillFiles();
    wholeCall(1, 1, false);
    EXPECT_FALSE(QFileInfo::exists(home.file(kDayFolder)));
    EXPECT_FALSE(sysJournal().contains("failed: No space left on device")) << sysJournal().constData();

    svc->kill();
    ASSERT_TRUE(svc->waitForFinished(5000));
    disk().freeFiles();
    forget();
    startCalls();
    EXPECT_EQ(numbers(), QStringList{number(1)});
    EXPECT_EQ(listed(), firstRecords(1));
    EXPECT_EQ(pendingFiles(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Disk, FullDiskAnsweringKindTest, kDiskKinds, diskKindName);

} // namespace
} // namespace zolt::test
