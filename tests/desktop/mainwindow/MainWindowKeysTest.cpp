// The main window's keys: each runs its command, only where it belongs, and
// the menus show them.

#include "common/FolderKeys.h"
#include "desktop/foundation/controlpack/TrellisPopupMenu.h"
#include "tests/desktop/mainwindow/CallsListFixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QMenu>
#include <QTableView>
#include <QTest>

namespace zolt::desktop::test {
namespace {

// Adds the three-call setup and small helpers for counting records, pressing keys and reading menu
// key texts.
class MainWindowKeysTest : public CallsListFixture {
protected:
    // Three calls of today, the middle one selected, the list holding the focus.
    TrellisGrid& threeCallsInFocus() {
        // Each call has a caller name, an hour of today, and the same call type "2".
        addCall("Ann", 9, "2");
        addCall("Bob", 10, "2");
        addCall("Carol", 11, "2");
        TrellisGrid& grid = showToday();
        // Waits for the window to become active, so the key clicks below reach the focused widget.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window()));
        // Row 2 is Bob, the middle of the three calls.
        grid.setSelectedRow(2);
        grid.table()->setFocus();
        // Clearing the records left by the setup means each test sees only what its own keys
        // caused.
        callViews_.calls.clear();
        presses.clear();
        return grid;
    }
    // Counts whole records in the folder's data file, or returns -1 when nativePath finds no path
    // for the key.
    int callsIn(const QString& key) {
        const auto path = nativePath(globals().gsAppFolder, key + QStringLiteral("Data"));
        return path ? int(QFileInfo(*path).size() / CallRecord::kSize) : -1;
    }
    void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }
    // Reads the key text the popup menu shows next to the item registered under that key name.
    QString keyText(const char* item) {
        TrellisPopupMenu* menu = window().m_cMenu();
        return menu->KeyText(menu->IndexForKey(QLatin1String(item)));
    }
};

TEST_F(MainWindowKeysTest, DeleteMovesTheSelectedCallsToTheRecycleFolderAsTheToolbarDoes) {
    TrellisGrid& grid = threeCallsInFocus();
    // Bob's caller text is kept so the test can check afterwards that no remaining row shows it.
    const QString bob = grid.CellText(2, kColFrom);
    press(grid.table(), Qt::Key_Delete);
    EXPECT_EQ(callsIn(todayKey()), 2);
    // One record left today's folder and one arrived in Recycle: the same move the toolbar's
    // delete makes.
    EXPECT_EQ(callsIn(QStringLiteral("\\Data\\Recycle\\")), 1);
    EXPECT_EQ(grid.Rows(), 2);
    for (int row = 1; row <= grid.Rows(); ++row)
        EXPECT_NE(grid.CellText(row, kColFrom), bob);
}

TEST_F(MainWindowKeysTest, DeleteElsewhereInTheWindowDeletesNoCall) {
    threeCallsInFocus();
    window().trlTreeView1()->setFocus();
    press(QApplication::focusWidget(), Qt::Key_Delete);
    window().cmbGreets()->setFocus();
    press(QApplication::focusWidget(), Qt::Key_Delete);
    EXPECT_EQ(callsIn(todayKey()), 3);
    // EXPECT_LE allows -1, for when the Recycle folder has no data file at all.
    EXPECT_LE(callsIn(QStringLiteral("\\Data\\Recycle\\")), 0);
}

TEST_F(MainWindowKeysTest, EnterDoesWhatADoubleClickOnTheCallDoes) {
    struct Case {
        const char* name;
        bool details;
        int key;
        QStringList windows;
        QList<int> presses;
    };
    // The double-click setting picks the command: details opens the details window for the
    // selected call, and play ends in a press recorded as 0. Both Return and the keypad Enter are
    // covered.
    const Case cases[] = {
        {"Enter, details", true, Qt::Key_Return, {QStringLiteral("ShowCallDetails(Today|2)")}, {}},
        {"keypad Enter, details", true, Qt::Key_Enter, {QStringLiteral("ShowCallDetails(Today|2)")}, {}},
        {"Enter, play", false, Qt::Key_Return, {}, {0}},
    };
    TrellisGrid& grid = threeCallsInFocus();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        globals().gbDblClickOnCallOpenCallDetails = c.details;
        // Each case selects and focuses the row again and clears the records, so one case's
        // outcome cannot carry into the next.
        grid.setSelectedRow(2);
        grid.table()->setFocus();
        callViews_.calls.clear();
        presses.clear();
        press(grid.table(), c.key);
        EXPECT_EQ(callViews_.calls.filter(QStringLiteral("ShowCallDetails")), c.windows);
        // Compares only the tail of the recorded presses, as long as the expected list, so earlier
        // presses do not matter.
        EXPECT_EQ(presses.mid(presses.size() - c.presses.size()), c.presses);
        if (c.presses.isEmpty()) {
            // When no play is expected, there must be no 0 press anywhere in the record.
            EXPECT_FALSE(presses.contains(0));
        }
    }
}

TEST_F(MainWindowKeysTest, CtrlFOpensTheSearchFromAnywhereInTheWindow) {
    threeCallsInFocus();
    // Ctrl+F is tried with the focus in the table and in the tree. Each time it must open the
    // search exactly once.
    for (QWidget* from : {static_cast<QWidget*>(window().trlGrid1()->table()),
                          static_cast<QWidget*>(window().trlTreeView1())}) {
        from->setFocus();
        callViews_.calls.clear();
        press(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(callViews_.calls, QStringList{QStringLiteral("ShowSearch(|)")});
    }
}

TEST_F(MainWindowKeysTest, F5ReadsTheShownFolderAgain) {
    TrellisGrid& grid = threeCallsInFocus();
    // A call the list has not heard of yet.
    addCall("Dora", 12, "2");
    EXPECT_EQ(grid.Rows(), 3);
    window().trlTreeView1()->setFocus();
    press(QApplication::focusWidget(), Qt::Key_F5);
    ASSERT_EQ(grid.Rows(), 4);
    // After F5, Dora is in row 1 because the list sorts newest first.
    EXPECT_TRUE(grid.CellText(1, kColFrom).startsWith(QStringLiteral("Dora")));
}

TEST_F(MainWindowKeysTest, TheMenusShowTheKeys) {
    // Stored before the load, so Enter starts out on the details items ("Edit", "RCC_CallProp")
    // and not on play.
    setSetting(QStringLiteral("Properties\\TabGeneral"), QStringLiteral("bDblClickOnCallOpenCallDetails"),
               QStringLiteral("1"));
    threeCallsInFocus();
    EXPECT_EQ(keyText("Delete"), QStringLiteral("Del"));
    EXPECT_EQ(keyText("RCC_DelCall"), QStringLiteral("Del"));
    EXPECT_EQ(keyText("Search"), QStringLiteral("Ctrl+F"));
    EXPECT_EQ(keyText("Edit"), QStringLiteral("Enter"));
    EXPECT_EQ(keyText("RCC_CallProp"), QStringLiteral("Enter"));
    // While double click opens details, the play item shows no key.
    EXPECT_EQ(keyText("RCC_Play"), QString());
    // The caption stays the item's own; the key shows in the menu's column of keys.
    TrellisPopupMenu* menu = window().m_cMenu();
    const int del = menu->IndexForKey(QStringLiteral("Delete"));
    // The caption holds only the ampersand and the item text. The key is appended after a tab, in
    // the action's own text.
    EXPECT_EQ(menu->Caption(del), QStringLiteral("&") + gsTextTable(24));
    EXPECT_EQ(menu->action(del)->text(), QStringLiteral("&") + gsTextTable(24) + QStringLiteral("\tDel"));

    // A double click set to play moves Enter to the play item when the menu shows.
    globals().gbDblClickOnCallOpenCallDetails = false;
    // Finds the submenu that holds the play item, and emits aboutToShow on it as the menu would
    // when it opens.
    QMenu* callsMenu = menu->groupOf(menu->IndexForKey(QStringLiteral("RCC_Play")));
    ASSERT_NE(callsMenu, nullptr);
    emit callsMenu->aboutToShow();
    // Once the menu has shown, Enter sits on play, and the details items show no key.
    EXPECT_EQ(keyText("RCC_Play"), QStringLiteral("Enter"));
    EXPECT_EQ(keyText("RCC_CallProp"), QString());
    EXPECT_EQ(keyText("Edit"), QString());
}

} // namespace
} // namespace zolt::desktop::test
