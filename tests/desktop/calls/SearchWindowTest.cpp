// The search window: its states around a search, Stop, New, the scope list
// and what closing it does to the main calls list.
#include "desktop/calls/CallSearch.h"
#include "desktop/calls/frmSearch.h"
#include "desktop/calls/mdlCallsList.h"

#include "common/Clock.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/controlpack/TrellisStatusBar.h"
#include "tests/desktop/calls/CallsFixture.h"
#include "tests/desktop/support/Controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace zolt::desktop::test {
namespace {

// Each test gets a fresh search window, built on the calls fixture's stored folders and main list.
// The helpers read the window's grid, its status bar and the enabled state of its buttons.
class SearchWindowTest : public CallsFixture {
protected:
    // The window is created only after the base fixture's own setup has run.
    void SetUp() override {
        CallsFixture::SetUp();
        window = std::make_unique<frmSearch>();
    }
    // The window is destroyed first, then the clock override is cleared. Passing nullptr undoes
    // any test clock a test installed, such as the fixed day in ScopesNameTheirFolders.
    void TearDown() override {
        window.reset();
        setClockForTesting(nullptr);
        CallsFixture::TearDown();
    }

    // Runs the event loop in 10 ms steps, for at most 500 rounds (about five seconds), so that the
    // search can advance. A failed ASSERT here only returns from this helper, so the calling test
    // carries on after reporting it.
    void waitForEnd() {
        for (int i = 0; i < 500 && window->IsSearching(); ++i)
            QTest::qWait(10);
        ASSERT_FALSE(window->IsSearching());
    }
    // Panel 1 of the status bar carries the count, in the form "<n> calls found".
    QString panel() const { return control<TrellisStatusBar>(*window, "trlStatusBar1")->PanelText(1); }
    // Grid rows are numbered from 1 up to and including Rows(). The result is the caller name of
    // each result row, in grid order.
    QStringList found() const {
        QStringList out;
        for (int r = 1; r <= control<TrellisGrid>(*window, "trlGrid1")->Rows(); ++r)
            out << control<TrellisGrid>(*window, "trlGrid1")->CellText(r, mdlCallsList::kColCallerName);
        return out;
    }
    // The idle state: Search, New, the scope list and the name box are enabled, Stop is disabled,
    // and the animation timer is stopped.
    void expectIdle() const {
        EXPECT_TRUE(control<QPushButton>(*window, "cmdSearch")->isEnabled());
        EXPECT_FALSE(control<QPushButton>(*window, "cmdStop")->isEnabled());
        EXPECT_TRUE(control<QPushButton>(*window, "cmdNew")->isEnabled());
        EXPECT_TRUE(control<QComboBox>(*window, "cmbSearchIn")->isEnabled());
        EXPECT_TRUE(control<QLineEdit>(*window, "txtCallerName")->isEnabled());
        EXPECT_FALSE(window->Timer1->isActive());
    }
    // Writes n calls named "Shop 0" to "Shop n-1", all matching a "Shop" name search. Large n keep
    // a search running long enough for Stop, close or a double click to land mid-walk.
    void manyShops(const QString& key, int n) {
        std::vector<CallRecord> recs;
        for (int i = 0; i < n; ++i)
            recs.push_back(call(QStringLiteral("Shop %1").arg(i)));
        writeRecords(key, recs);
    }

    // Owned by the fixture. Tests reset it early to check what destroying the window does.
    std::unique_ptr<frmSearch> window;
};

// A new window has six scope entries with the first one selected and shows the Folder column. It
// reports zero calls, keeps picFolder hidden and is idle.
TEST_F(SearchWindowTest, LoadsWithItsScopesAndNothingFound) {
    EXPECT_EQ(window->objectName(), QStringLiteral("frmSearch"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Search Calls"));
    EXPECT_EQ(entryTexts(control<QComboBox>(*window, "cmbSearchIn")),
              (QStringList{"All Calls", "Today", "Call Log", "Saved Calls", "Deleted Calls", "..."}));
    EXPECT_EQ(control<QComboBox>(*window, "cmbSearchIn")->currentIndex(), 0);
    EXPECT_EQ(control<TrellisGrid>(*window, "trlGrid1")->Columns(), mdlCallsList::kSearchColumnCount);
    EXPECT_EQ(control<TrellisGrid>(*window, "trlGrid1")->ColumnHeader(mdlCallsList::kColMsgPath),
              QStringLiteral("Folder"));
    EXPECT_TRUE(control<TrellisGrid>(*window, "trlGrid1")->ColumnShown(mdlCallsList::kColMsgPath));
    EXPECT_EQ(panel(), QStringLiteral("0 calls found"));
    EXPECT_TRUE(control<QLabel>(*window, "picFolder")->isHidden());
    expectIdle();
}

// The window must be active before focusWidget is meaningful. Once it is, the keystrokes land in
// the caller's name box.
TEST_F(SearchWindowTest, OpensWithTheCaretInTheCallersNameBox) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_EQ(QApplication::focusWidget(), control<QLineEdit>(*window, "txtCallerName"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Ann"));
    EXPECT_EQ(control<QLineEdit>(*window, "txtCallerName")->text(), QStringLiteral("Ann"));
}

// The test clock fixes "today", so the Today entry maps to that day's folder under the log. The
// last entry, "...", has an empty key.
TEST_F(SearchWindowTest, ScopesNameTheirFolders) {
    setClockForTesting([] { return QDateTime(QDate(2026, 3, 7), QTime(9, 0)); });
    const QStringList keys = {
        "\\Data", "\\Data\\Log\\2026\\03\\07\\", "\\Data\\Log", "\\Data\\Saved", "\\Data\\Recycle", ""};
    // Index i of the combo box must give keys[i]. The streamed i names the failing entry.
    for (int i = 0; i < keys.size(); ++i) {
        control<QComboBox>(*window, "cmbSearchIn")->setCurrentIndex(i);
        EXPECT_EQ(window->ScopeKey(), keys[i]) << i;
    }
    // After AddScope, the current entry's key is the added folder.
    window->AddScope(QStringLiteral("\\Data\\Saved\\Work\\"));
    EXPECT_EQ(window->ScopeKey(), QStringLiteral("\\Data\\Saved\\Work\\"));
    // SelectScopeText picks an entry by its visible text; "Call Log" is entry 2.
    window->SelectScopeText(QStringLiteral("Call Log"));
    EXPECT_EQ(control<QComboBox>(*window, "cmbSearchIn")->currentIndex(), 2);
    // Text that matches no entry leaves the selection where it was.
    window->SelectScopeText(QStringLiteral("No such entry"));
    EXPECT_EQ(control<QComboBox>(*window, "cmbSearchIn")->currentIndex(), 2);
}

// "Shop" matches as part of a name, so "Garden Shop" in the day folder and "Shop" in Saved are
// found, but "Bakery" is not. The day folder's match is listed first.
TEST_F(SearchWindowTest, SearchListsTheCallsAndCountsThem) {
    writeRecords(kDay, {call(QStringLiteral("Garden Shop")), call(QStringLiteral("Bakery"))});
    writeRecords(kSaved, {call(QStringLiteral("Shop"))});
    control<QLineEdit>(*window, "txtCallerName")->setText(QStringLiteral("Shop"));
    control<QPushButton>(*window, "cmdSearch")->click();
    // While searching, Search, New and txtNotes are disabled and Stop is enabled. chkWithFlag
    // stays enabled, the timer is running and picFolder is shown.
    EXPECT_FALSE(control<QPushButton>(*window, "cmdSearch")->isEnabled());
    EXPECT_TRUE(control<QPushButton>(*window, "cmdStop")->isEnabled());
    EXPECT_FALSE(control<QPushButton>(*window, "cmdNew")->isEnabled());
    EXPECT_FALSE(control<QLineEdit>(*window, "txtNotes")->isEnabled());
    EXPECT_TRUE(control<QCheckBox>(*window, "chkWithFlag")->isEnabled());
    EXPECT_TRUE(window->Timer1->isActive());
    EXPECT_FALSE(control<QLabel>(*window, "picFolder")->isHidden());
    waitForEnd();
    EXPECT_EQ(found(), (QStringList{"Garden Shop", "Shop"}));
    EXPECT_EQ(panel(), QStringLiteral("2 calls found"));
    // Once a search has run, picFolder stays visible after the search ends.
    EXPECT_FALSE(control<QLabel>(*window, "picFolder")->isHidden());
    expectIdle();

    // A second search starts afresh.
    control<QComboBox>(*window, "cmbSearchIn")->setCurrentIndex(3);
    control<QPushButton>(*window, "cmdSearch")->click();
    waitForEnd();
    EXPECT_EQ(found(), QStringList{"Shop"});
}

// With only the flag box ticked and no text, Search starts nothing and picFolder stays hidden.
TEST_F(SearchWindowTest, NothingToSearchForOrThePickerEntryDoNothing) {
    writeRecords(kDay, {call(QStringLiteral("Shop"))});
    control<QCheckBox>(*window, "chkWithFlag")->setChecked(true);
    control<QPushButton>(*window, "cmdSearch")->click();
    EXPECT_FALSE(window->IsSearching());
    EXPECT_TRUE(control<QLabel>(*window, "picFolder")->isHidden());

    control<QLineEdit>(*window, "txtCallerName")->setText(QStringLiteral("Shop"));
    control<QCheckBox>(*window, "chkWithFlag")->setChecked(false);
    // Index 5 is the "..." entry. Searching with it selected starts nothing and puts the selection
    // back on entry 0, so the next click searches All Calls.
    control<QComboBox>(*window, "cmbSearchIn")->setCurrentIndex(5);
    control<QPushButton>(*window, "cmdSearch")->click();
    EXPECT_FALSE(window->IsSearching());
    EXPECT_EQ(control<QComboBox>(*window, "cmbSearchIn")->currentIndex(), 0);
    control<QPushButton>(*window, "cmdSearch")->click();
    waitForEnd();
    EXPECT_EQ(found(), QStringList{"Shop"});
}

// Return in a text box starts a search from whatever the inputs hold, here a number and a name.
TEST_F(SearchWindowTest, EnterSearchesFromTheInputsOnlyWhenIdle) {
    writeRecords(kDay, {call(QStringLiteral("Shop"))});
    control<QLineEdit>(*window, "txtCallerNumber")->setText(QStringLiteral("5"));
    control<QLineEdit>(*window, "txtCallerName")->setText(QStringLiteral("Shop"));
    QTest::keyClick(control<QLineEdit>(*window, "txtCallerName"), Qt::Key_Return);
    EXPECT_TRUE(window->IsSearching());
    waitForEnd();
    EXPECT_EQ(found(), QStringList{"Shop"});
    // Key_Enter on the check box also starts a search, once the first search has ended.
    QTest::keyClick(control<QCheckBox>(*window, "chkWithFlag"), Qt::Key_Enter);
    EXPECT_TRUE(window->IsSearching());
    waitForEnd();
}

// Six thousand matching records keep the walk going. Stop comes 1 ms after Search, so only part of
// them are listed.
TEST_F(SearchWindowTest, StopKeepsTheRowsAndFreesSearchAndNew) {
    manyShops(kDay, 3000);
    manyShops(kSaved, 3000);
    control<QLineEdit>(*window, "txtCallerName")->setText(QStringLiteral("Shop"));
    control<QPushButton>(*window, "cmdSearch")->click();
    QTest::qWait(1);
    control<QPushButton>(*window, "cmdStop")->click();
    // The row count is read right after Stop, and the panel must report the same number. 50 ms
    // later it must not have grown, which shows the walk ended rather than paused.
    const int rows = control<TrellisGrid>(*window, "trlGrid1")->Rows();
    EXPECT_LT(rows, 6000);
    EXPECT_FALSE(window->IsSearching());
    expectIdle();
    EXPECT_EQ(panel(), QStringLiteral("%1 calls found").arg(rows));
    QTest::qWait(50);
    EXPECT_EQ(control<TrellisGrid>(*window, "trlGrid1")->Rows(), rows);

    // The same folder is added twice before New. New brings the list back to its six fixed entries
    // with All Calls selected, and clears the name, the grid and the count. It hides picFolder but
    // keeps the chkWithVoiceMessage tick.
    window->AddScope(QStringLiteral("\\Data\\Saved\\"));
    window->AddScope(QStringLiteral("\\Data\\Saved\\"));
    control<QCheckBox>(*window, "chkWithVoiceMessage")->setChecked(true);
    control<QPushButton>(*window, "cmdNew")->click();
    EXPECT_EQ(control<QComboBox>(*window, "cmbSearchIn")->count(), 6);
    EXPECT_EQ(control<QComboBox>(*window, "cmbSearchIn")->currentIndex(), 0);
    EXPECT_TRUE(control<QLineEdit>(*window, "txtCallerName")->text().isEmpty());
    EXPECT_EQ(control<TrellisGrid>(*window, "trlGrid1")->Rows(), 0);
    EXPECT_EQ(panel(), QStringLiteral("0 calls found"));
    EXPECT_TRUE(control<QLabel>(*window, "picFolder")->isHidden());
    EXPECT_TRUE(control<QCheckBox>(*window, "chkWithVoiceMessage")->isChecked());
}

// Closing the shown window mid-search stops the walk. Because no result was opened, destroying the
// window and running events for 20 ms must leave no CreateCallsList call on the main window.
TEST_F(SearchWindowTest, ClosingWhileSearchingEndsTheWalk) {
    manyShops(kDay, 3000);
    control<QLineEdit>(*window, "txtCallerName")->setText(QStringLiteral("Shop"));
    control<QPushButton>(*window, "cmdSearch")->click();
    window->show();
    window->close();
    EXPECT_FALSE(window->IsSearching());
    window.reset();
    QTest::qWait(20);
    EXPECT_TRUE(main_->calls.filter(QStringLiteral("CreateCallsList")).isEmpty());
}

// Each tick changes the frame, and the third tick brings it back to the first, so the animation
// cycles through exactly three frames.
TEST_F(SearchWindowTest, AnimationMovesOnePlacePerTick) {
    const int first = window->AnimationFrame();
    window->Timer1_Timer();
    const int second = window->AnimationFrame();
    window->Timer1_Timer();
    const int third = window->AnimationFrame();
    window->Timer1_Timer();
    EXPECT_NE(first, second);
    EXPECT_NE(second, third);
    EXPECT_EQ(window->AnimationFrame(), first);
}

// The double click opens the result through the CallViews neighbour, with node text "Search" and
// the results grid, and marks the main list for a rebuild.
TEST_F(SearchWindowTest, OpeningAResultRebuildsTheMainListOnClose) {
    RecordingCallViews views;
    ScopedNeighbour<CallViews> scoped(views);
    writeRecords(kDay, {call(QStringLiteral("Shop"))});
    control<QLineEdit>(*window, "txtCallerName")->setText(QStringLiteral("Shop"));
    control<QPushButton>(*window, "cmdSearch")->click();
    waitForEnd();
    window->trlGrid1_RowDoubleClick(1, 4);
    EXPECT_EQ(views.calls, QStringList{"ShowCallDetails(Search|grid)"});
    EXPECT_TRUE(window->RebuildMainList());
    // The rebuild on close uses the current folder as it is at close time. The expected call is
    // the app folder followed by this key.
    globals().gsCurrentFolder = QStringLiteral("\\Data\\Saved\\");
    window->show();
    window->close();
    EXPECT_EQ(main_->calls.filter(QStringLiteral("CreateCallsList")),
              QStringList{QStringLiteral("CreateCallsList(") + globals().gsAppFolder + "\\Data\\Saved\\)"});
}

// Shows the details "window" for a while, as a modal one runs the event loop.
class ModalCallViews : public RecordingCallViews {
public:
    // Records the grid's row count before and after running the event loop for 100 ms, as a modal
    // details window would. If the search kept adding rows meanwhile, the two counts would differ.
    void ShowCallDetails(const QString& sNodeText, TrellisGrid& grid) override {
        RecordingCallViews::ShowCallDetails(sNodeText, grid);
        rowsWhenOpened = grid.Rows();
        QTest::qWait(100);
        rowsWhenClosed = grid.Rows();
    }
    // -1 until ShowCallDetails is called.
    int rowsWhenOpened = -1;
    int rowsWhenClosed = -1;
};

// The result is opened while rows are showing and the search is still running. The grid does not
// grow while the details are open. Afterwards the search is still on with Stop enabled, and it
// ends with all 3000 rows.
TEST_F(SearchWindowTest, TheWalkWaitsWhileAResultIsOpen) {
    ModalCallViews views;
    ScopedNeighbour<CallViews> scoped(views);
    manyShops(kDay, 3000);
    control<QLineEdit>(*window, "txtCallerName")->setText(QStringLiteral("Shop"));
    control<QPushButton>(*window, "cmdSearch")->click();
    // qWaitFor polls for up to 5 s until the first row appears.
    ASSERT_TRUE(QTest::qWaitFor([&] { return control<TrellisGrid>(*window, "trlGrid1")->Rows() > 0; }, 5000));
    ASSERT_TRUE(window->IsSearching());
    window->trlGrid1_RowDoubleClick(1, 4);
    EXPECT_EQ(views.rowsWhenClosed, views.rowsWhenOpened);
    EXPECT_TRUE(window->IsSearching());
    EXPECT_TRUE(control<QPushButton>(*window, "cmdStop")->isEnabled());
    waitForEnd();
    EXPECT_EQ(control<TrellisGrid>(*window, "trlGrid1")->Rows(), 3000);
    EXPECT_EQ(panel(), QStringLiteral("3000 calls found"));
}

} // namespace
} // namespace zolt::desktop::test
