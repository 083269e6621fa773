/*
 * Drives journal::Appender against a Journal folder inside a temporary directory, with the test
 * clock pinned so every timestamp and day file name is known in advance. The fixture makes the
 * folder, installs the clock and reads a day's file back by name. The tests check the line format,
 * that two appenders sharing one file never interleave their lines, that a new day starts a new
 * file, that HeldLines defers writing until the outermost hold ends, that a file removed, moved or
 * replaced between writes is written again by its name, and that a missing Journal folder is never
 * created.
 */
#include "common/JournalAppender.h"
#include "common/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

using namespace zolt;

namespace {

class JournalAppenderTest : public testing::Test {
protected:
    void SetUp() override {
        // The appender writes only into a Journal folder that already exists (see the last two
        // tests), so each test needs it made first.
        ASSERT_TRUE(QDir().mkpath(app_.path() + QStringLiteral("/Journal")));
        // Every line takes its time from this clock: 22:15:30 is written as 10:15:30 PM, and the
        // date picks the day file's name.
        setClockForTesting([] { return QDateTime(QDate(2026, 12, 13), QTime(22, 15, 30)); });
    }
    // Passes an empty clock, undoing the fixed time SetUp installed so it does not reach later
    // tests.
    void TearDown() override { setClockForTesting({}); }
    QByteArray journal(const char* name) const {
        QFile f(app_.path() + QStringLiteral("/Journal/") + QLatin1String(name));
        // The <missing> marker lets a test tell an absent file from an empty one, which the
        // held-lines checks rely on.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir app_;
};

// Sys lines end with source->text(code). Calls text follows the timestamp unchanged. append writes
// raw bytes to the file of the date it is given, not the clock's date; the name uses month, day
// and year without leading zeros.
TEST_F(JournalAppenderTest, LinesInTheJournalForm) {
    journal::Appender a(app_.path());
    a.writeSys(QStringLiteral("Mail not relayed"), 7, QStringLiteral("SendByQ"));
    a.writeText(journal::Kind::Calls, QStringLiteral("ErrDiaryDirs:denied - 13"));
    a.append(journal::Kind::WWW, QDate(2026, 1, 2), "raw\r\n");
    EXPECT_EQ(journal("12-13-2026_Sys.txt"), QByteArray("10:15:30 PM : SendByQ->Mail not relayed(7)\r\n"));
    EXPECT_EQ(journal("12-13-2026_Calls.txt"), QByteArray("10:15:30 PM : ErrDiaryDirs:denied - 13\r\n"));
    EXPECT_EQ(journal("1-2-2026_WWW.txt"), QByteArray("raw\r\n"));
}

TEST_F(JournalAppenderTest, WritersSharingAFileNeverMixTheirLines) {
    // Two programs' writers: separate instances, so only the file lock keeps them apart.
    journal::Appender first(app_.path());
    journal::Appender second(app_.path());
    // With 3000 characters per line each write is large, so any write not covered by the file lock
    // would likely split and mix with the other writer's.
    const QString longText(3000, QLatin1Char('a'));
    const auto writeMany = [&](journal::Appender& a, const QString& tag) {
        for (int i = 0; i < 300; ++i)
            a.writeText(journal::Kind::Calls, tag + longText);
    };
    std::thread one(writeMany, std::ref(first), QStringLiteral("1"));
    std::thread two(writeMany, std::ref(second), QStringLiteral("2"));
    one.join();
    two.join();
    // Splitting on '\n' gives the 600 lines plus the empty piece after the last one, hence 601;
    // each line keeps its trailing '\r'.
    const QList<QByteArray> lines = journal("12-13-2026_Calls.txt").split('\n');
    ASSERT_EQ(lines.size(), 601);
    for (qsizetype i = 0; i < 600; ++i) {
        const QByteArray& line = lines.at(i);
        ASSERT_TRUE(line == "10:15:30 PM : 1" + longText.toLatin1() + '\r' ||
                    line == "10:15:30 PM : 2" + longText.toLatin1() + '\r')
            << "line " << i;
    }
}

TEST_F(JournalAppenderTest, TheKeptFileGivesWayToTheNextDaysFile) {
    journal::Appender a(app_.path());
    a.writeSys(QStringLiteral("before midnight"), 0, QString());
    // Moving the clock past midnight between two writes must close the kept day file and open the
    // next day's.
    setClockForTesting([] { return QDateTime(QDate(2026, 12, 14), QTime(0, 0, 1)); });
    a.writeSys(QStringLiteral("after midnight"), 0, QString());
    EXPECT_EQ(journal("12-13-2026_Sys.txt"), QByteArray("10:15:30 PM : ->before midnight(0)\r\n"));
    EXPECT_EQ(journal("12-14-2026_Sys.txt"), QByteArray("12:00:01 AM : ->after midnight(0)\r\n"));
}

TEST_F(JournalAppenderTest, HeldLinesWaitForTheOutermostHoldAndKeepTheirOrder) {
    journal::Appender a(app_.path());
    {
        // Holds nest: the inner hold ending writes nothing, and only the outer one's end does.
        journal::HeldLines outer(&a);
        {
            journal::HeldLines inner(&a);
            a.writeText(journal::Kind::WWW, QStringLiteral("one"));
            // A held Sys line between WWW lines goes to its own file, while the WWW lines keep
            // their order.
            a.writeSys(QStringLiteral("between"), 3, QStringLiteral("Web"));
            a.writeText(journal::Kind::WWW, QStringLiteral("two"));
        }
        a.writeText(journal::Kind::WWW, QStringLiteral("three"));
        EXPECT_EQ(journal("12-13-2026_WWW.txt"), QByteArray("<missing>"));
        EXPECT_EQ(journal("12-13-2026_Sys.txt"), QByteArray("<missing>"));
    }
    EXPECT_EQ(journal("12-13-2026_WWW.txt"),
              QByteArray("10:15:30 PM : one\r\n10:15:30 PM : two\r\n10:15:30 PM : three\r\n"));
    EXPECT_EQ(journal("12-13-2026_Sys.txt"), QByteArray("10:15:30 PM : Web->between(3)\r\n"));
    // Nothing is kept once the hold has ended.
    a.writeText(journal::Kind::WWW, QStringLiteral("four"));
    EXPECT_TRUE(journal("12-13-2026_WWW.txt").endsWith("10:15:30 PM : four\r\n"));
}

TEST_F(JournalAppenderTest, HeldLinesAcrossMidnightGoToEachDaysFile) {
    journal::Appender a(app_.path());
    {
        journal::HeldLines held(&a);
        a.writeText(journal::Kind::WWW, QStringLiteral("before midnight"));
        // Each held line keeps the time it was written at, so the release splits the lines across
        // two days' files.
        setClockForTesting([] { return QDateTime(QDate(2026, 12, 14), QTime(0, 0, 1)); });
        a.writeText(journal::Kind::WWW, QStringLiteral("after midnight"));
    }
    EXPECT_EQ(journal("12-13-2026_WWW.txt"), QByteArray("10:15:30 PM : before midnight\r\n"));
    EXPECT_EQ(journal("12-14-2026_WWW.txt"), QByteArray("12:00:01 AM : after midnight\r\n"));
}

// What others may do to a journal file between two lines of one writer.
struct FileChange {
    // Printed in failure output and used as the instance's name suffix.
    const char* name;
    // Applied to the day's file; what is left of it afterwards is checked.
    std::function<bool(const QString& file)> change;
    // The file expected to still hold the line written before the change.
    const char* leftBehind; // file name, "" when nothing is left
};

// Lets gtest print a parameter by its name; without it, failure output would show the struct's raw
// bytes.
void PrintTo(const FileChange& change, std::ostream* out) {
    *out << change.name;
}

class JournalFileChangeTest : public JournalAppenderTest, public testing::WithParamInterface<FileChange> {};

// After the change, the appender must write to whatever file now has the day's name, not to the
// file it opened first; the first line stays wherever the change put it.
TEST_P(JournalFileChangeTest, TheNextLineGoesToTheFileOfThatName) {
    const QString file = app_.path() + QStringLiteral("/Journal/12-13-2026_Calls.txt");
    journal::Appender a(app_.path());
    a.writeText(journal::Kind::Calls, QStringLiteral("first"));
    ASSERT_TRUE(GetParam().change(file));
    a.writeText(journal::Kind::Calls, QStringLiteral("second"));
    a.writeText(journal::Kind::Calls, QStringLiteral("third"));
    EXPECT_EQ(journal("12-13-2026_Calls.txt"), QByteArray("10:15:30 PM : second\r\n10:15:30 PM : third\r\n"));
    if (*GetParam().leftBehind != '\0') {
        EXPECT_EQ(journal(GetParam().leftBehind), QByteArray("10:15:30 PM : first\r\n"));
    }
}

// Line second is held before the change but written after it, so held lines go to the file bearing
// the name when the hold ends, not when they were written.
TEST_P(JournalFileChangeTest, HeldLinesGoToTheFileOfThatNameWhenTheHoldEnds) {
    const QString file = app_.path() + QStringLiteral("/Journal/12-13-2026_Calls.txt");
    journal::Appender a(app_.path());
    a.writeText(journal::Kind::Calls, QStringLiteral("first"));
    {
        journal::HeldLines held(&a);
        a.writeText(journal::Kind::Calls, QStringLiteral("second"));
        ASSERT_TRUE(GetParam().change(file));
        a.writeText(journal::Kind::Calls, QStringLiteral("third"));
    }
    EXPECT_EQ(journal("12-13-2026_Calls.txt"), QByteArray("10:15:30 PM : second\r\n10:15:30 PM : third\r\n"));
    if (*GetParam().leftBehind != '\0') {
        EXPECT_EQ(journal(GetParam().leftBehind), QByteArray("10:15:30 PM : first\r\n"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, JournalFileChangeTest,
    testing::Values(FileChange{"Removed", [](const QString& f) { return QFile::remove(f); }, ""},
                    FileChange{"MovedAside",
                               [](const QString& f) { return QFile::rename(f, f + QStringLiteral(".1")); },
                               "12-13-2026_Calls.txt.1"},
                    FileChange{"ReplacedByACopy",
                               [](const QString& f) {
                                   // The name ends up on a new, empty copy. The day file then
                                   // holding only second and third shows the writes went to the
                                   // new file rather than to the .1 file.
                                   return QFile::rename(f, f + QStringLiteral(".1")) &&
                                          QFile::copy(f + QStringLiteral(".1"), f) && QFile::resize(f, 0);
                               },
                               "12-13-2026_Calls.txt.1"},
                    FileChange{"FolderRemovedAndMadeAgain",
                               [](const QString& f) {
                                   const QString folder = QFileInfo(f).path();
                                   // Removing and remaking the folder loses the first line but
                                   // leaves the folder present, so the appender may make the file
                                   // again.
                                   return QDir(folder).removeRecursively() && QDir().mkpath(folder);
                               },
                               ""}),
    [](const testing::TestParamInfo<FileChange>& testCase) { return std::string(testCase.param.name); });

TEST_F(JournalAppenderTest, NoFolderNoFileNoFolderMade) {
    ASSERT_TRUE(QDir(app_.path() + QStringLiteral("/Journal")).removeRecursively());
    // A temporary appender writes once with no Journal folder present; the line is dropped rather
    // than the folder being made.
    journal::Appender(app_.path()).writeSys(QStringLiteral("lost"), 0, QString());
    EXPECT_FALSE(QFileInfo::exists(app_.path() + QStringLiteral("/Journal")));
}

TEST_F(JournalAppenderTest, AFolderRemovedWhileItsFileIsOpenIsNotMadeAgain) {
    journal::Appender a(app_.path());
    a.writeSys(QStringLiteral("kept"), 0, QString());
    // The folder goes after a file in it was already written; the appender's earlier file does not
    // lead it to remake the folder.
    ASSERT_TRUE(QDir(app_.path() + QStringLiteral("/Journal")).removeRecursively());
    a.writeSys(QStringLiteral("lost"), 0, QString());
    EXPECT_FALSE(QFileInfo::exists(app_.path() + QStringLiteral("/Journal")));
}

} // namespace
