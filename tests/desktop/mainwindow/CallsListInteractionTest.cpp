// The calls list under the mouse and the keys: the drag start and its
// thresholds, "p" and "s", the double click, the flag toggle, the context
// menu, a change of row and the automatic mark read.

#include "desktop/foundation/controlpack/TrellisPopupMenu.h"
#include "desktop/foundation/pictures/CallImages.h"
#include "desktop/foundation/pictures/FolderImages.h"
#include "desktop/mainwindow/CallsDrag.h"
#include "tests/desktop/mainwindow/CallsListFixture.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <memory>

namespace zolt::desktop::test {
namespace {

// Helpers that drive the window as mouse and keyboard input would, and keep what it starts in
// place of drags and menus.
class CallsListInteractionTest : public CallsListFixture {
protected:
    // No real drag runs: the window hands each drag's data to this function, which takes ownership
    // of it, so drags.size() counts the drags started and the data is freed with the fixture.
    void recordDrags() {
        window().setDragStarter(
            [this](QMimeData* data) { drags.push_back(std::unique_ptr<QMimeData>(data)); });
    }
    // Only a key press is sent, straight to the grid's table and synchronously, so its effect is
    // visible when the call returns; the tests tell keys apart by their text, with "P" under Shift
    // and "p" as two different inputs.
    void typeOnList(Qt::Key key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(window().trlGrid1()->table(), &press);
    }
    bool itemVisible(const char* key) {
        TrellisPopupMenu* menu = window().m_cMenu();
        return menu->Visible(menu->IndexForKey(QLatin1String(key)));
    }

    std::vector<std::unique_ptr<QMimeData>> drags;
};

// moves go one by one to trlGrid1_MouseMoved with button 1 held; dragged says whether exactly one
// drag must start.
struct DragCase {
    const char* name;
    std::vector<QPointF> moves; // twips, left button held
    bool dragged;
};

class DragThresholds : public CallsListInteractionTest, public testing::WithParamInterface<DragCase> {};

// The first move records a press point in CurMoveX, and a later move more than 600 twips away in x
// or y starts the drag, so 600 is not enough and 601 is. After the drag the press point is
// cleared, and the data carries the current folder. A press at x 900 counts but one at x 1100 does
// not.
TEST_P(DragThresholds, StartOnlyBeyondTheDistanceFromTheMarksSide) {
    addCall("Ann", 9);
    showToday();
    recordDrags();
    for (const QPointF& at : GetParam().moves)
        window().trlGrid1_MouseMoved(1, 0, static_cast<float>(at.x()), static_cast<float>(at.y()));
    // ASSERT, so drags[0] is never read when no drag started.
    ASSERT_EQ(drags.size(), GetParam().dragged ? 1u : 0u);
    if (GetParam().dragged) {
        EXPECT_EQ(drags[0]->data(callsDragFormat()), globals().gsCurrentFolder.toUtf8());
        EXPECT_EQ(window().DragSourceKind, TreeImage::Today);
        EXPECT_EQ(window().CurMoveX, 0);
    }
}

// Traced: in aboveTheRowsThenBack the move to y 0 is above the rows and changes nothing, so at y
// 60 the press point at y 700 is 640 away and the drag starts. In pressAtZeroThenFar, x 0 records
// nothing and x 700 becomes the press point, so at x 1301 the distance is 601. The name generator
// turns each case's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    CallsList, DragThresholds,
    testing::Values(DragCase{"exactly600Across", {{200, 200}, {800, 200}}, false},
                    DragCase{"exactly600Down", {{200, 200}, {200, 800}}, false},
                    DragCase{"601Across", {{200, 200}, {801, 200}}, true},
                    DragCase{"601Back", {{900, 200}, {299, 200}}, true},
                    DragCase{"601Down", {{200, 200}, {200, 801}}, true},
                    DragCase{"601Up", {{200, 900}, {200, 299}}, true},
                    DragCase{"beyondTheMarks", {{1100, 200}, {1600, 900}}, false},
                    // Above the rows the press point stays for a later move.
                    DragCase{"aboveTheRowsThenBack", {{200, 700}, {200, 0}, {200, 60}}, true},
                    // A press point at x 0 is none: the next move records one.
                    DragCase{"pressAtZero", {{0, 200}, {700, 200}}, false},
                    DragCase{"pressAtZeroThenFar", {{0, 200}, {700, 200}, {1301, 200}}, true}),
    [](const testing::TestParamInfo<DragCase>& testCase) { return std::string(testCase.param.name); });

// The right button, button 2, records no press point even with row 1 selected, and neither does
// the left button when no row is selected, row 0. Only the left button over selected row 1 sets
// CurMoveX to the move's x, 200.
TEST_F(CallsListInteractionTest, OnlyTheLeftButtonOverASelectedRowRecordsAPressPoint) {
    addCall("Ann", 9);
    TrellisGrid& grid = showToday();
    recordDrags();
    window().trlGrid1_MouseMoved(2, 0, 200, 200);
    window().trlGrid1_MouseMoved(2, 0, 900, 900);
    EXPECT_EQ(window().CurMoveX, 0);
    grid.setSelectedRow(0);
    window().trlGrid1_MouseMoved(1, 0, 200, 200);
    EXPECT_EQ(window().CurMoveX, 0);
    // A release forgets the press point.
    grid.setSelectedRow(1);
    window().trlGrid1_MouseMoved(1, 0, 200, 200);
    EXPECT_EQ(window().CurMoveX, 200);
    window().trlGrid1_MouseReleased(1, 0, 200, 200);
    EXPECT_EQ(window().CurMoveX, 0);
    EXPECT_TRUE(drags.empty());
}

// Hours 9, 10 and 11 list Carol first by default. Each header click flips one direction shared by
// every column, so after the date goes ascending, From sorts descending and Carol leads again.
// Only the sorted column shows an arrow, and the others show -1.
TEST_F(CallsListInteractionTest, HeaderClicksShareOneDirectionAndOneArrow) {
    addCall("Ann", 9);
    addCall("Bob", 10);
    addCall("Carol", 11);
    TrellisGrid& grid = showToday();
    // Nothing saved: newest first, the arrow down on the date.
    EXPECT_EQ(caller(1), QStringLiteral("Carol"));
    EXPECT_EQ(grid.ColumnHeaderImage(kColReceived), CallTypeImage::SortDescending);
    window().trlGrid1_ColumnHeaderClick(kColReceived);
    EXPECT_EQ(caller(1), QStringLiteral("Ann"));
    EXPECT_EQ(grid.ColumnHeaderImage(kColReceived), CallTypeImage::SortAscending);
    // The next column goes on from that direction.
    window().trlGrid1_ColumnHeaderClick(kColFrom);
    EXPECT_EQ(caller(1), QStringLiteral("Carol"));
    EXPECT_EQ(grid.ColumnHeaderImage(kColFrom), CallTypeImage::SortDescending);
    EXPECT_EQ(grid.ColumnHeaderImage(kColReceived), -1);
    // The mark columns keep their glyphs and take no arrow.
    window().trlGrid1_ColumnHeaderClick(kColEmergency);
    EXPECT_EQ(grid.ColumnHeaderImage(kColFrom), -1);
    EXPECT_EQ(grid.ColumnHeaderImage(kColEmergency), CallTypeImage::EmergencyHeader);
    EXPECT_EQ(grid.ColumnHeaderImage(kColFlag), CallTypeImage::FlagHeader);
    EXPECT_EQ(grid.ColumnHeaderImage(kColType), CallTypeImage::LengthHeader);
}

// Shift with P and a plain x press nothing. Lowercase p presses button 0 and s presses button 1,
// in that order.
TEST_F(CallsListInteractionTest, LowerCasePPlaysAndSStopsOtherKeysDoNothing) {
    addCall("Ann", 9);
    showToday();
    typeOnList(Qt::Key_P, QStringLiteral("P"), Qt::ShiftModifier);
    typeOnList(Qt::Key_X, QStringLiteral("x"));
    EXPECT_TRUE(presses.isEmpty());
    typeOnList(Qt::Key_P, QStringLiteral("p"));
    typeOnList(Qt::Key_S, QStringLiteral("s"));
    EXPECT_EQ(presses, (QList<int>{0, 1}));
}

// With the setting off, a double click presses button 0; with it on, the details open for the
// selected row, 1, under text 122. Either way the pointer ends as the arrow.
TEST_F(CallsListInteractionTest, DoubleClickPlaysOrOpensTheDetailsAsTheSettingSays) {
    addCall("Ann", 9);
    TrellisGrid& grid = showToday();
    globals().gbDblClickOnCallOpenCallDetails = false;
    emit grid.RowDoubleClick(1, 4);
    EXPECT_EQ(presses, QList<int>{0});
    EXPECT_TRUE(callViews_.calls.isEmpty());

    globals().gbDblClickOnCallOpenCallDetails = true;
    emit grid.RowDoubleClick(1, 4);
    EXPECT_EQ(callViews_.calls, QStringList{QStringLiteral("ShowCallDetails(%1|1)").arg(gsTextTable(122))});
    EXPECT_EQ(window().cursor().shape(), Qt::ArrowCursor);

    // While the window shows another pointer the double click is dropped.
    window().setCursor(Qt::WaitCursor);
    emit grid.RowDoubleClick(1, 4);
    EXPECT_EQ(callViews_.calls.size(), 1);
    EXPECT_EQ(window().cursor().shape(), Qt::ArrowCursor);
}

// Bob, at hour 10, lists as row 1 and is selected after showToday. A left release while the flag
// column is selected flips the stored Flag between "0" and "1" and the cell image between Flag and
// -1, and row 2 keeps its flag.
TEST_F(CallsListInteractionTest, ALeftClickOnTheFlagCellTogglesTheStoredFlag) {
    addCall("Bob", 10);
    addCall("Ann", 9);
    TrellisGrid& grid = showToday();
    ASSERT_EQ(grid.SelectedRow(), 1);
    grid.setSelectedColumn(kColFlag);
    window().trlGrid1_MouseReleased(1, 0, 500, 100);
    EXPECT_EQ(grid.CellImage(1, kColFlag), CallTypeImage::Flag);
    EXPECT_EQ(stored(1).Flag.text(), QStringLiteral("1"));
    EXPECT_EQ(stored(2).Flag.text(), QStringLiteral("0"));

    window().trlGrid1_MouseReleased(1, 0, 500, 100);
    EXPECT_EQ(grid.CellImage(1, kColFlag), -1);
    EXPECT_EQ(stored(1).Flag.text(), QStringLiteral("0"));

    // The right button, or another column, toggles nothing.
    window().trlGrid1_MouseReleased(2, 0, 500, 100);
    TrellisPopupMenu* menu = window().m_cMenu();
    // The right button opened the context menu; it is closed so that it does not stay open for the
    // rest of the test.
    menu->groupOf(menu->IndexForKey(QStringLiteral("RCC_CallProp")))->close();
    grid.setSelectedColumn(kColFrom);
    window().trlGrid1_MouseReleased(1, 0, 500, 100);
    EXPECT_EQ(stored(1).Flag.text(), QStringLiteral("0"));
}

// Selecting another row sets the selected column back to 1, so the release that follows finds no
// flag cell selected and toggles nothing.
TEST_F(CallsListInteractionTest, SelectingAnotherRowFromItsFlagCellOnlySelectsIt) {
    addCall("Bob", 10);
    addCall("Ann", 9);
    TrellisGrid& grid = showToday();
    grid.setSelectedColumn(kColFlag);
    grid.setSelectedRow(2);
    EXPECT_EQ(grid.SelectedColumn(), 1);
    window().trlGrid1_MouseReleased(1, 0, 500, 400);
    EXPECT_EQ(grid.CellImage(2, kColFlag), -1);
    EXPECT_EQ(stored(2).Flag.text(), QStringLiteral("0"));
}

TEST_F(CallsListInteractionTest, ClicksOnTheFlagCellToggleTheSelectedRowOnly) {
    addCall("Bob", 10);
    addCall("Ann", 9);
    TrellisGrid& grid = showToday();
    // The window is made large enough that visualRect gives points inside the viewport for both
    // rows; flagCell turns the grid's 1-based row and column into the model's 0-based index.
    window().resize(900, 600);
    QTableView* table = grid.table();
    const auto flagCell = [table](int row) {
        return table->visualRect(table->model()->index(row - 1, kColFlag - 1)).center();
    };
    // Row 1 is selected: its flag turns on, and off again.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, flagCell(1));
    EXPECT_EQ(stored(1).Flag.text(), QStringLiteral("1"));
    EXPECT_EQ(grid.CellImage(1, kColFlag), CallTypeImage::Flag);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, flagCell(1));
    EXPECT_EQ(stored(1).Flag.text(), QStringLiteral("0"));
    // Another row's flag cell first only selects that row.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, flagCell(2));
    EXPECT_EQ(grid.SelectedRow(), 2);
    EXPECT_EQ(stored(2).Flag.text(), QStringLiteral("0"));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, flagCell(2));
    EXPECT_EQ(stored(2).Flag.text(), QStringLiteral("1"));
}

// Bob's type "1" has no recording and no message file, so his menu hides both play items and the
// length label shows 0:00:00. Ann's type "2" shows them both. With no rows, the right button opens
// no menu.
TEST_F(CallsListInteractionTest, TheContextMenuOffersPlayOnlyForARowWithARecording) {
    addCall("Bob", 10, "1", true);
    addCall("Ann", 9, "2", true);
    TrellisGrid& grid = showToday();
    ASSERT_TRUE(grid.CellText(1, kColMsgFile).isEmpty());
    TrellisPopupMenu* menu = window().m_cMenu();
    QMenu* group = menu->groupOf(menu->IndexForKey(QStringLiteral("RCC_CallProp")));

    window().trlGrid1_MouseReleased(2, 0, 500, 100);
    EXPECT_TRUE(group->isVisible());
    EXPECT_FALSE(itemVisible("RCC_Play"));
    EXPECT_FALSE(itemVisible("RC_CLLS0"));
    EXPECT_EQ(window().findChild<QLabel*>(QStringLiteral("lblLength"))->text(), QStringLiteral("0:00:00"));
    group->close();

    grid.setSelectedRow(2);
    window().trlGrid1_MouseReleased(2, 0, 500, 400);
    EXPECT_TRUE(group->isVisible());
    EXPECT_TRUE(itemVisible("RCC_Play"));
    EXPECT_TRUE(itemVisible("RC_CLLS0"));
    group->close();

    // An empty list shows no menu.
    window().trlTreeView1_NodeClick(globals().goSavedNode);
    ASSERT_EQ(grid.Rows(), 0);
    window().trlGrid1_MouseReleased(2, 0, 500, 100);
    EXPECT_FALSE(group->isVisible());
}

// Bob's call, type "1", has no recording and is marked read on a left release only while
// gbMarkAsReadInPlay is on; his Received cell then loses its bold. Ann's voice message stays
// unread and bold.
TEST_F(CallsListInteractionTest, AClickMarksACallWithoutRecordingReadWhenTheSettingIsOn) {
    addCall("Bob", 10, "1");
    addCall("Ann", 9, "2");
    TrellisGrid& grid = showToday();

    globals().gbMarkAsReadInPlay = false;
    window().trlGrid1_MouseReleased(1, 0, 500, 100);
    EXPECT_EQ(stored(1).ReadMark.text(), QStringLiteral("0"));

    globals().gbMarkAsReadInPlay = true;
    window().trlGrid1_MouseReleased(1, 0, 500, 100);
    EXPECT_EQ(stored(1).ReadMark.text(), QStringLiteral("1"));
    EXPECT_FALSE(grid.CellFont(1, kColReceived).bold());

    // A voice message waits until it is played.
    grid.setSelectedRow(2);
    window().trlGrid1_MouseReleased(1, 0, 500, 400);
    EXPECT_EQ(stored(2).ReadMark.text(), QStringLiteral("0"));
    EXPECT_TRUE(grid.CellFont(2, kColReceived).bold());
}

// Listing a folder again leaves the blink timer running; only a change of the selected row, here
// to row 2, stops it.
TEST_F(CallsListInteractionTest, AChangeOfRowByTheOwnerStopsTheTrayBlink) {
    addCall("Bob", 10);
    addCall("Ann", 9);
    TrellisGrid& grid = showToday();
    window().tmrBlink->start();
    // The refresh after a new call lists the folder again: the blink goes on.
    window().trlTreeView1_NodeClick(globals().goTodayNode);
    window().trlTreeView1_NodeClick(globals().goLastNode);
    EXPECT_TRUE(window().tmrBlink->isActive());
    grid.setSelectedRow(2);
    EXPECT_FALSE(window().tmrBlink->isActive());
}

} // namespace
} // namespace zolt::desktop::test
