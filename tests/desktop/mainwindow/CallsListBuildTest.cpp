// The main window listing a folder from its "Data" file: no file, an empty
// file, whole records and a torn tail, each with the count, the empty-list
// notice, the edit menu and the busy mark as the listing leaves them.

#include "desktop/foundation/controlpack/TrellisPopupMenu.h"
#include "desktop/foundation/controlpack/TrellisStatusBar.h"
#include "tests/desktop/mainwindow/CallsListFixture.h"

#include <QProgressBar>

namespace zolt::desktop::test {
namespace {

struct FileCase {
    const char* name;
    int records;   // -1: no "Data" file
    int tailBytes; // a partial record after them
    int rows;
    int progressMaximum; // -1: the busy mark never showed
};

class FolderFile : public CallsListFixture, public testing::WithParamInterface<FileCase> {};

TEST_P(FolderFile, ListsWholeRecordsOnly) {
    const FileCase& c = GetParam();
    QDir().mkpath(file(QStringLiteral("Data/Saved/Work")));
    if (c.records >= 0) {
        QByteArray bytes;
        for (int n = 1; n <= c.records; ++n) {
            CallRecord rec;
            rec.CallType = QStringLiteral("1");
            rec.CallerName = QStringLiteral("Caller %1").arg(n);
            rec.CallerNumber = QStringLiteral("555010%1").arg(n);
            rec.CallDate = QStringLiteral("12/13/2026");
            rec.CallTime = QStringLiteral("10:0%1:00 AM").arg(n);
            rec.ReadMark = QStringLiteral("1");
            bytes += rec.encode();
        }
        bytes += QByteArray(c.tailBytes, ' ');
        write(QStringLiteral("Data/Saved/Work/Data"), bytes);
    }
    window().Show();
    QProgressBar* busy = window().trlProgressBar1();
    busy->setRange(0, 99);
    TrellisTreeNode* work = window().trlTreeView1()->Item(QStringLiteral("\\Data\\Saved\\Work\\"));
    ASSERT_NE(work, nullptr);
    window().trlTreeView1_NodeClick(work);

    TrellisGrid& grid = *window().trlGrid1();
    EXPECT_EQ(grid.Rows(), c.rows);
    EXPECT_EQ(window().trlStatusBar1()->PanelText(5), QStringLiteral("%1 ").arg(c.rows) + gsTextTable(19));
    EXPECT_EQ(window().findChild<QWidget*>(QStringLiteral("picNoItems"))->isHidden(), c.rows > 0);
    TrellisPopupMenu* menu = window().m_cMenu();
    EXPECT_EQ(menu->Enabled(menu->IndexForKey(QStringLiteral("Edit"))), c.rows > 0);
    EXPECT_TRUE(busy->isHidden());
    EXPECT_EQ(busy->maximum(), c.progressMaximum < 0 ? 99 : c.progressMaximum);
    EXPECT_EQ(grid.SelectedRow(), c.rows > 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    CallsList, FolderFile,
    testing::Values(FileCase{"noDataFile", -1, 0, 0, -1}, FileCase{"zeroBytes", 0, 0, 0, 1},
                    FileCase{"twoRecords", 2, 0, 2, 3}, FileCase{"halfARecordLeftOver", 1, 233, 1, 2},
                    // A torn tail is no call, however long.
                    FileCase{"almostARecordLeftOver", 1, 466, 1, 2}),
    [](const testing::TestParamInfo<FileCase>& testCase) { return std::string(testCase.param.name); });

} // namespace
} // namespace zolt::desktop::test
