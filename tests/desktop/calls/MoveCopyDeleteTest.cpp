#include "tests/desktop/calls/CallsFixture.h"

#include "desktop/calls/mdlCallsList.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace zolt::desktop::test {
namespace {

using namespace mdlCallsList;

// Three calls of the day folder with their message files, listed in the
// main grid; the recent-calls list names all three and a saved call.
class MoveCopyDelete : public CallsFixture {
protected:
    void SetUp() override {
        CallsFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        writeCallsWithWaves(kDay, {a_, b_, c_});
        writeRecords(kSaved, {call(QStringLiteral("Old"))});
        writeLast({QStringLiteral("3:") + kDay, QStringLiteral("1:") + kSaved, QStringLiteral("2:") + kDay,
                   QStringLiteral("1:") + kDay});
        listFolder(kDay);
    }

    const MorningCalls calls_ = morningCalls();
    const CallRecord &a_ = calls_.a, &b_ = calls_.b, &c_ = calls_.c;
};

TEST_F(MoveCopyDelete, DeletingTheMiddleCallShiftsTheFileRowsAndList) {
    select({2});
    DeleteSelectedCalls(main_->grid);
    EXPECT_EQ(dataBytes(kDay), a_.encode() + c_.encode());
    EXPECT_EQ(dataBytes(kDay).size(), 934);
    EXPECT_FALSE(waveExists(kDay, b_));
    EXPECT_TRUE(waveExists(kDay, a_));
    EXPECT_EQ(column(kColCallerName), (QStringList{"Ann", "Cid"}));
    EXPECT_EQ(column(kColIndex), (QStringList{"1", "2"}));
    EXPECT_EQ(main_->grid.CellItemData(2, kColEmergency), 2);
    // The list keeps naming the same calls; the deleted one is gone from it.
    EXPECT_EQ(lastLines(), (QStringList{QStringLiteral("2:") + kDay, QStringLiteral("1:") + kSaved,
                                        QStringLiteral("1:") + kDay}));
    EXPECT_EQ(main_->status.PanelText(5), QStringLiteral("2 Calls"));
    EXPECT_EQ(main_->grid.SelectedRow(), 1);
}

TEST_F(MoveCopyDelete, DeletingTheLastAndTheOnlyCall) {
    select({3});
    DeleteSelectedCalls(main_->grid);
    EXPECT_EQ(dataBytes(kDay), a_.encode() + b_.encode());
    select({1, 2});
    DeleteSelectedCalls(main_->grid);
    EXPECT_TRUE(QFile::exists(folderPath(kDay) + QStringLiteral("/Data")));
    EXPECT_EQ(dataBytes(kDay), QByteArray());
    EXPECT_EQ(main_->grid.Rows(), 0);
    EXPECT_EQ(main_->status.PanelText(5), QStringLiteral("0 Calls"));
    EXPECT_TRUE(main_->calls.contains(QStringLiteral("ShowNoItems(1)")));
    EXPECT_TRUE(main_->calls.contains(QStringLiteral("MakeEditMenuEna(0)")));
    EXPECT_EQ(lastLines(), QStringList{QStringLiteral("1:") + kSaved});
    EXPECT_EQ(QDir(folderPath(kDay)).entryList(QDir::Files), QStringList{QStringLiteral("Data")});
}

TEST_F(MoveCopyDelete, MovingTheFirstAndThirdMovesExactlyThose) {
    select({1, 3});
    MoveCopySelectedCalls(main_->grid, kDay, kSaved, false);
    EXPECT_EQ(names(kDay), QStringList{"Bob"});
    EXPECT_EQ(names(kSaved), (QStringList{"Old", "Ann", "Cid"}));
    EXPECT_FALSE(waveExists(kDay, a_));
    EXPECT_TRUE(waveExists(kSaved, a_));
    EXPECT_TRUE(waveExists(kSaved, c_));
    EXPECT_TRUE(waveExists(kDay, b_));
    EXPECT_EQ(column(kColCallerName), QStringList{"Bob"});
    EXPECT_EQ(column(kColIndex), QStringList{"1"});
    // Moved calls leave the list; Bob is now record 1.
    EXPECT_EQ(lastLines(), (QStringList{QStringLiteral("1:") + kSaved, QStringLiteral("1:") + kDay}));
    EXPECT_FALSE(main_->progress.isVisible());
}

TEST_F(MoveCopyDelete, CopyingLeavesTheGridAndSourceAlone) {
    select({1, 2});
    MoveCopySelectedCalls(main_->grid, kDay, kSaved, true);
    EXPECT_EQ(names(kSaved), (QStringList{"Old", "Ann", "Bob"}));
    EXPECT_EQ(names(kDay), (QStringList{"Ann", "Bob", "Cid"}));
    EXPECT_TRUE(waveExists(kDay, a_));
    EXPECT_TRUE(waveExists(kSaved, a_));
    EXPECT_TRUE(waveExists(kSaved, b_));
    EXPECT_EQ(main_->grid.Rows(), 3);
}

// A folder never gets a second record of a call it holds: neither the
// call's own folder nor one it was copied into before.
TEST_F(MoveCopyDelete, ACopyIntoAFolderThatHoldsTheCallIsSkipped) {
    select({1});
    MoveCopySelectedCalls(main_->grid, kDay, kDay, true);
    EXPECT_EQ(names(kDay), (QStringList{"Ann", "Bob", "Cid"}));
    select({1, 2});
    MoveCopySelectedCalls(main_->grid, kDay, kSaved, true);
    select({1, 2, 3});
    MoveCopySelectedCalls(main_->grid, kDay, kSaved, true);
    EXPECT_EQ(names(kSaved), (QStringList{"Old", "Ann", "Bob", "Cid"}));
    EXPECT_TRUE(waveExists(kSaved, c_));
    EXPECT_EQ(main_->grid.Rows(), 3);
    EXPECT_FALSE(MoveCopyCall(main_->grid, kDay, 1, kSaved, true));
}

// A call moved into the folder it is in goes to its end; its message file
// stays where it is, and its row leaves the list until the folder is shown
// again.
TEST_F(MoveCopyDelete, MovingIntoTheSameFolderPutsTheCallAtTheEnd) {
    select({1});
    MoveCopySelectedCalls(main_->grid, kDay, kDay, false);
    EXPECT_EQ(names(kDay), (QStringList{"Bob", "Cid", "Ann"}));
    EXPECT_TRUE(waveExists(kDay, a_));
    EXPECT_EQ(column(kColCallerName), (QStringList{"Bob", "Cid"}));
    EXPECT_EQ(column(kColIndex), (QStringList{"1", "2"}));
    // The list keeps naming Cid and Bob by their new numbers.
    EXPECT_EQ(lastLines(), (QStringList{QStringLiteral("2:") + kDay, QStringLiteral("1:") + kSaved,
                                        QStringLiteral("1:") + kDay}));
    // The same folder named without its closing separator.
    EXPECT_TRUE(MoveCopyCall(main_->grid, kDay, 1, kDay.chopped(1), false));
    EXPECT_EQ(names(kDay), (QStringList{"Cid", "Ann", "Bob"}));
    EXPECT_EQ(QDir(folderPath(kDay)).entryList(QDir::Files).size(), 4);
}

TEST_F(MoveCopyDelete, AMoveIntoAFolderThatCannotTakeItLosesNothing) {
    const QString missing = QStringLiteral("\\Data\\Saved\\Gone\\");
    // A "Data" that is a folder cannot be written, even by the superuser.
    const QString blocked = QStringLiteral("\\Data\\Saved\\Blocked\\");
    makeFolder(blocked);
    ASSERT_TRUE(QDir().mkpath(folderPath(blocked) + QStringLiteral("/Data")));
    const QByteArray before = dataBytes(kDay);
    const QStringList lastBefore = lastLines();
    for (const QString& dest : {missing, blocked}) {
        SCOPED_TRACE(dest.toStdString());
        select({1, 2});
        MoveCopySelectedCalls(main_->grid, kDay, dest, false);
        EXPECT_EQ(dataBytes(kDay), before);
        EXPECT_EQ(lastLines(), lastBefore);
        EXPECT_TRUE(waveExists(kDay, a_));
        EXPECT_TRUE(waveExists(kDay, b_));
        EXPECT_EQ(main_->grid.Rows(), 3);
    }
    EXPECT_FALSE(QFile::exists(folderPath(missing)));
}

TEST_F(MoveCopyDelete, AMoveThatCannotLeaveItsFolderTakesItsCopyBack) {
    // A folder whose record reads but whose file cannot be rewritten: its
    // rewriters' lock file is a folder here, which nobody can open.
    const QString readOnly = QStringLiteral("\\Data\\Saved\\Locked\\");
    makeFolder(readOnly);
    writeRecords(readOnly, {call(QStringLiteral("Stuck"))});
    ASSERT_TRUE(QDir().mkpath(folderPath(readOnly) + QStringLiteral("/.Data.lock")));
    main_->grid.setCellText(1, kColMsgPath, readOnly);
    select({1});
    MoveCopySelectedCalls(main_->grid, kDay, kSaved, false);
    EXPECT_EQ(names(readOnly), QStringList{"Stuck"});
    EXPECT_EQ(names(kSaved), QStringList{"Old"});
    EXPECT_EQ(main_->grid.Rows(), 3);
}

TEST_F(MoveCopyDelete, TwoRowsSharingAWaveFile) {
    // Two records of one folder naming one file (a copy into the same
    // folder): moving one while the other's row is in the grid copies the
    // file, and the other keeps it.
    writeRecords(kSaved, {a_, a_});
    writeWave(kSaved, a_);
    listFolder(kSaved);
    EXPECT_EQ(CountRowsWithFile(main_->grid, waveName(a_)), 2);
    select({1});
    MoveCopySelectedCalls(main_->grid, kSaved, kRecycle, false);
    EXPECT_TRUE(waveExists(kSaved, a_));
    EXPECT_TRUE(waveExists(kRecycle, a_));
    EXPECT_EQ(CountRowsWithFile(main_->grid, waveName(a_)), 1);

    // Deleting one of two rows that share a file leaves the file.
    writeRecords(kRecycle, {a_, a_});
    listFolder(kRecycle);
    select({1});
    DeleteSelectedCalls(main_->grid);
    EXPECT_TRUE(waveExists(kRecycle, a_));
    select({1});
    DeleteSelectedCalls(main_->grid);
    EXPECT_FALSE(waveExists(kRecycle, a_));
}

TEST_F(MoveCopyDelete, RowsOfTwoFoldersWithOneFileNameShowTwoFiles) {
    // The same call in the day and the saved folder, each with its file, both
    // in the recent-calls list: each file goes with its own record.
    writeRecords(kSaved, {a_});
    writeWave(kSaved, a_);
    writeLast({QStringLiteral("1:") + kDay, QStringLiteral("1:") + kSaved});
    LoadLastList(main_->grid);
    ASSERT_EQ(main_->grid.Rows(), 2);
    select({1});
    MoveCopySelectedCalls(main_->grid, kDay, kRecycle, false);
    EXPECT_FALSE(waveExists(kDay, a_));
    EXPECT_TRUE(waveExists(kRecycle, a_));
    EXPECT_TRUE(waveExists(kSaved, a_));
    select({1});
    DeleteSelectedCalls(main_->grid);
    EXPECT_FALSE(waveExists(kSaved, a_));
    EXPECT_TRUE(waveExists(kRecycle, a_));
}

TEST_F(MoveCopyDelete, WithoutTheOtherRowTheFileMovesAlong) {
    writeRecords(kSaved, {a_});
    writeWave(kSaved, a_);
    // Only the saved folder on show: the day folder's Ann is not in the grid.
    listFolder(kSaved);
    select({1});
    MoveCopySelectedCalls(main_->grid, kSaved, kRecycle, false);
    EXPECT_FALSE(waveExists(kSaved, a_));
    EXPECT_TRUE(waveExists(kRecycle, a_));
}

TEST_F(MoveCopyDelete, AMixedGridDeletesFromEachRowsOwnFolder) {
    LoadLastList(main_->grid);
    ASSERT_EQ(column(kColCallerName), (QStringList{"Cid", "Old", "Bob", "Ann"}));
    select({1, 2, 4});
    DeleteSelectedCalls(main_->grid);
    EXPECT_EQ(names(kDay), QStringList{"Bob"});
    EXPECT_EQ(names(kSaved), QStringList());
    EXPECT_EQ(column(kColCallerName), QStringList{"Bob"});
    EXPECT_EQ(column(kColIndex), QStringList{"1"});
    EXPECT_EQ(lastLines(), QStringList{QStringLiteral("1:") + kDay});
}

TEST_F(MoveCopyDelete, ACallNamedTwiceInTheListMovesOnce) {
    writeLast({QStringLiteral("2:") + kDay, QStringLiteral("3:") + kDay, QStringLiteral("2:") + kDay});
    LoadLastList(main_->grid);
    ASSERT_EQ(column(kColCallerName), (QStringList{"Bob", "Cid", "Bob"}));
    select({1, 3});
    MoveCopySelectedCalls(main_->grid, kDay, kSaved, false);
    EXPECT_EQ(names(kSaved), (QStringList{"Old", "Bob"}));
    EXPECT_EQ(names(kDay), (QStringList{"Ann", "Cid"}));
    EXPECT_EQ(column(kColCallerName), QStringList{"Cid"});
    EXPECT_EQ(column(kColIndex), QStringList{"2"});
    EXPECT_TRUE(waveExists(kSaved, b_));
    EXPECT_FALSE(waveExists(kDay, b_));
}

TEST_F(MoveCopyDelete, DeletingScatteredRowsOfALargeFolderInOnePass) {
    std::vector<CallRecord> many;
    QStringList last;
    for (int i = 1; i <= 120; ++i) {
        many.push_back(call(QStringLiteral("c%1").arg(i), QStringLiteral("0")));
        last << QString::number(i) + QLatin1Char(':') + kSaved;
    }
    writeRecords(kSaved, many);
    writeLast(last);
    listFolder(kSaved);
    QList<int> rows;
    QStringList kept;
    QStringList keptLines;
    for (int i = 1; i <= 120; ++i) {
        if (i % 3 == 0) {
            rows << i;
        } else {
            kept << QStringLiteral("c%1").arg(i);
            keptLines << QString::number(kept.size()) + QLatin1Char(':') + kSaved;
        }
    }
    select(rows);
    DeleteSelectedCalls(main_->grid);
    EXPECT_EQ(names(kSaved), kept);
    EXPECT_EQ(column(kColCallerName), kept);
    QStringList numbers;
    for (int n = 1; n <= kept.size(); ++n)
        numbers << QString::number(n);
    EXPECT_EQ(column(kColIndex), numbers);
    EXPECT_EQ(lastLines(), keptLines);
    EXPECT_EQ(main_->status.PanelText(5), QStringLiteral("80 Calls"));
}

TEST_F(MoveCopyDelete, NothingSelectedChangesNoFile) {
    const QByteArray before = dataBytes(kDay);
    select({});
    MoveCopySelectedCalls(main_->grid, kDay, kSaved, false);
    EXPECT_EQ(dataBytes(kDay), before);
    EXPECT_EQ(names(kSaved), QStringList{"Old"});
    EXPECT_EQ(main_->status.PanelText(5), QStringLiteral("3 Calls"));
    EXPECT_EQ(main_->grid.SelectedRow(), 1);
}

TEST_F(MoveCopyDelete, RemovingFromTheRecentListKeepsTheCalls) {
    LoadLastList(main_->grid);
    ASSERT_EQ(main_->grid.Rows(), 4);
    // A call the service lists after the view was filled.
    writeLast(QStringList{QStringLiteral("9:") + kSaved} + lastLines());
    select({2, 3});
    RemoveSelectedFromLast(main_->grid);
    EXPECT_EQ(column(kColCallerName), (QStringList{"Cid", "Ann"}));
    EXPECT_EQ(lastLines(), (QStringList{QStringLiteral("9:") + kSaved, QStringLiteral("3:") + kDay,
                                        QStringLiteral("1:") + kDay}));
    EXPECT_EQ(names(kDay), (QStringList{"Ann", "Bob", "Cid"}));
    EXPECT_TRUE(waveExists(kDay, b_));

    select({});
    RemoveSelectedFromLast(main_->grid);
    EXPECT_EQ(lastLines().size(), 3);
    select({1, 2});
    RemoveSelectedFromLast(main_->grid);
    EXPECT_EQ(lastLines(), QStringList{QStringLiteral("9:") + kSaved});
    EXPECT_EQ(main_->status.PanelText(5), QStringLiteral("0 Calls"));
}

TEST_F(MoveCopyDelete, RenumberingLowersOnlyLaterRowsOfThatFolder) {
    LoadLastList(main_->grid);
    RenumberRowsAfterDelete(main_->grid, 1, kDay);
    EXPECT_EQ(column(kColIndex), (QStringList{"2", "1", "1", "1"}));
    EXPECT_EQ(main_->grid.CellItemData(1, kColEmergency), 0);
}

TEST_F(MoveCopyDelete, MoveCopyCallMovesOneCall) {
    EXPECT_TRUE(MoveCopyCall(main_->grid, kDay, 2, kSaved, false));
    EXPECT_EQ(names(kDay), (QStringList{"Ann", "Cid"}));
    EXPECT_EQ(names(kSaved), (QStringList{"Old", "Bob"}));
    EXPECT_TRUE(waveExists(kSaved, b_));
    EXPECT_FALSE(MoveCopyCall(main_->grid, kDay, 7, kSaved, false));
    EXPECT_FALSE(MoveCopyCall(main_->grid, kDay, 1, QStringLiteral("\\Data\\Saved\\Gone\\"), false));
    EXPECT_EQ(names(kDay), (QStringList{"Ann", "Cid"}));
}

TEST_F(MoveCopyDelete, EmptyingAFolderKeepsItsSubfolders) {
    writeRecords(kRecycle, {a_, b_});
    writeWave(kRecycle, a_);
    writeWave(kRecycle, b_);
    makeFolder(QStringLiteral("\\Data\\Recycle\\Inner\\"));
    TrellisTreeNode* node =
        main_->tree.Add(nullptr, TrellisTreeView::kTopLevel, kRecycle, QStringLiteral("Recycle"));
    main_->tree.setSelectedNode(node);
    EmptyFolder(node);
    EXPECT_EQ(QDir(folderPath(kRecycle)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Inner")});
    EXPECT_TRUE(main_->calls.contains(QStringLiteral("trlTreeView1_NodeClick(1)")));
    EXPECT_FALSE(main_->progress.isVisible());
    EXPECT_EQ(FolderDataSize(kRecycle), 0);
}

} // namespace
} // namespace zolt::desktop::test
