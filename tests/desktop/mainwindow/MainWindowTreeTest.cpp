// The folder tree's context menu by node kind, calls dropped on folders, the
// selection after a drag, today's key and its change at midnight.

#include "common/Clock.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/controlpack/TrellisPopupMenu.h"
#include "desktop/foundation/controlpack/TrellisStatusBar.h"
#include "desktop/foundation/controlpack/TrellisTreeView.h"
#include "desktop/foundation/pictures/FolderImages.h"
#include "desktop/mainwindow/CallsDrag.h"
#include "tests/desktop/mainwindow/MainWindowFixture.h"

#include <QCoreApplication>
#include <QDragLeaveEvent>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QTableView>
#include <QTimer>

namespace zolt::desktop::test {
namespace {

// Tests the folder tree's side of the main window against recorded call views. After Form_Load
// builds the fixed nodes, SetUp adds a user folder under the saved node and a day folder under the
// log node. Tests call the window's handlers for right click, drag over, drop and drag end
// directly, then check which folder menu items are visible, the calls the views recorded, and the
// tree selection. listRows fills the grid with rows whose column 8 holds each call's folder key.
// The clock tests replace the clock through setClockForTesting, which TearDown resets. They then
// drive tmrStatus_Timer to check today's key, the rekey at midnight and the timer interval.
const QString kUserKey = QStringLiteral("\\Data\\Saved\\Work\\");
const QString kDayKey = QStringLiteral("\\Data\\Log\\2026\\12\\01\\");

class MainWindowTreeTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        window().Form_Load();
        DesktopGlobals& g = globals();
        // The call views are recorded: the folder nodes below the fixed ones come from here.
        user_ = g.goSavedNode->AddChild(kUserKey, QStringLiteral("Work"), TreeImage::UserFolder,
                                        TreeImage::FolderOpen);
        day_ =
            g.goLogNode->AddChild(kDayKey, QStringLiteral("01"), TreeImage::LogFolder, TreeImage::FolderOpen);
        ASSERT_NE(user_, nullptr);
        ASSERT_NE(day_, nullptr);
    }
    void TearDown() override {
        // An empty clock function puts the real clock back, so a clock fixed by one test does not
        // leak into the next.
        setClockForTesting({});
        MainWindowFixture::TearDown();
    }

    TrellisTreeView* tree() { return window().trlTreeView1(); }
    TrellisPopupMenu* menu() { return window().m_cMenu(); }
    // The QMenu that holds the SEARCH item is the folder context menu checked below.
    QMenu* folderGroup() { return menu()->groupOf(menu()->IndexForKey(QStringLiteral("SEARCH"))); }
    // Lists the visible folder menu items in this fixed order, so each case compares an ordered
    // list.
    QStringList visibleFolderItems() {
        QStringList shown;
        for (const char* key : {"SEARCH", "RC_PASS1", "NEW", "EDIT", "DELETE", "RC_PASS2", "EMPTYREC",
                                "RC_PASS3", "PROPERTIES"}) {
            if (menu()->Visible(menu()->IndexForKey(QLatin1String(key))))
                shown << QLatin1String(key);
        }
        return shown;
    }
    // Calls of the shown list: one row per folder key, the first selected.
    void listRows(const QStringList& folderKeys) {
        TrellisGrid* grid = window().trlGrid1();
        // The recorded call views give the grid no columns.
        while (grid->Columns() < 13)
            grid->AddColumn(QString::number(grid->Columns() + 1), QString());
        grid->Clear();
        // Grid rows are 1-based. {A, B} puts A in row 1 and B in row 2 of column 8, with 1 and 2
        // in column 9, and row 1 is selected.
        for (int row = 1; row <= folderKeys.size(); ++row) {
            grid->setCellText(row, 8, folderKeys.at(row - 1));
            grid->setCellText(row, 9, QString::number(row));
        }
        grid->setRedraw(true);
        grid->setSelectedRow(1);
    }

    TrellisTreeNode* user_ = nullptr;
    TrellisTreeNode* day_ = nullptr;
};

TEST_F(MainWindowTreeTest, TheRightClickMenuOffersTheItemsOfTheNodesKind) {
    DesktopGlobals& g = globals();
    const QStringList common{QStringLiteral("SEARCH"), QStringLiteral("RC_PASS1"),
                             QStringLiteral("PROPERTIES")};
    struct Case {
        const char* name;
        TrellisTreeNode* node;
        long recycleBytes;
        QStringList items;
    };
    // The recycle node shows EMPTYREC only when the views report a folder size above zero; 467 is
    // any such size. Only the user folder gets EDIT.
    const Case cases[] = {
        {"root", g.goRootNode, 0, common},
        {"today", g.goTodayNode, 0, common},
        {"call log", g.goLogNode, 0, common},
        {"day folder",
         day_,
         0,
         {QStringLiteral("SEARCH"), QStringLiteral("RC_PASS1"), QStringLiteral("DELETE"),
          QStringLiteral("RC_PASS2"), QStringLiteral("PROPERTIES")}},
        {"saved root",
         g.goSavedNode,
         0,
         {QStringLiteral("SEARCH"), QStringLiteral("RC_PASS1"), QStringLiteral("NEW"),
          QStringLiteral("RC_PASS2"), QStringLiteral("PROPERTIES")}},
        {"user folder",
         user_,
         0,
         {QStringLiteral("SEARCH"), QStringLiteral("RC_PASS1"), QStringLiteral("NEW"), QStringLiteral("EDIT"),
          QStringLiteral("DELETE"), QStringLiteral("RC_PASS2"), QStringLiteral("PROPERTIES")}},
        {"empty recycle folder", g.goRecycleNode, 0, common},
        {"recycle folder holding calls",
         g.goRecycleNode,
         467,
         {QStringLiteral("SEARCH"), QStringLiteral("RC_PASS1"), QStringLiteral("EMPTYREC"),
          QStringLiteral("PROPERTIES")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        views_.FolderDataSizeAnswer = c.recycleBytes;
        // Turning label editing off first shows that each right click turns it on again.
        tree()->setLabelEdit(false);
        window().trlTreeView1_NodeRightClick(c.node);
        EXPECT_EQ(visibleFolderItems(), c.items);
        EXPECT_TRUE(folderGroup()->isVisible());
        EXPECT_EQ(folderGroup()->defaultAction(),
                  menu()->action(menu()->IndexForKey(QStringLiteral("SEARCH"))));
        // The node's name may now be edited in place.
        EXPECT_TRUE(tree()->LabelEdit());
        // For nodes with the Log image, the selection and the current folder are not checked.
        if (c.node->Image() != TreeImage::Log) {
            EXPECT_EQ(tree()->SelectedNode(), c.node);
            EXPECT_EQ(g.gsCurrentFolder, c.node->Key());
        }
        // Hidden after each case, so the next right click shows the menu again.
        folderGroup()->hide();
    }
}

TEST_F(MainWindowTreeTest, TheRecentCallsNodeOpensOnARightClickButHasNoMenu) {
    DesktopGlobals& g = globals();
    // Starting on the saved node makes the switch of the current folder to "Last" visible.
    window().trlTreeView1_NodeClick(g.goSavedNode);
    views_.calls.clear();
    window().trlTreeView1_NodeRightClick(g.goLastNode);
    EXPECT_EQ(g.gsCurrentFolder, QStringLiteral("Last"));
    EXPECT_TRUE(views_.calls.contains(QStringLiteral("LoadLastList(grid)")));
    EXPECT_FALSE(folderGroup()->isVisible());
    EXPECT_FALSE(tree()->LabelEdit());
}

TEST_F(MainWindowTreeTest, CallsDroppedOnAFolderMoveOrCopyAsTheRulesSay) {
    DesktopGlobals& g = globals();
    const QString today = g.goTodayNode->Key();
    struct Case {
        const char* name;
        TrellisTreeNode* target;
        int sourceKind;
        bool delFromDiary;
        QStringList calls;
    };
    // Each expected call names the source folder (today), then the target key, then a trailing
    // flag. A drag from the recent calls without deleting from the log gets flag 1 plus a removal
    // from the list. With gbDelFromDiaryWhenDelLast it gets flag 0 and no removal.
    const QString moveTo = QStringLiteral("MoveCopySelectedCalls(grid|") + today + QLatin1Char('|');
    const Case cases[] = {
        {"user folder", user_, TreeImage::Today, false, {moveTo + kUserKey + QStringLiteral("|0)")}},
        {"saved root",
         g.goSavedNode,
         TreeImage::Today,
         false,
         {moveTo + QStringLiteral("\\Data\\Saved\\|0)")}},
        {"recycle folder",
         g.goRecycleNode,
         TreeImage::Today,
         false,
         {moveTo + QStringLiteral("\\Data\\Recycle\\|0)")}},
        {"from the recent calls: copied, then off the list",
         user_,
         TreeImage::Last,
         false,
         {moveTo + kUserKey + QStringLiteral("|1)"), QStringLiteral("RemoveSelectedFromLast(grid)")}},
        {"from the recent calls, deleting from the log too",
         user_,
         TreeImage::Last,
         true,
         {moveTo + kUserKey + QStringLiteral("|0)")}},
        {"today", g.goTodayNode, TreeImage::Last, false, {}},
        {"day folder", day_, TreeImage::Last, false, {}},
        {"root", g.goRootNode, TreeImage::Last, false, {}},
        {"recent calls", g.goLastNode, TreeImage::Today, false, {}},
        {"call log root", g.goLogNode, TreeImage::Today, false, {}},
        {"no node under the pointer", nullptr, TreeImage::Last, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both rows come from today's folder, which is the source folder in moveTo.
        listRows({today, today});
        window().DragSourceKind = c.sourceKind;
        g.gbDelFromDiaryWhenDelLast = c.delFromDiary;
        bool accept = false;
        window().trlTreeView1_DragOver(c.target, accept);
        // The hover accepts exactly the targets where the drop changes something. The fixed date
        // nodes, the root, the recent calls, the log root and no node all refuse.
        EXPECT_EQ(accept, !c.calls.isEmpty());
        views_.calls.clear();
        window().trlTreeView1_DragDrop(c.target);
        QStringList changes;
        // Only the MoveCopy and Remove calls are compared; any other view call the drop makes is
        // ignored.
        for (const QString& call : views_.calls) {
            if (call.startsWith(QStringLiteral("MoveCopy")) || call.startsWith(QStringLiteral("Remove")))
                changes << call;
        }
        EXPECT_EQ(changes, c.calls);
        EXPECT_TRUE(window().trlProgressBar1()->isHidden());
        // Ends each drag, so the next case starts with the selection put back.
        window().trlTreeView1_DragEnded();
    }
}

TEST_F(MainWindowTreeTest, CallsAreNotDroppedIntoTheFolderThatHoldsThem) {
    window().trlTreeView1_NodeClick(globals().goLastNode);
    // Two selected calls of the recent calls, one in each of two folders.
    listRows({QStringLiteral("\\Data\\Saved\\"), kUserKey});
    QItemSelectionModel* selection = window().trlGrid1()->table()->selectionModel();
    // Adds the table's second row to the row listRows selected, so the two selected calls come
    // from two folders.
    selection->select(window().trlGrid1()->table()->model()->index(1, 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(window().trlGrid1()->SelectedRowCount(), 2);
    window().DragSourceKind = TreeImage::Last;
    for (TrellisTreeNode* target : {user_, globals().goSavedNode}) {
        SCOPED_TRACE(target->Key().toStdString());
        bool accept = true;
        window().trlTreeView1_DragOver(target, accept);
        EXPECT_FALSE(accept);
        // A refused hover leaves the selection on the recent calls node.
        EXPECT_EQ(tree()->SelectedNode(), globals().goLastNode);
        views_.calls.clear();
        window().trlTreeView1_DragDrop(target);
        EXPECT_FALSE(views_.calls.join(u' ').contains(QStringLiteral("MoveCopySelectedCalls")));
    }
    // A folder the calls do not come from takes them.
    bool accept = false;
    window().trlTreeView1_DragOver(globals().goRecycleNode, accept);
    EXPECT_TRUE(accept);
}

TEST_F(MainWindowTreeTest, HoveringSelectsAFolderAndTheSelectionReturnsWhenTheDragLeaves) {
    DesktopGlobals& g = globals();
    window().trlTreeView1_NodeClick(g.goTodayNode);
    listRows({g.goTodayNode->Key()});
    window().DragSourceKind = TreeImage::Today;
    bool accept = false;
    // Hovering over an accepting folder selects it. The refused root then leaves that selection on
    // the recycle node.
    window().trlTreeView1_DragOver(g.goRecycleNode, accept);
    EXPECT_TRUE(accept);
    EXPECT_EQ(tree()->SelectedNode(), g.goRecycleNode);
    // Hovering opens nothing.
    EXPECT_EQ(g.gsCurrentFolder, g.goTodayNode->Key());
    window().trlTreeView1_DragOver(g.goRootNode, accept);
    EXPECT_FALSE(accept);
    EXPECT_EQ(tree()->SelectedNode(), g.goRecycleNode);

    // The drag goes elsewhere: the tree shows the listed folder again.
    QMimeData calls;
    // An empty payload is enough: the tree checks the format, and the events reach its viewport as
    // in a real drag.
    calls.setData(callsDragFormat(), QByteArray());
    window().Show();
    const QPoint overRecycle = tree()->visualItemRect(g.goRecycleNode).center();
    QDragEnterEvent enter(overRecycle, Qt::MoveAction, &calls, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree()->viewport(), &enter);
    QDragMoveEvent move(overRecycle, Qt::MoveAction, &calls, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree()->viewport(), &move);
    EXPECT_TRUE(move.isAccepted());
    EXPECT_EQ(tree()->SelectedNode(), g.goRecycleNode);
    // Leaving the tree puts the selection back on the folder the list shows.
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(tree()->viewport(), &leave);
    EXPECT_EQ(tree()->SelectedNode(), g.goTodayNode);

    // So it does after a drop on a folder.
    window().trlTreeView1_DragOver(user_, accept);
    EXPECT_EQ(tree()->SelectedNode(), user_);
    // Hovering also expands the target's parent.
    EXPECT_TRUE(user_->ParentNode()->Expanded());
    window().trlTreeView1_DragDrop(user_);
    window().trlTreeView1_DragEnded();
    EXPECT_EQ(tree()->SelectedNode(), g.goTodayNode);
    EXPECT_TRUE(tree()->dropFormats().contains(callsDragFormat()));
}

TEST_F(MainWindowTreeTest, TodaysKeyHasAFourDigitYearAndTwoDigitMonthAndDay) {
    // In March 2006, month and day have one digit, which shows the padding in the key.
    setClockForTesting([] { return QDateTime(QDate(2006, 3, 5), QTime(12, 0)); });
    // The tree built again on that day.
    tree()->Remove(globals().goRootNode);
    window().setTree();
    ASSERT_NE(globals().goTodayNode, nullptr);
    EXPECT_EQ(globals().goTodayNode->Key(), QStringLiteral("\\Data\\Log\\2006\\03\\05\\"));
    EXPECT_EQ(globals().goTodayNode->ParentNode(), globals().goRootNode);
    EXPECT_EQ(globals().goTodayNode->Caption(), gsTextTable(122));
}

TEST_F(MainWindowTreeTest, TheFirstTickOfANewDayReKeysTodaysNodeOnly) {
    // Days of a past year: the window's load made the folders of the real today.
    QDateTime clock(QDate(2019, 12, 14), QTime(23, 59, 59));
    setClockForTesting([&clock] { return clock; });
    DesktopGlobals& g = globals();
    // The first tick stores the clock's date. A tick later on the same day leaves the key set by
    // hand.
    window().tmrStatus_Timer();
    TrellisTreeNode* todayNode = g.goTodayNode;
    todayNode->setKey(QStringLiteral("\\Data\\Log\\2019\\12\\14\\"));
    const QString caption = todayNode->Caption();
    window().tmrStatus_Timer();
    EXPECT_EQ(todayNode->Key(), QStringLiteral("\\Data\\Log\\2019\\12\\14\\"));
    EXPECT_EQ(window().trlStatusBar1()->PanelText(4), QStringLiteral("12/14/2019 - 11:59 PM"));

    // One tick after midnight rekeys the node to the new day and updates gsClockDate. It keeps the
    // caption, and the panel shows 12:00 AM.
    clock = QDateTime(QDate(2019, 12, 15), QTime(0, 0, 1));
    window().tmrStatus_Timer();
    EXPECT_EQ(todayNode->Key(), QStringLiteral("\\Data\\Log\\2019\\12\\15\\"));
    EXPECT_EQ(todayNode->Caption(), caption);
    EXPECT_EQ(g.gsClockDate, QStringLiteral("12/15/2019"));
    EXPECT_EQ(window().trlStatusBar1()->PanelText(4), QStringLiteral("12/15/2019 - 12:00 AM"));
    // No folder is made for the new day.
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("Data/Log/2019/12/15"))));

    // Later ticks of the day leave the key alone.
    todayNode->setKey(QStringLiteral("\\Data\\Log\\elsewhere\\"));
    clock = clock.addSecs(3600);
    window().tmrStatus_Timer();
    EXPECT_EQ(todayNode->Key(), QStringLiteral("\\Data\\Log\\elsewhere\\"));

    // A stored date that reads as no date counts as a new day.
    g.gsClockDate = QStringLiteral("not a date");
    // With the unreadable stored date, the tick rekeys the node to the clock's day.
    window().tmrStatus_Timer();
    EXPECT_EQ(todayNode->Key(), QStringLiteral("\\Data\\Log\\2019\\12\\15\\"));
}

// The panel shows minutes: the clock wakes as each minute begins, not every
// second.
TEST_F(MainWindowTreeTest, TheStatusClockTicksAsEachMinuteBegins) {
    QDateTime clock;
    setClockForTesting([&clock] { return clock; });
    // The interval is the milliseconds left in the minute plus 50. 10:20:30.000 leaves 30000,
    // giving 30050; 10:21:00.200 leaves 59800, giving 59850; 23:59:59.990 leaves 10, giving 60.
    const struct {
        const char* name;
        QTime at;
        const char* shown;
        int nextTickMs;
    } cases[] = {
        {"halfway", QTime(10, 20, 30), "10:20 AM", 30050},
        {"just begun", QTime(10, 21, 0, 200), "10:21 AM", 59850},
        {"ending", QTime(23, 59, 59, 990), "11:59 PM", 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clock = QDateTime(QDate(2019, 12, 14), c.at);
        window().tmrStatus_Timer();
        EXPECT_EQ(window().trlStatusBar1()->PanelText(4), QStringLiteral("12/14/2019 - ") + c.shown);
        EXPECT_TRUE(window().tmrStatus->isActive());
        EXPECT_EQ(window().tmrStatus->interval(), c.nextTickMs);
    }
}

TEST_F(MainWindowTreeTest, TheContactsButtonAndMenusOpenTheContactsList) {
    card_.calls.clear();
    // Toolbar button 5 and the two menu items each open the list once, so three calls are
    // expected.
    window().cToolbar1_ButtonClick(5);
    for (const char* key : {"Contacts", "srContacts"})
        window().m_cMenu_Click(menu()->IndexForKey(QLatin1String(key)));
    EXPECT_EQ(card_.calls, QStringList(3, QStringLiteral("ShowContactList()")));
}

} // namespace
} // namespace zolt::desktop::test
