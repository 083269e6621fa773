// The calls-list commands by index: what each one does to the rows, the
// stored records and the other windows, the frame that refuses them on an
// empty or busy list, and the refresh of the unread counts that ends them.

#include "common/FolderKeys.h"
#include "desktop/foundation/controlpack/TrellisTreeView.h"
#include "desktop/foundation/pictures/CallImages.h"
#include "tests/desktop/mainwindow/CallsListFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QTableView>

namespace zolt::desktop::test {
namespace {

// The real call views, noting whether the busy mark shows at each read mark.
class MarkWatchingViews : public CallViewsWithoutWindows {
public:
    // There is one entry for each SetCallReadFlag call: true when the progress bar was showing at
    // that moment.
    QList<bool> busyAtMark;
    int counts = 0;
    // The busy state is recorded before the real call views mark the record, so the test sees the
    // bar as it stood while the marking ran.
    void SetCallReadFlag(int n, const QString& folderKey, const QString& value) override {
        if (QProgressBar* bar = neighbour<MainWindow>().trlProgressBar1())
            busyAtMark << !bar->isHidden();
        CallViewsImpl::SetCallReadFlag(n, folderKey, value);
    }
    // Counts and names each folder refresh, then passes it on, so the unread counts still really
    // update.
    void UpdateFolderCount(const QString& folderKey) override {
        ++counts;
        refreshed << folderKey;
        CallViewsImpl::UpdateFolderCount(folderKey);
    }
    QStringList refreshed;
};

class CallsListCommandsTest : public CallsListFixture {
protected:
    void SetUp() override {
        CallsListFixture::SetUp();
        // The watching views are installed as the CallViews neighbour, so the window's calls to
        // the other windows and count refreshes reach them.
        globals().neighbours.set<CallViews>(&views);
    }
    // Three calls, Carol listed first; the middle one selected.
    TrellisGrid& threeCalls() {
        addCall("Ann", 9, "1");
        addCall("Bob", 10, "2");
        addCall("Carol", 11, "3", false, "5550123");
        TrellisGrid& grid = showToday();
        grid.setSelectedRow(2);
        views.refreshed.clear();
        views.calls.clear();
        presses.clear();
        return grid;
    }
    // This is the refresh order a finished command is expected to give: the recent-calls folder
    // first, then today's folder twice.
    QStringList threeCounts() const { return {QStringLiteral("Last"), todayKey(), todayKey()}; }
    // The number of whole records is the file size divided by the record size, so a partial tail
    // does not count. For example, three records give 3 * kSize bytes, which is 3. The result is
    // -1 when the key does not give a path.
    int callsIn(const QString& key) {
        const auto path = nativePath(globals().gsAppFolder, key + QStringLiteral("Data"));
        return path ? int(QFileInfo(*path).size() / CallRecord::kSize) : -1;
    }

    MarkWatchingViews views;
};

struct IndexCase {
    int index;
    int selectedAfter;
    // This holds the views' calls joined with ';'.
    const char* window;  // what opened, "" none
    const char* dialled; // the dialler's number, nullptr when it did not open
};

class CommandIndex : public CallsListCommandsTest, public testing::WithParamInterface<IndexCase> {};

// Each index is run on three calls with row 2 selected. The test checks that the command left
// three rows, moved or kept the selection, opened the expected window or dialler, stopped the
// player once, and refreshed the three counts.
TEST_P(CommandIndex, RunsItsCommandThenRefreshesTheCounts) {
    TrellisGrid& grid = threeCalls();
    window().tlbrCallsList_ButtonClick(GetParam().index);
    EXPECT_EQ(grid.Rows(), 3);
    EXPECT_EQ(grid.SelectedRow(), GetParam().selectedAfter);
    EXPECT_EQ(views.calls.join(QLatin1Char(';')), QString::fromUtf8(GetParam().window));
    const QStringList dialled =
        GetParam().dialled
            ? QStringList{QStringLiteral("ShowDialer(%1)").arg(QLatin1String(GetParam().dialled))}
            : QStringList();
    EXPECT_EQ(link_.calls.filter(QStringLiteral("ShowDialer")), dialled);
    // Every command stops the player first.
    EXPECT_EQ(presses, QList<int>{1});
    EXPECT_EQ(views.refreshed, threeCounts());
}

// Indexes 0 and 1 move the selection to rows 1 and 3. Index 3 opens the details of row 2, index 4
// opens save-to, and index 12 opens the dialler on 5550100. The other indexes, including -1, 13
// and 20, change nothing but still refresh the counts.
INSTANTIATE_TEST_SUITE_P(
    CallsList, CommandIndex,
    testing::Values(IndexCase{0, 1, "", nullptr}, IndexCase{1, 3, "", nullptr}, IndexCase{2, 2, "", nullptr},
                    IndexCase{3, 2, "ShowCallDetails(Today|2)", nullptr},
                    IndexCase{4, 2, "ShowSaveTo(2)", nullptr}, IndexCase{6, 2, "", nullptr},
                    IndexCase{9, 2, "", nullptr}, IndexCase{11, 2, "", nullptr},
                    IndexCase{12, 2, "", "5550100"}, IndexCase{20, 2, "", nullptr},
                    IndexCase{-1, 2, "", nullptr}, IndexCase{13, 2, "", nullptr}),
    [](const testing::TestParamInfo<IndexCase>& testCase) {
        // A minus sign cannot appear in a test name, so -1 is named "minus1".
        return testCase.param.index < 0 ? std::string("minus1") : std::to_string(testCase.param.index);
    });

TEST_F(CallsListCommandsTest, PreviousOnTheFirstRowAndNextOnTheLastStayPut) {
    TrellisGrid& grid = threeCalls();
    grid.setSelectedRow(1);
    window().tlbrCallsList_ButtonClick(0);
    EXPECT_EQ(grid.SelectedRow(), 1);
    grid.setSelectedRow(3);
    window().tlbrCallsList_ButtonClick(1);
    EXPECT_EQ(grid.SelectedRow(), 3);
    // Six refreshes mean both commands ran and refreshed all three counts, even though neither
    // moved the selection.
    EXPECT_EQ(views.refreshed.size(), 6);
}

// While the progress bar shows, every index is refused before it does anything: no selection
// change, no window, no refresh, and the stored file keeps all three calls.
TEST_F(CallsListCommandsTest, AnEmptyOrBusyListRefusesEveryCommand) {
    TrellisGrid& grid = threeCalls();
    window().trlProgressBar1()->show();
    for (int index : {0, 1, 3, 4, 5, 7, 8, 10, 12, 20})
        window().tlbrCallsList_ButtonClick(index);
    EXPECT_EQ(grid.SelectedRow(), 2);
    EXPECT_TRUE(views.calls.isEmpty());
    EXPECT_TRUE(views.refreshed.isEmpty());
    EXPECT_EQ(callsIn(todayKey()), 3);
    window().trlProgressBar1()->hide();

    // The saved folder has no rows here, so the same commands are refused there too, including the
    // dialler at 12.
    window().trlTreeView1_NodeClick(globals().goSavedNode);
    views.refreshed.clear();
    for (int index : {0, 1, 3, 5, 8, 12, 20})
        window().tlbrCallsList_ButtonClick(index);
    EXPECT_TRUE(views.calls.isEmpty());
    EXPECT_TRUE(views.refreshed.isEmpty());
    EXPECT_TRUE(link_.calls.filter(QStringLiteral("ShowDialer")).isEmpty());
}

// Index 8 marks the selected call read and index 7 marks it unread again. Only row 2's stored
// record changes, and its font and picture follow the mark.
TEST_F(CallsListCommandsTest, MarkingChangesOnlySelectedRowsAndLeavesThePlayerAlone) {
    TrellisGrid& grid = threeCalls();
    window().tlbrCallsList_ButtonClick(8);
    EXPECT_EQ(stored(2).ReadMark.text(), QStringLiteral("1"));
    EXPECT_EQ(stored(1).ReadMark.text(), QStringLiteral("0"));
    EXPECT_EQ(stored(3).ReadMark.text(), QStringLiteral("0"));
    EXPECT_FALSE(grid.CellFont(2, kColReceived).bold());
    EXPECT_EQ(grid.CellImage(2, kColType), CallTypeImage::MessageRead);
    // Marking while a message plays does not stop it.
    EXPECT_TRUE(presses.isEmpty());
    EXPECT_EQ(views.refreshed, threeCounts());

    window().tlbrCallsList_ButtonClick(7);
    EXPECT_EQ(stored(2).ReadMark.text(), QStringLiteral("0"));
    EXPECT_TRUE(grid.CellFont(2, kColReceived).bold());
    EXPECT_EQ(grid.CellImage(2, kColType), CallTypeImage::MessageUnread);
    // A recorded call keeps its picture.
    grid.setSelectedRow(1);
    // Row 1 is Carol, a recorded call, so marking it read keeps the recorded picture rather than a
    // read-message one.
    window().tlbrCallsList_ButtonClick(8);
    EXPECT_EQ(grid.CellImage(1, kColType), CallTypeImage::RecordedIncoming);
    EXPECT_TRUE(presses.isEmpty());
}

TEST_F(CallsListCommandsTest, MarkingMoreThanThreeCallsShowsTheBusyMarkWhileItRuns) {
    addCall("Ann", 8);
    addCall("Bob", 9);
    addCall("Carol", 10);
    addCall("Dan", 11);
    TrellisGrid& grid = showToday();
    QItemSelectionModel* selection = grid.table()->selectionModel();
    const auto selectRows = [&](int count) {
        selection->clearSelection();
        for (int row = 0; row < count; ++row)
            selection->select(grid.table()->model()->index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    // Three selected calls stay under the threshold, so the busy mark never shows. Four selected
    // calls show it for every mark, and it is hidden again when the marking ends.
    selectRows(3);
    window().tlbrCallsList_ButtonClick(8);
    EXPECT_EQ(views.busyAtMark, (QList<bool>{false, false, false}));
    views.busyAtMark.clear();
    selectRows(4);
    window().tlbrCallsList_ButtonClick(8);
    EXPECT_EQ(views.busyAtMark, (QList<bool>{true, true, true, true}));
    EXPECT_TRUE(window().trlProgressBar1()->isHidden());
    for (int row = 1; row <= 4; ++row)
        EXPECT_EQ(stored(row).ReadMark.text(), QStringLiteral("1")) << row;
}

TEST_F(CallsListCommandsTest, DeleteMovesTheCallsOfADayFolderToTheRecycleFolder) {
    TrellisGrid& grid = threeCalls();
    // Index 5 is Delete. In a day folder it moves the selected record from today's file to the
    // recycle file.
    window().tlbrCallsList_ButtonClick(5);
    EXPECT_EQ(grid.Rows(), 2);
    EXPECT_EQ(callsIn(todayKey()), 2);
    EXPECT_EQ(callsIn(QStringLiteral("\\Data\\Recycle\\")), 1);
    EXPECT_TRUE(window().trlProgressBar1()->isHidden());
}

// A call ends while a day's calls show: the folder is listed anew (as the
// end-of-call refresh does it) and the calls the owner chose stay chosen, so
// Delete moves them, not the call on the first row.
TEST_F(CallsListCommandsTest, ACallEndingKeepsTheCallsChosenInADayFolder) {
    const auto names = [&](const QList<int>& rows) {
        QStringList listed;
        for (const int row : rows)
            listed << caller(row);
        return listed;
    };
    TrellisGrid& grid = threeCalls();
    // The selection is flagged as the owner's own, which is what lets it survive the folder being
    // listed again.
    grid.setSelectedByOwner(true); // as the owner's click makes it
    const QString chosen = caller(2);
    ASSERT_NE(caller(1), chosen);
    addCall("Dave", 12);
    // The folder is listed anew with a fourth call added, so the rows can shift. The selection
    // must follow the chosen caller, not the row number.
    window().trlTreeView1_NodeClick(globals().goTodayNode);
    ASSERT_EQ(grid.Rows(), 4);
    EXPECT_EQ(names(grid.SelectedRows()), QStringList{chosen});
    ASSERT_GT(grid.SelectedRow(), 0);
    EXPECT_EQ(caller(grid.SelectedRow()), chosen);

    window().tlbrCallsList_ButtonClick(5);
    ASSERT_EQ(callsIn(QStringLiteral("\\Data\\Recycle\\")), 1);
    EXPECT_EQ(mdlCalls::ReadStoredRecord(QStringLiteral("\\Data\\Recycle\\"), 1)->CallerName.text(), chosen);
    QStringList left;
    for (int row = 1; row <= grid.Rows(); ++row)
        left << caller(row);
    left.sort();
    QStringList expected{QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("Carol"),
                         QStringLiteral("Dave")};
    expected.removeOne(chosen);
    EXPECT_EQ(left, expected);

    // Several chosen, one of them current: all stay chosen, that one current.
    grid.setSelectedRows({1, 3}, 3);
    grid.setSelectedByOwner(true);
    const QStringList several = names({1, 3});
    addCall("Erin", 13);
    window().trlTreeView1_NodeClick(globals().goTodayNode);
    QStringList after = names(grid.SelectedRows());
    after.sort();
    QStringList before = several;
    before.sort();
    EXPECT_EQ(after, before);
    EXPECT_EQ(caller(grid.SelectedRow()), several.last());
}

TEST_F(CallsListCommandsTest, DeleteFollowsTheShownFolderNotANodeADragHoveredOver) {
    TrellisGrid& grid = threeCalls();
    // A drag over the tree selected the recycle folder while today's calls show.
    window().trlTreeView1()->setSelectedNode(globals().goRecycleNode);
    window().tlbrCallsList_ButtonClick(5);
    EXPECT_EQ(grid.Rows(), 2);
    EXPECT_EQ(callsIn(QStringLiteral("\\Data\\Recycle\\")), 1);
}

TEST_F(CallsListCommandsTest, DeleteInTheRecycleFolderRemovesForGood) {
    TrellisGrid& grid = threeCalls();
    window().tlbrCallsList_ButtonClick(5);
    window().trlTreeView1_NodeClick(globals().goRecycleNode);
    ASSERT_EQ(grid.Rows(), 1);
    // Deleting inside the recycle folder removes the record for good: the recycle file drops to 0
    // and today's file keeps its 2.
    window().tlbrCallsList_ButtonClick(5);
    EXPECT_EQ(grid.Rows(), 0);
    EXPECT_EQ(callsIn(QStringLiteral("\\Data\\Recycle\\")), 0);
    EXPECT_EQ(callsIn(todayKey()), 2);
}

// In the recent-calls folder, Delete always removes the row. The diary option decides whether the
// call also moves from today's file to the recycle file.
TEST_F(CallsListCommandsTest, DeleteInTheRecentCallsFollowsTheDiaryOption) {
    threeCalls();
    window().trlTreeView1_NodeClick(globals().goLastNode);
    TrellisGrid& grid = *window().trlGrid1();
    ASSERT_EQ(grid.Rows(), 3);
    grid.setSelectedRow(1);
    globals().gbDelFromDiaryWhenDelLast = false;
    window().tlbrCallsList_ButtonClick(5);
    EXPECT_EQ(grid.Rows(), 2);
    EXPECT_EQ(callsIn(todayKey()), 3);
    EXPECT_EQ(callsIn(QStringLiteral("\\Data\\Recycle\\")), 0);

    globals().gbDelFromDiaryWhenDelLast = true;
    grid.setSelectedRow(1);
    window().tlbrCallsList_ButtonClick(5);
    EXPECT_EQ(grid.Rows(), 1);
    EXPECT_EQ(callsIn(todayKey()), 2);
    EXPECT_EQ(callsIn(QStringLiteral("\\Data\\Recycle\\")), 1);
}

TEST_F(CallsListCommandsTest, SavingARecordingCopiesItWhereTheOwnerChose) {
    TrellisGrid& grid = threeCalls();
    grid.setSelectedRow(1); // Carol, a recorded call
    const QString wave = grid.CellText(1, kColMsgFile);
    ASSERT_FALSE(wave.isEmpty());
    const auto source = nativePath(globals().gsAppFolder, todayKey() + wave);
    ASSERT_TRUE(source);
    write(QString(*source).mid(globals().gsAppFolder.size() + 1), QByteArray("RIFF-wave"));
    const QString target = file(QStringLiteral("saved-copy.wav"));
    answers_.queueFile(target);
    // Index 10 saves the selected call. It asks for a target through one save dialog and copies
    // the recording's bytes there.
    window().tlbrCallsList_ButtonClick(10);
    ASSERT_EQ(answers_.files().size(), 1);
    EXPECT_EQ(answers_.files().first().kind, FileDialogKind::Save);
    EXPECT_EQ(read(QStringLiteral("saved-copy.wav")), QByteArray("RIFF-wave"));
}

TEST_F(CallsListCommandsTest, SavingACallWithoutRecordingCreatesAnEmptyTextFile) {
    TrellisGrid& grid = threeCalls();
    grid.setSelectedRow(3); // Ann, no recording
    answers_.queueFile(file(QStringLiteral("note")));
    // With no recording, the offered name starts with the caller's name and number, and ".txt" is
    // added to the chosen name for an empty file.
    window().tlbrCallsList_ButtonClick(10);
    ASSERT_EQ(answers_.files().size(), 1);
    const QString offered = answers_.files().first().offered;
    EXPECT_TRUE(offered.startsWith(QStringLiteral("Ann_5550100_"))) << offered.toStdString();
    EXPECT_TRUE(QFileInfo(file(QStringLiteral("note.txt"))).isFile());
    EXPECT_EQ(QFileInfo(file(QStringLiteral("note.txt"))).size(), 0);

    // Cancelled: nothing is made.
    const QStringList before = QDir(install_.path()).entryList(QDir::Files);
    // A null answer stands for a cancelled dialog, and the folder's files must stay as they were.
    answers_.queueFile(std::nullopt);
    window().tlbrCallsList_ButtonClick(10);
    EXPECT_EQ(QDir(install_.path()).entryList(QDir::Files), before);
}

} // namespace
} // namespace zolt::desktop::test
