// The main window with the real call views: the recent calls it opens on,
// the folders the tree opens, the empty-list notice and the header sort.

#include "calldata/mdlCalls.h"
#include "common/CallRecord.h"
#include "common/Clock.h"
#include "common/DateFormats.h"
#include "desktop/calls/CallViewsImpl.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/controlpack/TrellisPopupMenu.h"
#include "desktop/foundation/controlpack/TrellisStatusBar.h"
#include "desktop/foundation/controlpack/TrellisTreeView.h"
#include "desktop/foundation/pictures/CallImages.h"
#include "tests/desktop/mainwindow/MainWindowFixture.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>

namespace zolt::desktop::test {
namespace {

// Grid column numbers of the caller and received-time columns.
constexpr int kFrom = 4;
constexpr int kReceived = 5;

class MainWindowCallsTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        globals().neighbours.set<CallViews>(&views_);
    }

    // A call of today into today's day folder, listed as a recent call.
    void addCall(const char* name, const QTime& time, bool read) {
        const QDate today = now().date();
        // The day folder key uses a four-digit year and a two-digit month and day, each
        // zero-padded.
        const QString key = QStringLiteral("\\Data\\Log\\%1\\%2\\%3\\")
                                .arg(today.year(), 4, 10, QLatin1Char('0'))
                                .arg(today.month(), 2, 10, QLatin1Char('0'))
                                .arg(today.day(), 2, 10, QLatin1Char('0'));
        // Turns the key into a relative path with forward slashes, dropping the leading one, and
        // creates it under the fixture's file root.
        QDir().mkpath(file(QString(key).replace(QLatin1Char('\\'), QLatin1Char('/')).mid(1)));
        CallRecord rec;
        rec.Emergency = QStringLiteral("0");
        rec.Flag = QStringLiteral("0");
        rec.CallType = QStringLiteral("2");
        rec.CallerName = QLatin1String(name);
        rec.CallerNumber = QStringLiteral("5550100");
        rec.CallDate = shortDate(today);
        rec.CallTime = systemTime(time);
        rec.MsgLength = QStringLiteral("0:00:12");
        rec.LineIndex = QStringLiteral("0");
        rec.ReadMark = read ? QStringLiteral("1") : QStringLiteral("0");
        rec.Response = QStringLiteral("Answering machine");
        // A result of zero or less is taken as a failed add and stops the helper through the fatal
        // assertion.
        ASSERT_GT(mdlCalls::AddCallRecord(rec, key, false, 30), 0);
    }

    QStringList callers() {
        TrellisGrid* grid = window().trlGrid1();
        QStringList names;
        // Grid rows run from 1, and only the text before the first " - " in the caller cell is
        // kept.
        for (int row = 1; row <= grid->Rows(); ++row)
            names << grid->CellText(row, kFrom).section(QStringLiteral(" - "), 0, 0);
        return names;
    }
    QWidget* noItems() { return window().findChild<QWidget*>(QStringLiteral("picNoItems")); }
    QString heading() { return window().findChild<QLabel*>(QStringLiteral("lblTopPathMSG"))->text(); }
    bool editMenuOn() {
        TrellisPopupMenu* menu = window().m_cMenu();
        return menu->Enabled(menu->IndexForKey(QStringLiteral("Edit")));
    }

    // Hides the fixture's member of the same name in these tests, so the window works against real
    // views.
    CallViewsImpl views_;
};

TEST_F(MainWindowCallsTest, TheWindowOpensOnTheRecentCallsNewestFirst) {
    addCall("Ann", QTime(9, 0), true);
    addCall("Bob", QTime(11, 30), false);
    addCall("Carol", QTime(10, 15), false);
    // Bob at 11:30 is newest, then Carol at 10:15 and Ann at 9:00, whether read or not.
    window().Show();

    TrellisGrid* grid = window().trlGrid1();
    ASSERT_EQ(grid->Columns(), 13);
    EXPECT_EQ(callers(),
              (QStringList{QStringLiteral("Bob"), QStringLiteral("Carol"), QStringLiteral("Ann")}));
    EXPECT_EQ(grid->SelectedRow(), 1);
    EXPECT_EQ(grid->ColumnHeaderImage(kReceived), CallTypeImage::SortDescending);
    // Status panel 5 shows the count followed by text 19.
    EXPECT_EQ(window().trlStatusBar1()->PanelText(5), QStringLiteral("3 ") + gsTextTable(19));
    EXPECT_TRUE(noItems()->isHidden());
    EXPECT_TRUE(editMenuOn());
    EXPECT_EQ(heading(), gsTextTable(123));
    EXPECT_TRUE(window().trlProgressBar1()->isHidden());
}

TEST_F(MainWindowCallsTest, AFolderWithoutCallsShowsTheEmptyListNotice) {
    addCall("Ann", QTime(9, 0), true);
    window().Show();
    window().trlTreeView1_NodeClick(globals().goSavedNode);
    // The saved folder has no calls, so the grid is empty, the notice shows and the edit items
    // switch off.
    EXPECT_EQ(window().trlGrid1()->Rows(), 0);
    EXPECT_FALSE(noItems()->isHidden());
    EXPECT_EQ(window().findChild<QLabel*>(QStringLiteral("lblNoItems"))->text(), gsTextTable(140));
    EXPECT_EQ(window().trlStatusBar1()->PanelText(5), QStringLiteral("0 ") + gsTextTable(19));
    EXPECT_FALSE(editMenuOn());
    EXPECT_EQ(heading(), gsTextTable(126));

    // Today's folder lists its calls from the folder's own file.
    window().trlTreeView1_NodeClick(globals().goTodayNode);
    EXPECT_EQ(callers(), QStringList{QStringLiteral("Ann")});
    EXPECT_TRUE(noItems()->isHidden());
    EXPECT_TRUE(editMenuOn());
    EXPECT_EQ(heading(), gsTextTable(122));
    EXPECT_EQ(globals().gsCurrentFolder, globals().goTodayNode->Key());
}

TEST_F(MainWindowCallsTest, AHeaderClickSortsByThatColumnAndTheNextTurnsTheOrder) {
    addCall("Carol", QTime(9, 0), true);
    addCall("Ann", QTime(11, 30), false);
    addCall("Bob", QTime(10, 15), false);
    window().Show();
    TrellisGrid* grid = window().trlGrid1();
    // The first click on a new column sorts ascending and clears the received column's sort image.
    window().trlGrid1_ColumnHeaderClick(kFrom);
    EXPECT_EQ(callers(),
              (QStringList{QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("Carol")}));
    EXPECT_EQ(grid->ColumnHeaderImage(kFrom), CallTypeImage::SortAscending);
    EXPECT_EQ(grid->ColumnHeaderImage(kReceived), -1);
    // A second click on the same column reverses the order.
    window().trlGrid1_ColumnHeaderClick(kFrom);
    EXPECT_EQ(callers(),
              (QStringList{QStringLiteral("Carol"), QStringLiteral("Bob"), QStringLiteral("Ann")}));
    EXPECT_EQ(grid->ColumnHeaderImage(kFrom), CallTypeImage::SortDescending);
    EXPECT_EQ(globals().glCallsSortColumn, kFrom);
    // After the second click the stored order is empty, and the stored column is the caller
    // column.
    EXPECT_EQ(globals().gsCallsSortOrder, QString());
}

} // namespace
} // namespace zolt::desktop::test
