#include "tests/desktop/calls/CallsFixture.h"

#include "desktop/calls/CallViewsImpl.h"
#include "desktop/calls/mdlCallsList.h"
#include "desktop/calls/mdlLog.h"

#include <QFile>

#include <gtest/gtest.h>

namespace zolt::desktop::test {
namespace {

using mdlCallsList::PlainNodeText;

TEST(PlainNodeText, TakesOffOnlyATrailingCount) {
    const struct {
        const char* caption;
        const char* plain;
    } cases[] = {
        {"Saved  (12)", "Saved"},
        {"Saved", "Saved"},
        {"S", "S"},
        {"", ""},
        {"Work (old)", "Work (old)"},
        {"Work (old)  (3)", "Work (old)"},
        {"(2)", "(2)"},
        {"  (2)", ""},
        {"Saved (2)", "Saved (2)"},
        {"Saved  (2) ", "Saved  (2) "},
        {"Saved  (x)", "Saved  (x)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlainNodeText(QString::fromLatin1(c.caption)), QString::fromLatin1(c.plain)) << c.caption;
}

class FolderCounts : public CallsFixture {
protected:
    void SetUp() override {
        CallsFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        TrellisTreeView& tree = main_->tree;
        root_ = tree.Add(nullptr, TrellisTreeView::kTopLevel, QStringLiteral("\\Data\\"),
                         QStringLiteral("Calls"));
        last_ =
            tree.Add(root_, TrellisTreeView::kChild, QStringLiteral("Last"), QStringLiteral("Recent calls"));
        saved_ = tree.Add(root_, TrellisTreeView::kChild, kSaved, QStringLiteral("Saved"));
        globals().goLastNode = last_;
    }

    TrellisTreeNode* root_ = nullptr;
    TrellisTreeNode* last_ = nullptr;
    TrellisTreeNode* saved_ = nullptr;
};

TEST_F(FolderCounts, TheCaptionCarriesTheUnreadCountInBold) {
    writeRecords(kSaved, {call(QStringLiteral("a")),
                          call(QStringLiteral("b"), QStringLiteral("2"), QStringLiteral("1")),
                          call(QStringLiteral("c"))});
    mdlLog::UpdateFolderCount(kSaved);
    EXPECT_EQ(saved_->Caption(), QStringLiteral("Saved  (2)"));
    EXPECT_TRUE(saved_->Bold());

    writeRecords(kSaved, std::vector<CallRecord>(5, call(QStringLiteral("new"))));
    mdlLog::UpdateFolderCount(kSaved);
    EXPECT_EQ(saved_->Caption(), QStringLiteral("Saved  (5)"));

    writeRecords(kSaved, {call(QStringLiteral("read"), QStringLiteral("2"), QStringLiteral("1"))});
    mdlLog::UpdateFolderCount(kSaved);
    EXPECT_EQ(saved_->Caption(), QStringLiteral("Saved"));
    EXPECT_FALSE(saved_->Bold());
}

TEST_F(FolderCounts, AFolderNamedWithParenthesesKeepsItsName) {
    TrellisTreeNode* work =
        main_->tree.Add(saved_, TrellisTreeView::kChild, QStringLiteral("\\Data\\Saved\\Work (old)\\"),
                        QStringLiteral("Work (old)"));
    makeFolder(QStringLiteral("\\Data\\Saved\\Work (old)\\"));
    writeRecords(QStringLiteral("\\Data\\Saved\\Work (old)\\"), {call(QStringLiteral("a"))});
    mdlLog::UpdateFolderCount(work->Key());
    EXPECT_EQ(work->Caption(), QStringLiteral("Work (old)  (1)"));
    writeRecords(QStringLiteral("\\Data\\Saved\\Work (old)\\"), {});
    mdlLog::UpdateFolderCount(work->Key());
    EXPECT_EQ(work->Caption(), QStringLiteral("Work (old)"));
}

TEST_F(FolderCounts, TheRecentCallsNodeCountsValidEntries) {
    writeRecords(kDay, {call(QStringLiteral("a")),
                        call(QStringLiteral("b"), QStringLiteral("2"), QStringLiteral("1")),
                        call(QStringLiteral("c"))});
    // Record 1 twice, record 3 once, one past the end, one without a number.
    writeLast({QStringLiteral("1:") + kDay, QStringLiteral("3:") + kDay, QStringLiteral("9:") + kDay,
               QStringLiteral("1:") + kDay, QStringLiteral("2:") + kDay, QStringLiteral("x:") + kDay});
    mdlLog::UpdateFolderCount(QStringLiteral("Last"));
    EXPECT_EQ(last_->Caption(), QStringLiteral("Recent calls  (3)"));
    EXPECT_TRUE(last_->Bold());
    // Counting drops nothing from the list.
    EXPECT_EQ(lastLines().size(), 6);
}

TEST_F(FolderCounts, AKeyWithoutANodeChangesNoCaptionAndCreatesNoFile) {
    mdlLog::UpdateFolderCount(QStringLiteral("\\Data\\Recycle\\"));
    EXPECT_EQ(saved_->Caption(), QStringLiteral("Saved"));
    EXPECT_EQ(last_->Caption(), QStringLiteral("Recent calls"));
    EXPECT_FALSE(QFile::exists(folderPath(kRecycle) + QStringLiteral("/Data")));
    EXPECT_EQ(mdlCallsList::CountUnreadInFolder(kRecycle), 0);
    EXPECT_EQ(mdlCallsList::FolderDataSize(kRecycle), 0);
}

TEST_F(FolderCounts, TheRegisteredCallViewsAnswerForTheMainWindow) {
    CallViewsImpl views;
    ScopedNeighbour<CallViews> registered(views);
    writeRecords(kSaved, {call(QStringLiteral("a")), call(QStringLiteral("b"))});
    neighbour<CallViews>().UpdateFolderCount(kSaved);
    EXPECT_EQ(saved_->Caption(), QStringLiteral("Saved  (2)"));
    EXPECT_EQ(neighbour<CallViews>().PlainNodeText(saved_->Caption()), QStringLiteral("Saved"));
    EXPECT_EQ(neighbour<CallViews>().FolderDataSize(kSaved), 2 * CallRecord::kSize);
    EXPECT_EQ(neighbour<CallViews>().NotesExtraHeight(QStringLiteral("a\r\nb")), 18);

    neighbour<CallViews>().SetCallFlagMark(2, kSaved, QStringLiteral("1"));
    neighbour<CallViews>().SetCallReadFlag(1, kSaved, QStringLiteral("1"));
    EXPECT_EQ(records(kSaved)[1].Flag.text(), QStringLiteral("1"));
    EXPECT_EQ(records(kSaved)[0].ReadMark.text(), QStringLiteral("1"));
    neighbour<CallViews>().UpdateFolderCount(kSaved);
    EXPECT_EQ(saved_->Caption(), QStringLiteral("Saved  (1)"));

    TrellisGrid grid;
    neighbour<CallViews>().SetCallsHeaders(grid);
    EXPECT_EQ(grid.Columns(), 13);
    EXPECT_EQ(neighbour<CallViews>().AddFolderRows(grid, kSaved), 2);
    grid.setSelectedRow(1);
    EXPECT_TRUE(neighbour<CallViews>().SelectedRowHasMessage(grid));

    long folders = 7;
    long recordCount = 7;
    neighbour<CallViews>().CountFolderContents(saved_, folders, recordCount);
    EXPECT_EQ(folders, 0);
    EXPECT_EQ(recordCount, 2);
}

} // namespace
} // namespace zolt::desktop::test
