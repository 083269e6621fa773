// Whole calls on a small real file system that fills up: every call ends up
// with its whole record and its recent-calls line, once the disk has room
// again or at the latest at the next start, and the journal says what
// happened. The file system is a tmpfs or an ext4 disk mounted for the test
// (root only).
#include "FullDiskSystem.h"

#include "common/ChannelMessage.h"
#include "tests/support/CallStoreCheck.h"
#include "tests/support/Programs.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

using namespace std::chrono_literals;

namespace zolt::test {
namespace {

const QString kJournal = QStringLiteral("Journal/12-13-2026_Sys.txt");

class FullDiskTest : public FullDiskSystemTest {
protected:
    // A caller who leaves a message of about two seconds.
    std::unique_ptr<LinesimRun> call(int n, int hangupMs = 3500) {
        return linesim({"call", "--ring-ms", "300", "--from", QString::number(5550300 + n), "--name",
                        "Ann Lee", "--say-at-answer", "--say", toneFile(hangupMs / 1000.0), "--hangup-ms",
                        QString::number(hangupMs)});
    }
    void wholeCall(int n, int calls) {
        SCOPED_TRACE(n);
        auto caller = call(n);
        ASSERT_EQ(caller->waitExit(30s), 0) << caller->errors().toStdString();
        ASSERT_TRUE(waitIdle(calls, 30s));
    }

    // The n-th call, answered on a full disk on the room set aside for its
    // message; the disk is filled again while the message is recorded.
    void answeredAndFilledAgain(int n, int calls) {
        SCOPED_TRACE(n);
        const auto recordings = [&] {
            return withKeyword(kChannelCallProgress, QStringLiteral("RecMessage")).size();
        };
        const qsizetype before = recordings();
        auto caller = call(n);
        ASSERT_TRUE(waitUntil([&] { return recordings() > before; }, 20s));
        disk().fill();
        ASSERT_EQ(caller->waitExit(30s), 0) << caller->errors().toStdString();
        ASSERT_TRUE(waitIdle(calls, 30s));
    }

    // Whole lines to the system journal until its next line starts a few
    // bytes before the end of a block, as another writer of the journal
    // would: a line the full disk then cuts is certain to come.
    void journalNearABlockEnd() {
        QFile f(home.file(kJournal));
        ASSERT_TRUE(f.open(QIODevice::Append));
        const qint64 room = 4096 - f.size() % 4096;
        const QByteArray head = "10:15:30 AM : FullDiskTest->";
        const qint64 fill = room < 64 ? room + 4096 - 20 : room - 20;
        f.write(head + QByteArray(fill - head.size() - 5, 'x') + "(0)\r\n");
    }

    // Empty wave files in the day folder.
    QStringList emptyFiles() const {
        QStringList found;
        QDirIterator it(home.file(kDayFolder), {QStringLiteral("*.wav"), QStringLiteral("*.part")},
                        QDir::Files | QDir::Hidden);
        while (it.hasNext()) {
            it.next();
            if (it.fileInfo().size() == 0)
                found << it.fileName();
        }
        return found;
    }
};

class FullDiskKindTest : public FullDiskTest, public DiskKinds {
protected:
    void mountDisk(const QString& relative) { FullDiskTest::mountDisk(relative, 0, GetParam()); }
};

// Five calls, the disk filled, four calls while it is full (the first
// answered on the room set aside for its message, the others left ringing),
// space freed, a call, a restart: all ten calls have whole records, each
// named once by the recent-calls list, with their messages where they have one; the journal's
// lines are whole and it counts the lines the full disk cost it.
TEST_P(FullDiskKindTest, CallsEndedWhileTheDiskIsFullAreEnteredOnceItHasRoom) {
    mountDisk(QString());
    if (IsSkipped() || HasFatalFailure())
        return;
    quickAnswering();
    toneFile(3.5);
    startCalls();
    for (int n = 1; n <= 5; ++n)
        wholeCall(n, n);
    ASSERT_EQ(records().size(), 5u);

    journalNearABlockEnd();
    disk().fill();
    answeredAndFilledAgain(6, 6);
    // Left ringing: no room for their messages, nor for their records.
    for (int n = 7; n <= 9; ++n) {
        disk().fill();
        wholeCall(n, n);
    }
    // Nothing of them is torn on disk meanwhile.
    EXPECT_EQ(QFileInfo(home.file(kDayFolder + QStringLiteral("Data"))).size() % CallRecord::kSize, 0);

    disk().free();
    // Tried again while the service runs: entered without a new call.
    EXPECT_TRUE(waitUntil([&] { return listed() == firstRecords(9); }, 30s))
        << lastList().join(' ').toStdString();
    // The desktop is told to read its list again.
    EXPECT_TRUE(waitFor(kChannelCallProgress, msg({"Tapi_MonitorDigit", "0", "DoRefresh"}), 10s));
    wholeCall(10, 10);
    stopService();
    startCalls();

    const auto recs = records();
    ASSERT_EQ(recs.size(), 10u);
    EXPECT_EQ(QFileInfo(home.file(kDayFolder + QStringLiteral("Data"))).size(), 10 * CallRecord::kSize);
    QSet<QString> numbers;
    for (const CallRecord& rec : recs) {
        EXPECT_TRUE(rec.isValid());
        numbers.insert(rec.CallerNumber.text());
        if (rec.CallType.text() == QLatin1String("2")) {
            EXPECT_TRUE(QFileInfo(messagePath(rec)).size() > 44) << rec.CallerNumber.text().toStdString();
        }
    }
    EXPECT_EQ(numbers.size(), 10);
    // The five before the disk filled and the one after kept their messages.
    for (const int n : {0, 1, 2, 3, 4, 9})
        EXPECT_EQ(recs[size_t(n)].CallType.text(), QStringLiteral("2")) << n;
    EXPECT_EQ(lastList().size(), 10);
    EXPECT_EQ(listed(), firstRecords(10));
    EXPECT_EQ(pendingFiles(), QStringList());
    EXPECT_EQ(emptyFiles(), QStringList());

    const QByteArray journal = sysJournal();
    EXPECT_TRUE(journal.endsWith("\r\n"));
    static const QRegularExpression line(QStringLiteral("^\\d{1,2}:\\d{2}:\\d{2} [AP]M : .*\\(-?\\d+\\)$"));
    for (const QByteArray& l : journal.split('\n')) {
        if (!l.isEmpty()) {
            EXPECT_TRUE(line.match(QString::fromLatin1(l.chopped(1))).hasMatch()) << l.constData();
        }
    }
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Journal->\\d+ journal lines? could not be written\\(0\\)"))
                    .match(QString::fromLatin1(journal))
                    .hasMatch())
        << journal.constData();
    // The three left ringing, and the answered one unless what its message
    // left unused took its record.
    const qsizetype entered = journal.count("UnwrittenCalls->Entered the call of Ann Lee");
    EXPECT_GE(entered, 3) << journal.constData();
    EXPECT_LE(entered, 4) << journal.constData();
}

// The disk fills while a caller talks, with the journal on another disk: the
// recording's failure is journalled with its cause while the call goes on;
// the call's line, which the full disk did not take, is entered by the next
// start after a crash, once.
TEST_P(FullDiskKindTest, ACallTheDiskDidNotTakeIsEnteredAtTheNextStart) {
    mountDisk(QStringLiteral("Data"));
    if (IsSkipped() || HasFatalFailure())
        return;
    quickAnswering();
    toneFile(3.5);
    toneFile(6.0);
    startCalls();
    wholeCall(1, 1);

    auto caller = call(2, 6000);
    // The second call's recording, once it holds more than a second: the
    // message is kept, so nothing of it goes back to the disk at the end.
    const auto recorded = [&] {
        for (const QString& file : pendingFiles()) {
            if (file.endsWith(QStringLiteral(".part")) && QFileInfo(file).size() > 44 + 24000)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(waitUntil(recorded, 20s)) << pendingFiles().join(' ').toStdString();
    disk().fill();
    ASSERT_EQ(caller->waitExit(30s), 0);
    ASSERT_TRUE(waitIdle(2, 30s));
    // Kept for the next start, or entered at once where the end of the call
    // found room again (what the reserve held for the message).
    const bool kept = sysJournal().contains("it is kept and entered once the disk takes it(0)");
    EXPECT_EQ(kept, sysJournal().contains("ErrTapi1_Idle->The call of Ann Lee (5550302) on 12/13/2026 at "))
        << sysJournal().constData();
    EXPECT_EQ(listed(), kept ? firstRecords(1) : firstRecords(2));

    svc->kill();
    ASSERT_TRUE(svc->waitForFinished(5000));
    disk().free();
    forget();
    startCalls();
    EXPECT_EQ(records().size(), 2u);
    EXPECT_EQ(listed(), firstRecords(2));
    EXPECT_EQ(lastList().size(), 2);
    EXPECT_EQ(pendingFiles(), QStringList());
    EXPECT_EQ(emptyFiles(), QStringList());
    EXPECT_EQ(sysJournal().count("RecoverMessages->Recovered the call of Ann Lee (5550302)"), kept ? 1 : 0)
        << sysJournal().constData();
}

// A call answered when the disk is already full, the day's first, with the
// disk filled again while the message is recorded: the message keeps the
// room it was answered on, what it did not take of it holds the call's
// record, and the call is entered at once; a crash after it loses nothing.
TEST_P(FullDiskKindTest, ACallAnsweredOnAFullDiskIsEnteredOnTheRoomItsMessageLeft) {
    mountDisk(QStringLiteral("Data"));
    if (IsSkipped() || HasFatalFailure())
        return;
    quickAnswering();
    toneFile(3.5);
    startCalls();
    disk().fill();
    answeredAndFilledAgain(1, 1);
    EXPECT_FALSE(sysJournal().contains("it is kept and entered once the disk takes it(0)"))
        << sysJournal().constData();
    EXPECT_EQ(listed(), firstRecords(1));
    EXPECT_EQ(emptyFiles(), QStringList());

    svc->kill();
    ASSERT_TRUE(svc->waitForFinished(5000));
    disk().free();
    forget();
    startCalls();
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(records()[0].CallerNumber.text(), QStringLiteral("5550301"));
    EXPECT_EQ(lastList(), QStringList{QStringLiteral("1:") + kDayKey});
    EXPECT_EQ(pendingFiles(), QStringList());
    EXPECT_GT(QFileInfo(messagePath(records()[0])).size(), 44 + 16000);
}

INSTANTIATE_TEST_SUITE_P(Disk, FullDiskKindTest, kDiskKinds, diskKindName);

// The day's folder takes no file (mounted read-only) on the day's first
// call: the call rings on, that cause named, is kept in the store's own
// folder and entered, with a word in the journal, once the folder takes
// files again.
TEST_F(FullDiskTest, ACallItsDayFolderDidNotTakeIsEnteredOnceItDoes) {
    const QByteArray day = QFile::encodeName(home.file(kDayFolder));
    ASSERT_TRUE(QDir().mkpath(home.file(kDayFolder)));
    if (::mount(day.constData(), day.constData(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "a folder cannot be mounted read-only here (" << std::strerror(errno) << ")";
    struct Unmount {
        QByteArray path;
        ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
    } unmount{day};
    const bool readOnly =
        ::mount(nullptr, day.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    ASSERT_TRUE(readOnly) << std::strerror(errno);
    GreetingSystemTest::SetUp();
    quickAnswering();
    toneFile(3.5);
    startCalls();
    auto caller = call(1);
    ASSERT_EQ(caller->waitExit(30s), 0);
    ASSERT_TRUE(waitIdle(1, 30s));
    const QByteArray journal = sysJournal();
    EXPECT_TRUE(journal.contains("takes no file (Read-only file system): the answering machine leaves calls "
                                 "ringing until it does."))
        << journal.constData();
    EXPECT_FALSE(journal.contains("The disk has not the room")) << journal.constData();
    EXPECT_TRUE(journal.contains("ErrTapi1_Idle->The call of Ann Lee (5550301) on 12/13/2026 at "))
        << journal.constData();
    EXPECT_TRUE(records().empty());
    EXPECT_EQ(pendingFiles().size(), 1);

    ASSERT_EQ(::mount(nullptr, day.constData(), nullptr, MS_REMOUNT | MS_BIND, nullptr), 0);
    EXPECT_TRUE(waitUntil([&] { return listed() == firstRecords(1); }, 30s));
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(records()[0].CallerNumber.text(), QStringLiteral("5550301"));
    EXPECT_TRUE(waitForJournal("UnwrittenCalls->Entered the call of Ann Lee (5550301)"));
    EXPECT_EQ(pendingFiles(), QStringList());
}

// A rewrite of the recent-calls list killed before its rename left its
// temporary file: the next start removes it, and keeps the list.
TEST_F(FullDiskTest, TheStartRemovesATemporaryAKilledRewriteOfTheListLeft) {
    home.write(QStringLiteral("Data/Last"), "1:\\Data\\Log\\2026\\12\\13\\\r\n");
    home.write(kDayFolder + QStringLiteral("Data"), sampleCall(QStringLiteral("Ann")).encode());
    home.write(QStringLiteral("Data/.Last.0badc0de"), "2:\\Data\\Log\\2026\\12\\13\\\r\n");
    GreetingSystemTest::SetUp();
    quickAnswering();
    startCalls();
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("Data/.Last.0badc0de"))));
    EXPECT_EQ(lastList(), QStringList{QStringLiteral("1:\\Data\\Log\\2026\\12\\13\\")});
}

} // namespace
} // namespace zolt::test
