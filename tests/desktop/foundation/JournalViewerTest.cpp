/*
 * Tests the journal viewer frmLog and the journal writers in mdlLog, using a fresh Journal folder
 * and a fixed clock. SetUp points the program's clock at clock_, rebuilds an empty Journal folder
 * and sets the keep setting to 3; the purge test shows that 3 keeps everything, so a viewer
 * deletes nothing unless a test asks for it. The viewer purges and lists when it is constructed,
 * so each test writes its files and settings first and builds frmLog afterwards. Message and file
 * dialogs are answered from answers_, and each answer is queued before the click that asks for it.
 */
#include "common/Clock.h"
#include "desktop/foundation/DialogAnswers.h"
#include "desktop/foundation/frmLog.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/foundation/mdlLog.h"
#include "platform/settings/RegistryRoutines.h"
#include "tests/desktop/support/Controls.h"
#include "tests/desktop/support/DesktopFixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

namespace zolt::desktop::test {
namespace {

// Texts of all rows in display order, so a list widget can be compared with a plain string list.
QStringList texts(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

class JournalViewerTest : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        // Every clock read returns clock_, so a test moves time by assigning to it.
        setClockForTesting([this] { return clock_; });
        // removeRecursively also returns true when the folder is already absent, so the first run
        // and later runs start alike.
        ASSERT_TRUE(QDir(file(QStringLiteral("Journal"))).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(file(QStringLiteral("Journal"))));
        setting(QStringLiteral("cmbLogFor"), QStringLiteral("3"));
    }
    void TearDown() override {
        setClockForTesting({});
        DesktopFixture::TearDown();
    }
    void setting(const QString& name, const QString& value) {
        // The viewer's options and the writers' on/off switches are all read from this settings
        // key.
        ASSERT_TRUE(appSettings(QStringLiteral("Properties\\TabLog")).SetRegistryValue(name, value));
    }
    // A journal file last written at that moment.
    void journal(const QString& name, const QByteArray& bytes, const QDateTime& written) {
        write(QStringLiteral("Journal/") + name, bytes);
        QFile f(file(QStringLiteral("Journal/") + name));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(written, QFileDevice::FileModificationTime));
    }
    // By default the file holds one CRLF-ended line and is stamped with the current clock.
    void journal(const QString& name, const QByteArray& bytes = "line\r\n") { journal(name, bytes, clock_); }
    QStringList journalFolder() const {
        // Lists folders as well as files, sorted by name, so a purge that removed a folder would
        // show up in the result.
        return QDir(file(QStringLiteral("Journal")))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    }

    QDateTime clock_{QDate(2026, 3, 31), QTime(10, 0)};
};

TEST_F(JournalViewerTest, OpensOnEveryJournalNewestFirstShowingTheNewest) {
    journal(QStringLiteral("3-3-2026_Sys.txt"), "10:00:00 AM : ->Line open(0)\r\n");
    journal(QStringLiteral("3-5-2026_Calls.txt"),
            "9:05:07 AM : Caller Name : Ann\r\n9:06:00 AM : Caller Name : Bob\r\n");
    journal(QStringLiteral("3-4-2026_WWW.txt"), "GET /\r\n");
    journal(QStringLiteral("3-12-2026_Sys.txt"));
    journal(QStringLiteral("notes.txt"));
    journal(QStringLiteral("12-31-2025_Sys.txt"));

    frmLog viewer;
    EXPECT_EQ(viewer.objectName(), QStringLiteral("frmLog"));
    EXPECT_EQ(viewer.windowTitle(), gsTextTable(631));
    EXPECT_EQ(control<QComboBox>(viewer, "cmbWhatToShow")->count(), 4);
    EXPECT_EQ(control<QComboBox>(viewer, "cmbWhatToShow")->currentIndex(), 0);
    // By the day each name stands for, not by its letters; undated names last.
    EXPECT_EQ(texts(control<QListWidget>(viewer, "List1")),
              (QStringList{"3-12-2026_Sys.txt", "3-5-2026_Calls.txt", "3-4-2026_WWW.txt", "3-3-2026_Sys.txt",
                           "12-31-2025_Sys.txt", "notes.txt"}));
    // The newest file is selected on open; choosing row 1 loads that file's lines into List2,
    // without their CRLF endings.
    EXPECT_EQ(control<QListWidget>(viewer, "List1")->currentRow(), 0);
    control<QListWidget>(viewer, "List1")->setCurrentRow(1);
    EXPECT_EQ(texts(control<QListWidget>(viewer, "List2")),
              (QStringList{"9:05:07 AM : Caller Name : Ann", "9:06:00 AM : Caller Name : Bob"}));
}

TEST_F(JournalViewerTest, EachKindListsItsOwnFiles) {
    journal(QStringLiteral("3-3-2026_Sys.txt"));
    journal(QStringLiteral("3-5-2026_Calls.txt"));
    journal(QStringLiteral("3-4-2026_WWW.txt"));
    // A lower-case ending still counts as a web journal; readme.md is never listed.
    journal(QStringLiteral("3-6-2026_www.txt"));
    journal(QStringLiteral("readme.md"));
    frmLog viewer;
    struct Case {
        int kind;
        QStringList files;
    } cases[] = {
        {mdlLog::kSysJournals, {"3-3-2026_Sys.txt"}},
        {mdlLog::kCallsJournals, {"3-5-2026_Calls.txt"}},
        // Names match without regard to case; one whose ending is cased otherwise names no day.
        {mdlLog::kWebJournals, {"3-4-2026_WWW.txt", "3-6-2026_www.txt"}},
        {mdlLog::kAllJournals,
         {"3-5-2026_Calls.txt", "3-4-2026_WWW.txt", "3-3-2026_Sys.txt", "3-6-2026_www.txt"}},
    };
    for (const Case& c : cases) {
        // Set from outside, as the main window's web-server menu does.
        control<QComboBox>(viewer, "cmbWhatToShow")->setCurrentIndex(c.kind);
        EXPECT_EQ(texts(control<QListWidget>(viewer, "List1")), c.files) << c.kind;
    }
}

TEST_F(JournalViewerTest, PurgeKeepsWhatTheSettingSays) {
    // Today is 31 March: one, two and three months back are the ends of
    // February, January and December, at 00:00.
    const QDateTime oneBack(QDate(2026, 2, 28), QTime(0, 0));
    const QDateTime twoBack(QDate(2026, 1, 31), QTime(0, 0));
    const QDateTime threeBack(QDate(2025, 12, 31), QTime(0, 0));
    // cmbLogFor 0, 1 and 2 keep one, two and three months; 3, empty and any other value keep
    // everything. With 0, a, stamped exactly on the boundary, is deleted and b, one second later,
    // stays; with 1, e at forty days back stays because the boundary is two months back.
    struct Case {
        const char* name;
        const char* cmbLogFor;
        const char* left;
    } cases[] = {
        {"For ever", "3", "LogDir a b c d e f g h old"},    {"Empty", "", "LogDir a b c d e f g h old"},
        {"Other value", "7", "LogDir a b c d e f g h old"}, {"One month", "0", "LogDir b c d old"},
        {"Two months", "1", "LogDir a b c d e old"},        {"Three months", "2", "LogDir a b c d e f old"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(QDir(file(QStringLiteral("Journal"))).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(file(QStringLiteral("Journal/old"))));
        // LogDir is stamped years back yet survives every case, so age alone does not remove it;
        // the old subfolder also stays each time.
        journal(QStringLiteral("LogDir"), "", QDateTime(QDate(2020, 1, 1), QTime(0, 0)));
        journal(QStringLiteral("a"), "", oneBack);
        journal(QStringLiteral("b"), "", oneBack.addSecs(1));
        journal(QStringLiteral("c"), "", clock_.addDays(-1));
        journal(QStringLiteral("d"), "", clock_);
        journal(QStringLiteral("e"), "", clock_.addDays(-40));
        journal(QStringLiteral("f"), "", twoBack);
        journal(QStringLiteral("g"), "", threeBack);
        journal(QStringLiteral("h"), "", threeBack.addDays(-1));
        setting(QStringLiteral("cmbLogFor"), QString::fromLatin1(c.cmbLogFor));
        frmLog viewer;
        EXPECT_EQ(journalFolder().join(QLatin1Char(' ')), QString::fromLatin1(c.left)) << c.name;
    }
    // Purging never removes the Journal folder itself.
    EXPECT_TRUE(QFileInfo(file(QStringLiteral("Journal"))).isDir());
}

TEST_F(JournalViewerTest, DeleteAsksWhenTheSettingSaysSo) {
    journal(QStringLiteral("3-3-2026_Sys.txt"));
    journal(QStringLiteral("3-5-2026_Calls.txt"), "one\r\n");
    // The setting name is used exactly as stored; 1 makes Delete ask before deleting.
    setting(QStringLiteral("chkWornBeforeDelete"), QStringLiteral("1"));
    frmLog viewer;

    // The queued No answers the first question, so the file stays and both lists are unchanged.
    answers_.queueMessage(vbNo);
    control<QPushButton>(viewer, "cmdDelete")->click();
    ASSERT_EQ(answers_.messages().size(), 1);
    // Delete acts on the selected file, which is the newest, and the question names it.
    EXPECT_EQ(answers_.messages().at(0).text, QStringLiteral("Delete 3-5-2026_Calls.txt ?"));
    EXPECT_TRUE(answers_.messages().at(0).yesNo);
    EXPECT_EQ(texts(control<QListWidget>(viewer, "List1")),
              (QStringList{"3-5-2026_Calls.txt", "3-3-2026_Sys.txt"}));
    EXPECT_EQ(texts(control<QListWidget>(viewer, "List2")), QStringList{"one"});

    answers_.queueMessage(vbYes);
    control<QPushButton>(viewer, "cmdDelete")->click();
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("Journal/3-5-2026_Calls.txt"))));
    EXPECT_EQ(texts(control<QListWidget>(viewer, "List1")), QStringList{"3-3-2026_Sys.txt"});
    // After a delete the remaining file is selected, but its lines are not loaded, so List2 stays
    // empty.
    EXPECT_EQ(control<QListWidget>(viewer, "List1")->currentRow(), 0);
    EXPECT_EQ(control<QListWidget>(viewer, "List2")->count(), 0);

    // The setting is changed after the viewer was built, so it is read on each click; with it off,
    // nothing is asked, the message count stays at two and the last file goes.
    setting(QStringLiteral("chkWornBeforeDelete"), QStringLiteral("0"));
    control<QPushButton>(viewer, "cmdDelete")->click();
    EXPECT_EQ(answers_.messages().size(), 2);
    EXPECT_TRUE(journalFolder().isEmpty());
}

TEST_F(JournalViewerTest, SaveAsCopiesTheSelectedFile) {
    const QByteArray bytes = "10:00:00 AM : ->Line open(0)\r\n";
    journal(QStringLiteral("3-3-2026_Sys.txt"), bytes);
    frmLog viewer;
    const QString target = file(QStringLiteral("copy.txt"));
    // The queued path answers the dialog, which must be a Save dialog; the copy must match the
    // journal byte for byte.
    answers_.queueFile(target);
    control<QPushButton>(viewer, "cmdSaveAs")->click();
    ASSERT_EQ(answers_.files().size(), 1);
    EXPECT_EQ(answers_.files().at(0).kind, FileDialogKind::Save);
    EXPECT_EQ(read(QStringLiteral("copy.txt")), bytes);
}

TEST_F(JournalViewerTest, NothingToShowNothingToDo) {
    // Runs first with an empty folder and then with no folder; in neither case may Delete or Save
    // As ask a question or open a file dialog.
    for (const bool folderExists : {true, false}) {
        if (!folderExists) {
            ASSERT_TRUE(QDir(file(QStringLiteral("Journal"))).removeRecursively());
        }
        frmLog viewer;
        EXPECT_EQ(control<QListWidget>(viewer, "List1")->count(), 0);
        EXPECT_EQ(control<QListWidget>(viewer, "List2")->count(), 0);
        control<QPushButton>(viewer, "cmdDelete")->click();
        control<QPushButton>(viewer, "cmdSaveAs")->click();
        EXPECT_TRUE(answers_.messages().isEmpty());
        EXPECT_TRUE(answers_.files().isEmpty());
    }
}

TEST_F(JournalViewerTest, TheDesktopWritesTheServiceFormWhenSwitchedOn) {
    clock_ = QDateTime(QDate(2026, 12, 13), QTime(22, 15, 30));
    setting(QStringLiteral("chkLogSys"), QStringLiteral("1"));
    setting(QStringLiteral("chkLogCalls"), QStringLiteral("1"));
    // File names are month-day-year without padding, and times are 12-hour with AM or PM, as the
    // expected texts show.
    mdlLog::WriteSysLog(QStringLiteral("ErrGreetFilFile 53 File not found"));
    // This form puts a source before the arrow and a code in brackets; the one-argument form
    // leaves the source empty and uses code 0.
    mdlLog::WriteSysLog(QStringLiteral("Mail not relayed"), 5, QStringLiteral("SendByQ"));
    mdlLog::WriteCallsLog(QStringLiteral("ErrDiaryDirs:Permission denied - 13"));
    setting(QStringLiteral("chkLogSys"), QStringLiteral("0"));
    // Deleting the value switches calls logging off just as 0 does; neither switched-off line may
    // appear.
    appSettings(QStringLiteral("Properties\\TabLog")).DeleteValue(QStringLiteral("chkLogCalls"));
    mdlLog::WriteSysLog(QStringLiteral("switched off"));
    mdlLog::WriteCallsLog(QStringLiteral("switched off"));
    EXPECT_EQ(read(QStringLiteral("Journal/12-13-2026_Sys.txt")),
              QByteArray("10:15:30 PM : ->ErrGreetFilFile 53 File not found(0)\r\n"
                         "10:15:30 PM : SendByQ->Mail not relayed(5)\r\n"));
    EXPECT_EQ(read(QStringLiteral("Journal/12-13-2026_Calls.txt")),
              QByteArray("10:15:30 PM : ErrDiaryDirs:Permission denied - 13\r\n"));
}

TEST_F(JournalViewerTest, DayFoldersThatCannotBeMadeGoToTheCallsJournal) {
    clock_ = QDateTime(QDate(2026, 12, 13), QTime(22, 15, 30));
    setting(QStringLiteral("chkLogCalls"), QStringLiteral("1"));
    // Each of the three steps fails: the base folder is missing.
    mdlFunctions::MakeDateFolders(file(QStringLiteral("nowhere/Log")));
    const QByteArray line = "10:15:30 PM : ErrDiaryDirs:No such file or directory - 2\r\n";
    // Each failed step writes its own line, with the system error text and number, to the calls
    // journal.
    EXPECT_EQ(read(QStringLiteral("Journal/12-13-2026_Calls.txt")), line + line + line);
}

} // namespace
} // namespace zolt::desktop::test
