// Calls dropped on folders of the tree with the real call views: what the
// record files, the message files and the recent-calls list hold afterwards.

#include "calldata/mdlCalls.h"
#include "common/CallRecord.h"
#include "common/Clock.h"
#include "common/DateFormats.h"
#include "desktop/calls/CallViewsImpl.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/controlpack/TrellisTreeView.h"
#include "desktop/foundation/pictures/FolderImages.h"
#include "tests/desktop/mainwindow/MainWindowFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QProgressBar>

namespace zolt::desktop::test {
namespace {

// Folder keys are backslash paths below the application folder. kDay is the log folder for the
// date the clock is pinned to in SetUp, so the stored call and the Today node both resolve to it.
const QString kDay = QStringLiteral("\\Data\\Log\\2026\\12\\14\\");
const QString kWork = QStringLiteral("\\Data\\Saved\\Work\\");
const QString kRecycle = QStringLiteral("\\Data\\Recycle\\");

class MainWindowDropTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        // Registers the real call views after the fixture has set up its recording neighbours, so
        // this window's drags and drops go through CallViewsImpl.
        globals().neighbours.set<CallViews>(&views_);
        // The clock is pinned to noon on the same day the log path names. The call added below
        // then counts as today's call, and the Today folder shows it.
        setClockForTesting([] { return QDateTime(QDate(2026, 12, 14), QTime(12, 0)); });
        QDir().mkpath(file(QStringLiteral("Data/Log/2026/12/14")));
        QDir().mkpath(file(QStringLiteral("Data/Saved/Work")));
        CallRecord rec;
        rec.CallType = QStringLiteral("2");
        rec.CallerName = QStringLiteral("Ann");
        rec.CallerNumber = QStringLiteral("5550100");
        rec.CallDate = QStringLiteral("12/14/2026");
        rec.CallTime = systemTime(QTime(10, 0));
        rec.ReadMark = QStringLiteral("0");
        // Stores exactly one call record in the day folder. The load that follows lists it, giving
        // the one row each test starts from.
        ASSERT_GT(mdlCalls::AddCallRecord(rec, kDay, false, 30), 0);
        // The message file takes its name from the record. Its content is only a few bytes,
        // because the tests check only whether the file exists in a folder.
        wave_ = MessageFileName(rec);
        write(QStringLiteral("Data/Log/2026/12/14/") + wave_, QByteArray("RIFF"));
        // Loading opens the recent-calls list, so the tests start in the Last folder.
        window().Form_Load();
    }
    void TearDown() override {
        setClockForTesting({});
        MainWindowFixture::TearDown();
    }
    // Drags the list's first call over the node and drops it there.
    void dropFirstCallOn(TrellisTreeNode* node, int sourceKind) {
        // Grid rows are numbered from 1, so row 1 is the first call listed.
        window().trlGrid1()->setSelectedRow(1);
        window().DragSourceKind = sourceKind;
        bool accept = false;
        // DragOver reports through its out-parameter whether the node takes the drop. The ASSERT
        // stops the helper before dropping on a node that refuses.
        window().trlTreeView1_DragOver(node, accept);
        ASSERT_TRUE(accept);
        window().trlTreeView1_DragDrop(node);
        window().trlTreeView1_DragEnded();
    }
    // The record count is the folder's data size divided by the fixed record size. For example, a
    // data file of 2 × kSize bytes gives 2.
    qint64 records(const QString& key) { return mdlCalls::FolderDataSize(key) / CallRecord::kSize; }
    // Checks for the stored call's message file by name, under a folder path written with forward
    // slashes.
    bool waveIn(const char* folder) { return QFileInfo::exists(file(QLatin1String(folder) + wave_)); }

    CallViewsImpl views_;
    QString wave_;
};

TEST_F(MainWindowDropTest, ACallFromTheRecentCallsIsCopiedAndLeavesOnlyTheList) {
    DesktopGlobals& g = globals();
    // With this flag off, removing a call from the recent-calls list leaves the copy in the day
    // folder alone. That is why kDay still holds one record below.
    g.gbDelFromDiaryWhenDelLast = false;
    ASSERT_EQ(g.gsCurrentFolder, QStringLiteral("Last"));
    ASSERT_EQ(window().trlGrid1()->Rows(), 1);
    TrellisTreeNode* work = window().trlTreeView1()->Item(kWork);
    ASSERT_NE(work, nullptr);

    // Source kind Last marks a drag out of the recent-calls list. The drop copies the record and
    // its message into Work, and the day folder keeps both.
    dropFirstCallOn(work, TreeImage::Last);
    EXPECT_EQ(records(kWork), 1);
    EXPECT_EQ(records(kDay), 1);
    EXPECT_TRUE(waveIn("Data/Saved/Work/"));
    EXPECT_TRUE(waveIn("Data/Log/2026/12/14/"));
    // The list's own file ends up blank, so the call is gone from the recent-calls list only.
    EXPECT_TRUE(read(QStringLiteral("Data/Last")).trimmed().isEmpty());
    EXPECT_EQ(window().trlGrid1()->Rows(), 0);
    // The tree names the listed folder again.
    EXPECT_EQ(window().trlTreeView1()->SelectedNode(), g.goLastNode);
}

TEST_F(MainWindowDropTest, ACallFromItsFolderMovesWithItsMessage) {
    DesktopGlobals& g = globals();
    window().trlTreeView1_NodeClick(g.goTodayNode);
    ASSERT_EQ(window().trlGrid1()->Rows(), 1);

    // Source kind Today marks a drag out of the call's own folder. The record and its message move
    // to the Recycle folder and leave the day folder.
    dropFirstCallOn(g.goRecycleNode, TreeImage::Today);
    EXPECT_EQ(records(kRecycle), 1);
    EXPECT_EQ(records(kDay), 0);
    EXPECT_TRUE(waveIn("Data/Recycle/"));
    EXPECT_FALSE(waveIn("Data/Log/2026/12/14/"));
    EXPECT_EQ(window().trlGrid1()->Rows(), 0);
    // The progress bar is hidden again once the move finishes.
    EXPECT_TRUE(window().trlProgressBar1()->isHidden());
    EXPECT_EQ(window().trlTreeView1()->SelectedNode(), g.goTodayNode);

    // Dropping the moved call back on the folder that holds it is refused.
    window().trlTreeView1_NodeClick(g.goRecycleNode);
    window().trlGrid1()->setSelectedRow(1);
    // Starting from true shows that DragOver itself sets the flag to false, rather than leaving it
    // untouched.
    bool accept = true;
    window().trlTreeView1_DragOver(g.goRecycleNode, accept);
    EXPECT_FALSE(accept);
    // The drop is made anyway, to show that a refused target changes no files.
    window().trlTreeView1_DragDrop(g.goRecycleNode);
    window().trlTreeView1_DragEnded();
    EXPECT_EQ(records(kRecycle), 1);
    EXPECT_TRUE(waveIn("Data/Recycle/"));
}

} // namespace
} // namespace zolt::desktop::test
