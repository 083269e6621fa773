/*
 * Exercises the control pack widgets through their own calls and, where needed, through the
 * underlying Qt table, header, actions and grabbed pixels. The grid tests share a fixture whose
 * SetUp builds three columns: a 150-wide name column, a date column sorted as dates, and a third
 * column that later checks expect as the row-text column, never shown as a column. The grid counts
 * rows and columns from one while its embedded QTableView counts from zero, so several checks read
 * both. Toolbar buttons count from zero, status bar panels and popup menu items from one, and each
 * signal is caught by a lambda appending to a local list.
 */
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/controlpack/TrellisPopupMenu.h"
#include "desktop/foundation/controlpack/TrellisStatusBar.h"
#include "desktop/foundation/controlpack/TrellisToolBar.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>

namespace zolt::desktop {
namespace {

// Reads one column from row 1 through Rows(), giving an empty list for an empty grid, so tests can
// compare whole orders in one check.
QStringList column(const TrellisGrid& grid, int col) {
    QStringList texts;
    for (int r = 1; r <= grid.Rows(); ++r)
        texts.append(grid.CellText(r, col));
    return texts;
}

class GridTest : public testing::Test {
protected:
    void SetUp() override {
        // A fixed size keeps column widths and the grabbed viewport in the row-text test
        // independent of the platform's default size.
        grid_.resize(400, 200);
        grid_.AddColumn(QStringLiteral("name"), QStringLiteral("Name"), 0, -1, 150);
        grid_.AddColumn(QStringLiteral("date"), QStringLiteral("Date"), 0, -1, 100, true, false, true, false,
                        TrellisGrid::kSortDate);
        // Empty caption, width -1 and the last flag set; checks below find this column as
        // RowTextColumn() and not shown.
        grid_.AddColumn(QStringLiteral("body"), QString(), 0, -1, -1, false, false, true, true);
    }
    // Names differ only by case for Ann/ann, and dates put row 2 latest (2026), row 1 at 10 PM and
    // row 3 at 9 AM on the same 2025 day, so a date sort and a text sort give different orders.
    void fill() {
        grid_.CellDetails(1, 1, QStringLiteral("bob"));
        grid_.CellDetails(1, 2, QStringLiteral("12/31/2025 10:00:00 PM"));
        grid_.CellDetails(2, 1, QStringLiteral("Ann"));
        grid_.CellDetails(2, 2, QStringLiteral("1/2/2026 9:00:00 AM"));
        grid_.CellDetails(3, 1, QStringLiteral("ann"));
        grid_.CellDetails(3, 2, QStringLiteral("12/31/2025 9:00:00 AM"));
    }

    TrellisGrid grid_;
};

TEST_F(GridTest, SettingCellsPastTheLastRowAddsRows) {
    EXPECT_EQ(grid_.Rows(), 0);
    EXPECT_EQ(grid_.SelectedRow(), 0);
    // Filling, clearing and filling again shows Clear drops the rows but keeps the three columns.
    fill();
    grid_.Clear();
    fill();
    EXPECT_EQ(grid_.Rows(), 3);
    EXPECT_EQ(grid_.Columns(), 3);
    // Writing row 5 of a 3-row grid grows it to 5 rows, leaving row 4 with empty text.
    grid_.CellDetails(5, 1, QStringLiteral("far"));
    EXPECT_EQ(grid_.Rows(), 5);
    EXPECT_EQ(grid_.CellText(4, 1), QString());
    // Rows below the removed one move up by one, so row 4's empty text and row 5's "far" end up
    // third and fourth.
    grid_.RemoveRow(1);
    EXPECT_EQ(column(grid_, 1),
              (QStringList{QStringLiteral("Ann"), QStringLiteral("ann"), QString(), QStringLiteral("far")}));
}

TEST_F(GridTest, RemovingManyRowsAtOnce) {
    // A few runs of rows, then rows scattered all over; heights go with their rows.
    for (const int every : {0, 2}) {
        SCOPED_TRACE(every);
        grid_.Clear();
        QList<int> gone;
        QStringList kept;
        for (int r = 1; r <= 200; ++r) {
            grid_.CellDetails(r, 1, QString::number(r));
            // Each height is tied to the row's own number (20 + r % 7), so a height left behind on
            // a shifted row shows up below.
            grid_.setRowHeight(r, 20 + r % 7);
            const bool goes = every == 0 ? (r >= 10 && r <= 20) || r == 50 || r == 200 : r % every == 0;
            if (goes)
                gone << r;
            else
                kept << QString::number(r);
        }
        std::reverse(gone.begin(), gone.end()); // any order
        // 0 and 201 lie outside 1..200, and gone.first() after the reverse is 200, listed twice.
        gone << 0 << 201 << gone.first();       // and nothing else is taken
        grid_.RemoveRows(gone);
        ASSERT_EQ(column(grid_, 1), kept);
        for (int r = 1; r <= grid_.Rows(); ++r) {
            // The expected height is recomputed from the kept row's number text, and the table's
            // zero-based rowHeight must agree with the grid's.
            ASSERT_EQ(grid_.RowHeight(r), 20 + grid_.CellText(r, 1).toInt() % 7) << r;
            ASSERT_EQ(grid_.table()->rowHeight(r - 1), grid_.RowHeight(r)) << r;
        }
    }
}

TEST_F(GridTest, ACellKeepsTheFontAsItWasWhenSet) {
    QFont font;
    font.setBold(true);
    // The bold font is passed for row 1 along with item data 77.
    grid_.CellDetails(1, 1, QStringLiteral("unread"), 0, -1, -1, -1, font, 0, 77);
    // Changing the caller's font after the call must not reach row 1, which is what the bold check
    // on row 1 proves.
    font.setBold(false);
    grid_.CellDetails(2, 1, QStringLiteral("read"), 0, -1, -1, -1, font);
    EXPECT_TRUE(grid_.CellFont(1, 1).bold());
    EXPECT_FALSE(grid_.CellFont(2, 1).bold());
    EXPECT_EQ(grid_.CellItemData(1, 1), 77);
    EXPECT_EQ(grid_.CellImage(1, 1), -1);
}

TEST_F(GridTest, SortWithoutAKeyKeepsTheOrderAndWithOneIsStable) {
    fill();
    // With no sort key, Sort leaves the fill order bob, Ann, ann.
    grid_.Sort();
    EXPECT_EQ(column(grid_, 1),
              (QStringList{QStringLiteral("bob"), QStringLiteral("Ann"), QStringLiteral("ann")}));

    grid_.SetSortKey(1, TrellisGrid::kAscending, TrellisGrid::kSortText);
    grid_.Sort();
    EXPECT_EQ(column(grid_, 1),
              (QStringList{QStringLiteral("Ann"), QStringLiteral("ann"), QStringLiteral("bob")}));

    // As dates, descending gives Ann (1/2/2026), bob (10 PM), ann (9 AM); a plain text compare
    // would put "9:00" above "10:00" and "1/2/2026" last.
    grid_.SetSortKey(2, TrellisGrid::kDescending, TrellisGrid::kSortDate);
    grid_.Sort();
    EXPECT_EQ(column(grid_, 1),
              (QStringList{QStringLiteral("Ann"), QStringLiteral("bob"), QStringLiteral("ann")}));
}

// Rows take their heights along, and the selection follows its row; the
// columns keep their widths and stay hidden or shown.
TEST_F(GridTest, SortingMovesRowsWithTheirHeightsAndSelection) {
    // Each pass rebuilds 100 rows with heights 20 + r % 5, once with row 7 selected and once with
    // nothing selected.
    for (const bool selected : {false, true}) {
        SCOPED_TRACE(selected ? "a row selected" : "nothing selected");
        grid_.Clear();
        for (int r = 1; r <= 100; ++r) {
            grid_.CellDetails(r, 1, QString::number(r));
            grid_.setRowHeight(r, 20 + r % 5);
        }
        if (selected)
            grid_.setSelectedRow(7);
        grid_.SetSortKey(1, TrellisGrid::kDescending, TrellisGrid::kSortText);
        grid_.Sort();
        // Compared as text, "99" ranks above "9" and "100", so descending order starts with it.
        EXPECT_EQ(grid_.CellText(1, 1), QStringLiteral("99"));
        for (int r = 1; r <= grid_.Rows(); ++r) {
            const int height = 20 + grid_.CellText(r, 1).toInt() % 5;
            ASSERT_EQ(grid_.RowHeight(r), height) << r;
            ASSERT_EQ(grid_.table()->rowHeight(r - 1), height) << r;
        }
        if (selected)
            EXPECT_EQ(grid_.CellText(grid_.SelectedRow(), 1), QStringLiteral("7"));
        else
            EXPECT_EQ(grid_.SelectedRow(), 0);
        // Table column 0 is the grid's name column, whose width of 150 was set in SetUp.
        EXPECT_EQ(grid_.table()->columnWidth(0), 150);
        EXPECT_FALSE(grid_.ColumnShown(3));
        EXPECT_TRUE(grid_.ColumnShown(2));
    }
}

TEST_F(GridTest, SelectingARow) {
    fill();
    // Selecting row 2 selects exactly one row; setSelectedRow(0) below clears it, matching the 0
    // an empty grid reports.
    grid_.setSelectedRow(2);
    EXPECT_EQ(grid_.SelectedRow(), 2);
    EXPECT_EQ(grid_.SelectedRowCount(), 1);
    EXPECT_EQ(grid_.SelectedRows(), QList<int>{2});
    EXPECT_TRUE(grid_.CellSelected(2, 1));
    EXPECT_FALSE(grid_.CellSelected(1, 1));
    grid_.setSelectedRow(0);
    EXPECT_EQ(grid_.SelectedRow(), 0);
    EXPECT_EQ(grid_.SelectedRowCount(), 0);
}

TEST_F(GridTest, TheRowTextColumnIsALineUnderTheRowNotAColumn) {
    EXPECT_EQ(grid_.RowTextColumn(), 3);
    EXPECT_FALSE(grid_.ColumnShown(3));
    EXPECT_TRUE(grid_.ColumnShown(1));
    EXPECT_EQ(grid_.ColumnKey(3), QStringLiteral("body"));
    EXPECT_EQ(grid_.ColumnSortType(2), TrellisGrid::kSortDate);

    // Both name cells are empty, row 1's body is only spaces and row 2's is 200 W's, so any dark
    // ink can only come from row 2's body text.
    grid_.setDefaultRowHeight(24);
    grid_.CellDetails(1, 1, QString());
    grid_.CellDetails(1, 3, QStringLiteral("   "));
    grid_.CellDetails(2, 1, QString());
    grid_.CellDetails(2, 3, QString(200, QLatin1Char('W')));
    // Row 2 gets 24 pixels more than the default height, the band where its body line is drawn.
    grid_.setRowHeight(2, grid_.DefaultRowHeight() + 24);
    EXPECT_GT(grid_.CellTextHeight(2, 3), 0);
    const int first = grid_.RowHeight(1);
    const int second = grid_.RowHeight(2);
    ASSERT_GT(second, first);

    grid_.show();
    const QImage image = grid_.table()->viewport()->grab().toImage();
    // Dark pixels in the band under row 2 (its notes) and none under row 1.
    const auto darkIn = [&image](int top, int bottom) {
        // Counts pixels with gray below 100 in image rows top up to bottom, stopping at the image
        // height.
        int dark = 0;
        for (int y = top; y < bottom && y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
        return dark;
    };
    // Row 1's whole band must be free of dark pixels, since its body holds only spaces.
    EXPECT_EQ(darkIn(0, first), 0);
    // Skips row 2's first DefaultRowHeight pixels (its normal cells) and looks only at the extra
    // band beneath them.
    EXPECT_GT(darkIn(first + grid_.DefaultRowHeight(), first + second), 0);
}

TEST_F(GridTest, HeaderClicksAndDoubleClicksCountFromOne) {
    fill();
    QList<int> headers;
    QList<QPair<int, int>> doubles;
    QObject::connect(&grid_, &TrellisGrid::HeaderClick, [&](int c) { headers.append(c); });
    QObject::connect(&grid_, &TrellisGrid::RowDoubleClick, [&](int r, int c) { doubles.append({r, c}); });
    // Signals are emitted on the table's zero-based header and model: section 1 must arrive as
    // HeaderClick(2), and index (2, 0) as RowDoubleClick(3, 1).
    emit grid_.table()->horizontalHeader()->sectionClicked(1);
    emit grid_.table()->doubleClicked(grid_.table()->model()->index(2, 0));
    EXPECT_EQ(headers, QList<int>{2});
    EXPECT_EQ(doubles, (QList<QPair<int, int>>{{3, 1}}));
}

TEST_F(GridTest, TypedCharactersArriveWithTheirCase) {
    fill();
    grid_.setSelectedRow(1);
    QList<int> typed;
    QList<int> keys;
    QObject::connect(&grid_, &TrellisGrid::KeyPress, [&](int c) { typed.append(c); });
    QObject::connect(&grid_, &TrellisGrid::KeyDown, [&](int k) { keys.append(k); });
    // KeyPress carries the typed character with its case ('p' and 'P'), while KeyDown reports
    // Qt::Key_P, which is 80, for both.
    QTest::keyClick(grid_.table(), 'p');
    QTest::keyClick(grid_.table(), 'P');
    // The down arrow raises only KeyDown, giving three KeyDown values against two KeyPress values.
    QTest::keyClick(grid_.table(), Qt::Key_Down);
    EXPECT_EQ(typed, (QList<int>{'p', 'P'}));
    EXPECT_EQ(keys.mid(0, 2), (QList<int>{80, 80}));
    EXPECT_EQ(keys.size(), 3);
}

TEST_F(GridTest, TheSelectedColumnMovesWithoutChangingTheSelection) {
    fill();
    grid_.setSelectedRow(2);
    int changes = 0;
    QObject::connect(&grid_, &TrellisGrid::SelectionChange, [&] { ++changes; });
    // Moving the column keeps row 2 selected and raises no SelectionChange.
    grid_.setSelectedColumn(2);
    EXPECT_EQ(grid_.SelectedColumn(), 2);
    EXPECT_EQ(grid_.SelectedRows(), QList<int>{2});
    // Column 9 is past the three columns and is ignored, so the selected column stays at 2.
    grid_.setSelectedColumn(9);
    EXPECT_EQ(grid_.SelectedColumn(), 2);
    EXPECT_EQ(changes, 0);
    grid_.setSelectedRow(0);
    // With no row selected, setting a column still selects no row.
    grid_.setSelectedColumn(1);
    EXPECT_EQ(grid_.SelectedRow(), 0);
}

TEST(ToolBar, ButtonsAreNumberedFromZeroSeparatorsIncluded) {
    TrellisToolBar bar;
    EXPECT_EQ(bar.AddButton(QStringLiteral("Play"), -1, QStringLiteral("Play")), 0);
    // A separator takes an index too, so the drop-down button after it gets 2.
    EXPECT_EQ(bar.AddButton(QString(), -1, QString(), TrellisToolBar::kSeparator), 1);
    EXPECT_EQ(bar.AddButton(QStringLiteral("Line"), -1, QStringLiteral("Line"), TrellisToolBar::kDropDown),
              2);
    QList<int> clicks;
    QObject::connect(&bar, &TrellisToolBar::ButtonClick, [&](int i) { clicks.append(i); });
    // Triggering the actions directly shows ButtonClick reports the same zero-based index
    // AddButton returned.
    bar.buttonAction(2)->trigger();
    bar.buttonAction(0)->trigger();
    EXPECT_EQ(clicks, (QList<int>{2, 0}));
    bar.setButtonCaption(0, QStringLiteral("Stop"));
    bar.setButtonEnabled(2, false);
    EXPECT_EQ(bar.ButtonCaption(0), QStringLiteral("Stop"));
    EXPECT_FALSE(bar.ButtonEnabled(2));
    // Only the kDropDown button has a menu; an index past the buttons gives a null action.
    EXPECT_NE(bar.DropDownMenu(2), nullptr);
    EXPECT_EQ(bar.DropDownMenu(0), nullptr);
    EXPECT_EQ(bar.buttonAction(7), nullptr);
}

TEST(StatusBar, PanelsAreNumberedFromOneAndReportClicks) {
    TrellisStatusBar bar;
    bar.setImageList({QIcon()});
    EXPECT_EQ(bar.AddPanel(QStringLiteral("Line open")), 1);
    EXPECT_EQ(bar.AddPanel(QStringLiteral("10:15:30 PM"), QStringLiteral("Clock"), -1, 80), 2);
    bar.setPanelText(1, QStringLiteral("Line closed"));
    EXPECT_EQ(bar.PanelText(1), QStringLiteral("Line closed"));
    // Panel 3 does not exist, and asking for its text gives an empty string.
    EXPECT_EQ(bar.PanelText(3), QString());
    bar.resize(400, 24);
    bar.show();
    QList<QPair<int, int>> clicks;
    QObject::connect(&bar, &TrellisStatusBar::PanelClick, [&](int p, int b) { clicks.append({p, b}); });
    // A click on the panel's text reaches the panel.
    const QPoint centre = bar.PanelRect(2).center();
    // The click goes to the child widget under the panel's centre, so the test covers a click
    // landing on the panel's text rather than on the bar.
    QWidget* under = bar.childAt(centre);
    ASSERT_NE(under, nullptr);
    QTest::mouseClick(under, Qt::RightButton, Qt::NoModifier, under->mapFrom(&bar, centre));
    // The second value is the mouse button: Qt::RightButton is 2.
    EXPECT_EQ(clicks, (QList<QPair<int, int>>{{2, 2}}));
}

// A text longer than its panel's room shows shortened, never widening the
// bar's window; the whole text is read in the tooltip, after the panel's own.
TEST(StatusBar, ALongTextShowsShortenedWithTheWholeTextInTheTooltip) {
    struct Case {
        const char* name;
        int panel;
        QString toolTip;
    };
    // The stretching panel (last AddPanel argument 1) has no tooltip of its own; the fixed 80-wide
    // panel has "Clock".
    const Case cases[] = {
        {"the stretching panel", 3, QString()},
        {"a fixed panel with a tooltip", 2, QStringLiteral("Clock")},
    };
    const QString note = QStringLiteral("Registration refused: ") + QString(300, QLatin1Char('x'));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* bar = new TrellisStatusBar(&window);
        column->addWidget(bar);
        bar->AddPanel(QStringLiteral("Line open"), QString(), -1, 40);
        bar->AddPanel(QStringLiteral("1:58 PM"), QStringLiteral("Clock"), -1, 80);
        bar->AddPanel(QString(), QString(), -1, 0, 1);
        window.resize(500, 40);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Width after the window is exposed, before any long text, for comparing afterwards.
        const int width = window.width();

        bar->setPanelText(c.panel, note);
        // Flushes posted layout requests a few times so any relayout the new text causes has
        // happened before widths are measured.
        for (int pass = 0; pass < 3; ++pass)
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_EQ(window.width(), width);
        EXPECT_LE(window.minimumSizeHint().width(), width);
        EXPECT_LE(bar->PanelRect(c.panel).right(), bar->width());
        EXPECT_EQ(bar->PanelText(c.panel), note);
        EXPECT_TRUE(bar->PanelElided(c.panel));
        EXPECT_TRUE(bar->PanelToolTip(c.panel).endsWith(note)) << qPrintable(bar->PanelToolTip(c.panel));
        // For the stretching panel the prefix is empty, so only the fixed panel's case tests the
        // order.
        EXPECT_TRUE(bar->PanelToolTip(c.panel).startsWith(c.toolTip));

        // A short text again shows whole, and the panel's own tooltip is back.
        bar->setPanelText(c.panel, QStringLiteral("Line Open"));
        EXPECT_FALSE(bar->PanelElided(c.panel));
        EXPECT_EQ(bar->PanelToolTip(c.panel), c.toolTip);
    }
}

TEST(StatusBar, ALongMessageAcrossTheBarKeepsItsWidthAndShowsWholeInTheTooltip) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* bar = new TrellisStatusBar(&window);
    column->addWidget(bar);
    bar->AddPanel(QString(), QString(), -1, 0, 1);
    window.resize(500, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const int width = window.width();
    const QString notice =
        QStringLiteral("The answering service keeps stopping ") + QString(200, QLatin1Char('y'));
    // A 60-second timeout keeps the message up for the whole test.
    bar->showMessage(notice, 60000);
    for (int pass = 0; pass < 3; ++pass)
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(window.width(), width);
    EXPECT_LE(window.minimumSizeHint().width(), width);
    EXPECT_EQ(bar->toolTip(), notice);
    bar->clearMessage();
    // Clearing the message also empties the bar's tooltip.
    EXPECT_EQ(bar->toolTip(), QString());
}

// The extent of a panel's dark text and of its red picture, inside its frame.
struct PanelInk {
    // -1 means no pixel of that kind was found.
    int textLeft = -1, textRight = -1;
    int pictureLeft = -1, pictureRight = -1;
};

PanelInk panelInk(const QImage& image, const QRect& panel) {
    PanelInk ink;
    // The first hit sets left; right starts at -1 so std::max takes any x.
    const auto widen = [](int& left, int& right, int x) {
        left = left < 0 ? x : std::min(left, x);
        right = std::max(right, x);
    };
    // Insetting by 3 pixels on each side keeps the panel frame out of the scan.
    const QRect inside = panel.adjusted(3, 3, -3, -3);
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb c = image.pixel(x, y);
            // Strongly red pixels belong to the picture; any other pixel darker than gray 110
            // counts as text.
            if (qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60)
                widen(ink.pictureLeft, ink.pictureRight, x);
            else if (qGray(c) < 110)
                widen(ink.textLeft, ink.textRight, x);
        }
    }
    return ink;
}

TEST(StatusBar, TextsAndPicturesFollowTheLayoutDirection) {
    struct Case {
        const char* name;
        Qt::LayoutDirection made;
        Qt::LayoutDirection shown;
    };
    const Case cases[] = {
        {"left to right", Qt::LeftToRight, Qt::LeftToRight},
        {"right to left", Qt::RightToLeft, Qt::RightToLeft},
        {"turned right to left after the panels", Qt::LeftToRight, Qt::RightToLeft},
    };
    QPixmap red(16, 16);
    red.fill(Qt::red);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrellisStatusBar bar;
        bar.setLayoutDirection(c.made);
        bar.setImageList({QIcon(red)});
        // A time and a count: text without a direction of its own.
        bar.AddPanel(QStringLiteral("12/14/2026 - 1:58 PM"), QString(), -1, 300);
        // Only panel 2 takes image 0, the red square, so the picture check reads that panel.
        bar.AddPanel(QStringLiteral("6 Calls"), QString(), 0, 200);
        bar.AddPanel(QString(), QString(), -1, 0, 1);
        bar.setLayoutDirection(c.shown);
        bar.resize(700, 28);
        bar.show();
        const QImage image = bar.grab().toImage();
        const bool rtl = c.shown == Qt::RightToLeft;

        // The first panel stands on the reading side.
        EXPECT_EQ(bar.PanelRect(1).center().x() > bar.PanelRect(2).center().x(), rtl);
        for (const int panel : {1, 2}) {
            SCOPED_TRACE(panel);
            const QRect rect = bar.PanelRect(panel);
            const PanelInk ink = panelInk(image, rect);
            ASSERT_GE(ink.textLeft, 0) << "no text drawn";
            const int leftGap = ink.textLeft - rect.left();
            const int rightGap = rect.right() - ink.textRight;
            // The text hugs the reading side and leaves the room on the far side.
            if (rtl)
                EXPECT_LT(rightGap, leftGap);
            else
                EXPECT_LT(leftGap, rightGap);
        }
        // The picture comes before the text in reading order.
        const PanelInk withPicture = panelInk(image, bar.PanelRect(2));
        ASSERT_GE(withPicture.pictureLeft, 0) << "no picture drawn";
        if (rtl)
            EXPECT_GT(withPicture.pictureLeft, withPicture.textRight);
        else
            EXPECT_LT(withPicture.pictureRight, withPicture.textLeft);
    }
}

TEST(PopupMenu, ItemsByNumberAndKeyInTheirGroups) {
    QWidget owner;
    TrellisPopupMenu menu(&owner);
    // AddItem returns one-based indexes; a fourth argument of 0 puts the item at the top level.
    EXPECT_EQ(menu.AddItem(QStringLiteral("Play"), QString(), 0, 0, -1, false, true, QStringLiteral("play")),
              1);
    EXPECT_EQ(
        menu.AddItem(QStringLiteral("Move to"), QString(), 0, 0, -1, false, true, QStringLiteral("move")), 2);
    EXPECT_EQ(
        menu.AddItem(QStringLiteral("Saved"), QString(), 42, 2, -1, true, true, QStringLiteral("saved")), 3);
    // A "-" caption still takes an index, 4.
    EXPECT_EQ(menu.AddItem(QStringLiteral("-"), QString(), 0, 2), 4);
    // Parent 9 names no item, so AddItem returns 0.
    EXPECT_EQ(menu.AddItem(QStringLiteral("Nowhere"), QString(), 0, 9), 0);

    EXPECT_EQ(menu.IndexForKey(QStringLiteral("saved")), 3);
    // An unknown key gives index 0.
    EXPECT_EQ(menu.IndexForKey(QStringLiteral("none")), 0);
    EXPECT_EQ(menu.KeyForIndex(2), QStringLiteral("move"));
    EXPECT_EQ(menu.ItemData(3), 42);
    EXPECT_TRUE(menu.Checked(3));
    menu.setChecked(3, false);
    EXPECT_FALSE(menu.Checked(3));
    menu.setEnabled(1, false);
    EXPECT_FALSE(menu.Enabled(1));
    menu.setVisible(1, false);
    EXPECT_FALSE(menu.Visible(1));

    // Item 3 lives in the group that item 2 opens.
    QMenu* group = menu.groupOf(3);
    ASSERT_NE(group, nullptr);
    EXPECT_NE(group, menu.groupOf(1));
    // The group's menu action is item 2's action, which is how item 3 hangs under "Move to".
    EXPECT_EQ(group->menuAction(), menu.action(2));
    EXPECT_EQ(menu.Caption(2), QStringLiteral("Move to"));

    QList<int> clicks;
    QObject::connect(&menu, &TrellisPopupMenu::Click, [&](int i) { clicks.append(i); });
    menu.action(3)->trigger();
    EXPECT_EQ(clicks, QList<int>{3});

    QMenuBar bar;
    menu.fillMenuBar(&bar);
    // Items 1 and 2 are the top-level items, and both reach the bar even though item 1 was hidden
    // above; the second carries item 3's group as its menu.
    EXPECT_EQ(bar.actions().size(), 2);
    EXPECT_EQ(bar.actions().at(1)->menu(), group);
}

} // namespace
} // namespace zolt::desktop
