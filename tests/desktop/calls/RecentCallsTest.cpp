/*
 * Tests how LoadLastList fills the recent-calls grid from the Data/Last list, whose lines are an
 * index, a colon and a folder key naming one call record. Each test writes records into folders
 * and lines into the list through the fixture, loads, and then checks the grid cells, the list
 * file as it is left on disk, the text of status panel 5, and the calls main_ records. Later tests
 * load twice and check that the owner's selection and scroll position carry over to the new rows.
 * Others check the unread counts and the search.
 */
#include "tests/desktop/calls/CallsFixture.h"

#include "calldata/mdlCalls.h"
#include "desktop/calls/CallSearch.h"
#include "desktop/calls/mdlCallsList.h"
#include "platform/settings/RegistryRoutines.h"
#include "tests/support/PipeInPlace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTableView>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace zolt::desktop::test {
namespace {

using namespace mdlCallsList;

// SetUp gives every test record 1 (Ann) and record 2 (Bob) in kDay, and one record (Saved call) in
// kSaved, so a list line can name any of them.
class RecentCalls : public CallsFixture {
protected:
    void SetUp() override {
        CallsFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // Ann is written first and Bob second, so "1:" + kDay names Ann and "2:" + kDay names Bob.
        writeRecords(kDay, {call(QStringLiteral("Ann"), QStringLiteral("2"), QStringLiteral("0"),
                                 QStringLiteral("9:00:00 AM")),
                            call(QStringLiteral("Bob"), QStringLiteral("0"), QStringLiteral("1"),
                                 QStringLiteral("11:00:00 AM"))});
        writeRecords(kSaved, {call(QStringLiteral("Saved call"), QStringLiteral("3"), QStringLiteral("1"),
                                   QStringLiteral("8:00:00 PM"), QStringLiteral("12/1/2026"))});
    }
    // Panel 5 of the status bar shows the call count, for example "2 Calls".
    QString panel5() const { return main_->status.PanelText(5); }
};

TEST_F(RecentCalls, EntriesThatNoLongerReadAreDroppedFromViewAndList) {
    const QStringList lines{QStringLiteral("2:") + kDay, QStringLiteral("7:") + kDay,
                            QStringLiteral("1:") + kSaved, QStringLiteral("junk"),
                            QStringLiteral("1:\\Data\\Saved\\Gone\\")};
    writeLast(lines);
    LoadLastList(main_->grid);
    // Rows follow the order of the lines that read. Bob comes first because his line comes first,
    // even though his call is the later one.
    EXPECT_EQ(column(kColCallerName), (QStringList{"Bob", "Saved call"}));
    EXPECT_EQ(column(kColMsgPath), (QStringList{kDay, kSaved}));
    EXPECT_EQ(column(kColIndex), (QStringList{"2", "1"}));
    // Row 2 is the Saved call. The data behind its emergency cell is checked directly, since the
    // cell text alone does not show it.
    EXPECT_EQ(main_->grid.CellItemData(2, kColEmergency), 2);
    // The unreadable lines are taken out of the file as well as the view, and the lines kept stay
    // in their order.
    EXPECT_EQ(lastLines(), (QStringList{lines[0], lines[2]}));
    EXPECT_EQ(panel5(), QStringLiteral("2 Calls"));
    // After a load with no choice to keep, row 1, the newest entry, is selected. The edit menu and
    // the empty picture follow from the row count.
    EXPECT_EQ(main_->grid.SelectedRow(), 1);
    EXPECT_TRUE(main_->calls.contains(QStringLiteral("MakeEditMenuEna(1)")));
    EXPECT_TRUE(main_->calls.contains(QStringLiteral("ShowNoItems(0)")));
    EXPECT_FALSE(main_->progress.isVisible());
    EXPECT_TRUE(main_->grid.Redraw());
}

TEST_F(RecentCalls, AListThatReadsWholeIsNotWrittenAgain) {
    // All three lines read, and the same kDay record is named twice.
    writeLast({QStringLiteral("1:") + kDay, QStringLiteral("1:") + kDay, QStringLiteral("1:") + kSaved});
    const QString path = file(QStringLiteral("Data/Last"));
    // The inode changes if the file is replaced, so an unchanged inode shows the load left the
    // list file in place.
    const auto inode = [&] {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const ino_t before = inode();
    LoadLastList(main_->grid);
    EXPECT_EQ(main_->grid.Rows(), 3); // the same call named twice shows twice
    EXPECT_EQ(inode(), before);
}

TEST_F(RecentCalls, AnEmptyOrMissingListShowsTheEmptyPicture) {
    // Both passes must end the same way: an empty list file exists, no rows are shown and the
    // empty picture is on.
    for (const bool missing : {true, false}) {
        SCOPED_TRACE(missing ? "missing" : "empty");
        // Clearing the recorded calls lets this pass check its own MakeEditMenuEna and ShowNoItems
        // calls.
        main_->calls.clear();
        if (missing)
            QFile::remove(file(QStringLiteral("Data/Last")));
        else
            writeLast({});
        LoadLastList(main_->grid);
        EXPECT_TRUE(QFile::exists(file(QStringLiteral("Data/Last"))));
        EXPECT_EQ(read(QStringLiteral("Data/Last")), QByteArray());
        EXPECT_EQ(main_->grid.Rows(), 0);
        EXPECT_EQ(panel5(), QStringLiteral("0 Calls"));
        EXPECT_TRUE(main_->calls.contains(QStringLiteral("MakeEditMenuEna(0)")));
        // ShowNoItems(1) must be the last call, so nothing after it hides the empty picture again.
        EXPECT_EQ(main_->calls.last(), QStringLiteral("ShowNoItems(1)"));
    }
}

TEST_F(RecentCalls, WithoutADataFolderTheGridStaysAsItWas) {
    writeLast({QStringLiteral("1:") + kDay});
    LoadLastList(main_->grid);
    ASSERT_EQ(main_->grid.Rows(), 1);
    // Removing the whole Data folder makes the second load find nothing it can read or write.
    ASSERT_TRUE(QDir(file(QStringLiteral("Data"))).removeRecursively());
    LoadLastList(main_->grid);
    // The row from the first load is still shown, and the load does not create Data again.
    EXPECT_EQ(main_->grid.Rows(), 1);
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("Data"))));
}

TEST_F(RecentCalls, TheOwnersSortAppliesToTheViewNotToTheFile) {
    // The file order is Saved call, Ann, Bob. The fourth line names a record that kDay does not
    // have.
    const QStringList lines{QStringLiteral("1:") + kSaved, QStringLiteral("1:") + kDay,
                            QStringLiteral("2:") + kDay, QStringLiteral("5:") + kDay};
    writeLast(lines);
    main_->grid.SetSortKey(kColSortDate, TrellisGrid::kDescending, TrellisGrid::kSortDate);
    LoadLastList(main_->grid);
    // The owner's sort key decides the order of the view, so it differs from the order in the
    // file.
    EXPECT_EQ(column(kColCallerName), (QStringList{"Bob", "Ann", "Saved call"}));
    // Only the unreadable fourth line leaves the file, and the file keeps its own order rather
    // than the sort order.
    EXPECT_EQ(lastLines(), lines.mid(0, 3));
}

TEST_F(RecentCalls, ACallListedWhileTheViewFillsStaysInTheList) {
    // The list names kDay record 9, which does not exist, and then Ann.
    writeLast({QStringLiteral("9:") + kDay, QStringLiteral("1:") + kDay});
    // The service ends a call while the rows are being filled (into another
    // folder: in one thread the view's read lock on the day folder would
    // hold this writer for ever).
    bool added = false;
    // The first step of the progress bar falls inside the fill. That is where the new call is
    // added, once, guarded by `added`.
    QObject::connect(&main_->progress, &QProgressBar::valueChanged, [&](int value) {
        if (value > 0 && !added) {
            added = true;
            // kSaved already holds one record, so the new call becomes record 2 there, and its
            // line goes to the top of the list.
            mdlCalls::AddCallRecord(call(QStringLiteral("New")), kSaved, false, 30);
        }
    });
    LoadLastList(main_->grid);
    ASSERT_TRUE(added);
    // The load that was running when the call ended does not show it, but the list keeps its line.
    EXPECT_EQ(column(kColCallerName), (QStringList{"Ann"}));
    // When the load removes the line for record 9, the line added meanwhile stays: "2:" + kSaved
    // is at the top and Ann follows.
    EXPECT_EQ(lastLines(), (QStringList{QStringLiteral("2:") + kSaved, QStringLiteral("1:") + kDay}));
}

// A list far longer than the lines it keeps (txtlNumOfItemsInLast) is read
// no further than those: the view shows them, the counts count them.
TEST_F(RecentCalls, AListFarLongerThanItKeepsIsReadOnlyAsFarAsItsLines) {
    QStringList lines;
    // Even lines (i = 0, 2, …) are "1:" (Ann) and odd lines are "2:" (Bob).
    for (int i = 0; i < 100000; ++i)
        lines << (i % 2 ? QStringLiteral("2:") : QStringLiteral("1:")) + kDay;
    writeLast(lines);
    const QByteArray before = read(QStringLiteral("Data/Last"));
    // The list is cut off after five lines, which the load reads as Ann, Bob, Ann, Bob, Ann.
    appSettings(QStringLiteral("Properties\\TabGeneral"))
        .SetRegistryValue(QStringLiteral("txtlNumOfItemsInLast"), QStringLiteral("5"));
    LoadLastList(main_->grid);
    EXPECT_EQ(main_->grid.Rows(), 5);
    EXPECT_EQ(panel5(), QStringLiteral("5 Calls"));
    // Ann (line 1, 3, 5) is unread, Bob is read.
    EXPECT_EQ(CountUnreadInLast(), 3);
    // The file is left byte for byte as it was. It is not cut down to the five lines the load
    // read.
    EXPECT_EQ(read(QStringLiteral("Data/Last")), before);
}

// A pipe where a day folder's "Data" should be (damaged data) never holds
// the desktop: the listings, the counts and the search go past it.
TEST_F(RecentCalls, APipeInPlaceOfAFoldersDataNeverHoldsTheListings) {
    // A pipe takes the place of the day folder's Data file, so any open or read of it could wait
    // on a writer that never comes.
    QFile::remove(folderPath(kDay) + QStringLiteral("/Data"));
    const zolt::test::PipeInPlace pipe(folderPath(kDay) + QStringLiteral("/Data"));
    ASSERT_TRUE(pipe.made());
    writeLast({QStringLiteral("1:") + kDay, QStringLiteral("1:") + kSaved});
    LoadLastList(main_->grid);
    // The kDay line is skipped and the kSaved line still shows.
    EXPECT_EQ(column(kColCallerName), QStringList{"Saved call"});
    listFolder(kDay);
    EXPECT_EQ(main_->grid.Rows(), 0);
    EXPECT_EQ(CountUnreadInFolder(kDay), 0);
    EXPECT_EQ(CountUnreadInLast(), 0);
    TrellisGrid results;
    SetSearchHeaders(results);
    CallSearch search(results);
    QSignalSpy done(&search, &CallSearch::finished);
    // The search runs over the whole of \Data and must finish within ten seconds, despite the pipe
    // inside it.
    search.start(QStringLiteral("\\Data"), SearchCriteria{{}, QStringLiteral("555"), {}, false, false});
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(results.Rows(), 1);
    EXPECT_FALSE(pipe.freedAReader());
}

TEST_F(RecentCalls, AListLongEnoughToBeFilledInPartsShowsEveryCallAsOneByOne) {
    // Long enough for the listing to be filled in parts on several threads,
    // with notes, unread calls, other folders and dropped lines spread over it.
    constexpr int kCalls = 34000;
    // Every third call (i % 3 == 0) gets "0" in place of "1". Every 997th call, starting with call
    // 0, gets notes that span two lines.
    std::vector<CallRecord> day;
    for (int i = 0; i < kCalls; ++i) {
        CallRecord r = call(QStringLiteral("Caller %1").arg(i), QString::number(i % 5),
                            i % 3 == 0 ? QStringLiteral("0") : QStringLiteral("1"));
        if (i % 997 == 0)
            r.Notes = QStringLiteral("note %1\r\nsecond line").arg(i);
        day.push_back(r);
    }
    writeRecords(kDay, day);
    const CallRecord saved = records(kSaved).front();
    QStringList lines;
    struct Expected {
        CallRecord record;
        QString key;
        int number;
    };
    std::vector<Expected> rows;
    for (int i = 0; i < kCalls; ++i) {
        // Line i names kDay record i + 1, so the rows follow the records in order.
        lines << QStringLiteral("%1:").arg(i + 1) + kDay;
        rows.push_back({day[size_t(i)], kDay, i + 1});
        // At i = 0, 4999, …, 29994 (seven times), a junk line and a Saved call line follow. This
        // gives 34000 + 14 lines and 34007 expected rows.
        if (i % 4999 == 0) {
            lines << QStringLiteral("junk %1").arg(i);
            lines << QStringLiteral("1:") + kSaved;
            rows.push_back({saved, kSaved, 1});
        }
    }
    writeLast(lines);
    // The limit is set to the full number of lines, so no line is left unread.
    appSettings(QStringLiteral("Properties\\TabGeneral"))
        .SetRegistryValue(QStringLiteral("txtlNumOfItemsInLast"), QString::number(lines.size()));
    LoadLastList(main_->grid);

    // The expected grid is filled row by row with FillCallRow. Its fifth argument is the row
    // number, counted from 1 without gaps.
    TrellisGrid expected;
    SetCallsHeaders(expected);
    // The grid under test supplies the fonts, so the bold checks compare like with like.
    const RowFonts fonts = RowFont(main_->grid);
    for (size_t r = 0; r < rows.size(); ++r)
        FillCallRow(expected, int(r) + 1, rows[r].record, rows[r].key, rows[r].number, qint64(r) + 1, fonts);
    TrellisGrid& grid = main_->grid;
    ASSERT_EQ(grid.Rows(), expected.Rows());
    int mismatches = 0;
    // Checking stops after about five mismatches, so a broken fill does not flood the output.
    for (int r = 1; r <= grid.Rows() && mismatches < 5; ++r) {
        for (int c = 1; c <= kColumnCount; ++c) {
            const bool same = grid.CellText(r, c) == expected.CellText(r, c) &&
                              grid.CellImage(r, c) == expected.CellImage(r, c) &&
                              grid.CellFont(r, c).bold() == expected.CellFont(r, c).bold() &&
                              grid.CellItemData(r, c) == expected.CellItemData(r, c);
            if (!same) {
                ADD_FAILURE() << "row " << r << " column " << c << ": " << grid.CellText(r, c).toStdString()
                              << " / " << expected.CellText(r, c).toStdString();
                ++mismatches;
            }
        }
        // Row height is checked too, since a row with two-line notes is taller.
        if (grid.RowHeight(r) != expected.RowHeight(r)) {
            ADD_FAILURE() << "row " << r << " height " << grid.RowHeight(r) << " / " << expected.RowHeight(r);
            ++mismatches;
        }
    }
    EXPECT_GT(grid.RowHeight(1), grid.DefaultRowHeight()); // the first call has notes
    // The seven junk lines leave the file. Every line that names a call stays.
    EXPECT_EQ(lastLines().size(), lines.size() - 7);       // the junk lines went
    EXPECT_FALSE(main_->progress.isVisible());
}

// The calls the owner chose, listed anew with a new call at the top: the
// same calls stay selected, found by the calls themselves, and the current
// one stays current; only when none of them is listed any more is the
// newest call selected.
TEST_F(RecentCalls, ListedAnewTheListKeepsTheCallsTheOwnerChose) {
    // records() reads back the records SetUp wrote, so ann and bob match what is on disk.
    const CallRecord ann = records(kDay)[0];
    const CallRecord bob = records(kDay)[1];
    const CallRecord carol = call(QStringLiteral("Carol"), QStringLiteral("2"), QStringLiteral("0"),
                                  QStringLiteral("11:30:00 AM"));
    const QString annLine = QStringLiteral("1:") + kDay;
    const QString bobLine = QStringLiteral("2:") + kDay;
    const QString carolLine = QStringLiteral("3:") + kDay;
    const QString savedLine = QStringLiteral("1:") + kSaved;
    // In `chosen`, select makes the first row current. Before the reload, the rows are Bob, Ann,
    // then Ann again or the Saved call, matching the third list line.
    const struct {
        const char* name;
        QList<int> chosen; // rows before, the first current
        QStringList after; // the list once Carol's call ended
        QStringList selected;
        QString current;
    } cases[] = {
        {"one call", {2}, {carolLine, bobLine, annLine, savedLine}, {"Ann"}, "Ann"},
        {"several calls, the current one last",
         {2, 1},
         {carolLine, bobLine, annLine, savedLine},
         {"Bob", "Ann"},
         "Ann"},
        {"a call that went from the list with one that stayed",
         {1, 2},
         {carolLine, annLine, savedLine},
         {"Ann"},
         "Ann"},
        {"every chosen call gone", {1}, {carolLine, annLine, savedLine}, {"Carol"}, "Carol"},
        {"a call listed twice, its second row chosen",
         {3},
         {carolLine, bobLine, annLine, annLine},
         {"Ann"},
         "Ann"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case resets kDay to Ann and Bob, because the case before it added Carol as record
        // 3.
        writeRecords(kDay, {ann, bob});
        // The third line is a second Ann line only in the "listed twice" case. Every other case
        // uses the Saved call line.
        writeLast({bobLine, annLine, c.after.last() == annLine ? annLine : savedLine});
        TrellisGrid& grid = main_->grid;
        LoadLastList(grid);
        // This selection is the owner's choice that the second load must carry over.
        select(c.chosen);

        writeRecords(kDay, {ann, bob, carol});
        writeLast(c.after);
        // Carol's line is now at the top, so every row the owner chose moves down one place, or is
        // gone if its line was removed.
        LoadLastList(grid);
        QStringList selected;
        for (const int row : grid.SelectedRows())
            selected << grid.CellText(row, kColCallerName);
        // The calls are matched by identity, not by row number. In the duplicate case only one of
        // the two Ann rows ends up selected.
        EXPECT_EQ(selected, c.selected);
        ASSERT_GT(grid.SelectedRow(), 0);
        EXPECT_EQ(grid.CellText(grid.SelectedRow(), kColCallerName), c.current);
    }
}

// The recent calls opened from another folder's listing start on the
// newest call, whatever was chosen there.
TEST_F(RecentCalls, OpenedFromAnotherListingTheNewestCallIsSelected) {
    writeLast({QStringLiteral("2:") + kDay, QStringLiteral("1:") + kDay});
    listFolder(kDay);
    // In the day listing Ann is row 1 and Bob is row 2, in record order.
    select({1}); // Ann, in the day's listing
    LoadLastList(main_->grid);
    // The selection made in the day listing is not kept. Row 1, Bob's newest call, is selected.
    EXPECT_EQ(main_->grid.SelectedRows(), QList<int>{1});
    EXPECT_EQ(main_->grid.CellText(1, kColCallerName), QStringLiteral("Bob"));
}

// The view stays where the owner left it: on the calls in view when the
// owner had scrolled down, at the top (where the new call shows) when it
// was there, also when the chosen call goes out of view below.
// The last row the view shows whole.
int lastWholeRow(const TrellisGrid& grid) {
    // Grid rows count from 1 and the view's rows from 0, so view row `row - 1` is grid row `row`.
    const QTableView* table = grid.table();
    int row = grid.BottomRow();
    // The loop moves up from BottomRow while that row reaches past the bottom of the viewport. It
    // stops at row 1 even if no row fits whole.
    while (row > 1 &&
           table->rowViewportPosition(row - 1) + table->rowHeight(row - 1) > table->viewport()->height())
        --row;
    return row;
}

TEST_F(RecentCalls, ListedAnewTheViewStaysWhereTheOwnerLeftIt) {
    std::vector<CallRecord> day;
    QStringList lines;
    // Each line is put in front of the last, so record 60 (10:59) is row 1 and record 1 is row 60.
    for (int i = 0; i < 60; ++i) {
        day.push_back(call(QStringLiteral("Caller %1").arg(i), QStringLiteral("2"), QStringLiteral("0"),
                           QStringLiteral("10:%1:00 AM").arg(i, 2, 10, QLatin1Char('0'))));
        lines.prepend(QStringLiteral("%1:").arg(i + 1) + kDay);
    }
    TrellisGrid& grid = main_->grid;
    // The grid is shown at a fixed size so that its scroll position and visible rows are real.
    grid.resize(600, 240);
    grid.show();
    const struct {
        const char* name;
        int top;    // the row at the top of the view before
        int chosen; // the row chosen before; 0 the last row wholly in view
        int newCalls;
        int topAfter;
    } cases[] = {{"scrolled down", 20, 24, 1, 21},
                 {"at the top", 1, 3, 1, 1},
                 {"at the top, the chosen call pushed out of view below", 1, 0, 2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from the 60 calls, because the case before it wrote the new
        // calls.
        writeRecords(kDay, day);
        writeLast(lines);
        LoadLastList(grid);
        grid.setTopRow(c.top);
        ASSERT_EQ(grid.TopRow(), c.top);
        const int chosenRow = c.chosen > 0 ? c.chosen : lastWholeRow(grid);
        select({chosenRow});
        // Selecting a row must not scroll the view, or the starting position would not be c.top.
        ASSERT_EQ(grid.TopRow(), c.top);
        const QString chosen = grid.CellText(chosenRow, kColCallerName);

        std::vector<CallRecord> more = day;
        QStringList moreLines = lines;
        for (int i = 0; i < c.newCalls; ++i) {
            more.push_back(call(QStringLiteral("New caller %1").arg(i), QStringLiteral("2"),
                                QStringLiteral("0"),
                                QStringLiteral("11:%1:00 AM").arg(i, 2, 10, QLatin1Char('0'))));
            // New calls are kDay records 61, 62, … and each goes to the top of the list.
            moreLines.prepend(QStringLiteral("%1:").arg(61 + i) + kDay);
        }
        writeRecords(kDay, more);
        writeLast(moreLines);
        LoadLastList(grid);
        EXPECT_EQ(grid.TopRow(), c.topAfter);
        // The chosen call moves down one row for each new call and is the only row selected.
        EXPECT_EQ(grid.SelectedRows(), QList<int>{chosenRow + c.newCalls});
        EXPECT_EQ(grid.CellText(grid.SelectedRow(), kColCallerName), chosen);
        // In the third case the chosen call has been pushed below the view, so it is not required
        // to be in view.
        if (c.chosen > 0) {
            EXPECT_LE(grid.SelectedRow(), grid.BottomRow());
        }
    }
}

} // namespace
} // namespace zolt::desktop::test
