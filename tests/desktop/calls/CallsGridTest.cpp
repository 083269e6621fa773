#include "tests/desktop/calls/CallsFixture.h"

#include "desktop/calls/mdlCallsList.h"
#include "desktop/foundation/pictures/CallImages.h"

#include <QAbstractItemModel>
#include <QTableView>

#include <gtest/gtest.h>

namespace zolt::desktop::test {
namespace {

using namespace mdlCallsList;

using CallsGrid = CallsFixture;

TEST_F(CallsGrid, HeadersGiveThirteenColumnsOfWhichSixAreShown) {
    const TrellisGrid& grid = main_->grid;
    ASSERT_EQ(grid.Columns(), 13);
    EXPECT_EQ(grid.DefaultRowHeight(), 22);
    EXPECT_EQ(grid.imageList().size(), CallTypeImage::Count);
    const QStringList headers{QString(),
                              QString(),
                              QString(),
                              QStringLiteral("From"),
                              QStringLiteral("Received"),
                              QStringLiteral("Response"),
                              QStringLiteral("MSGFILE"),
                              QStringLiteral("MSGPATH"),
                              QStringLiteral("INDEX"),
                              QString(),
                              QStringLiteral("CALLERNAME"),
                              QStringLiteral("CALLERNUMBER"),
                              QStringLiteral("SORTDATE")};
    for (int c = 1; c <= 13; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(grid.ColumnHeader(c), headers[c - 1]);
        EXPECT_EQ(grid.ColumnShown(c), c <= 6);
    }
    EXPECT_EQ(grid.RowTextColumn(), kColNotes);
    EXPECT_EQ(grid.ColumnKey(kColNotes), QStringLiteral("body"));
    EXPECT_EQ(grid.ColumnHeaderImage(1), CallTypeImage::EmergencyHeader);
    EXPECT_EQ(grid.ColumnHeaderImage(2), CallTypeImage::FlagHeader);
    EXPECT_EQ(grid.ColumnHeaderImage(3), CallTypeImage::LengthHeader);
    EXPECT_EQ(grid.ColumnSortType(1), TrellisGrid::kSortIcon);
    EXPECT_EQ(grid.ColumnSortType(3), TrellisGrid::kSortText);
    EXPECT_EQ(grid.ColumnSortType(5), TrellisGrid::kSortDate);
    EXPECT_EQ(grid.ColumnSortType(13), TrellisGrid::kSortDate);
}

struct RowCase {
    const char* name;
    const char* type;
    const char* read; // "" leaves the service's zero byte
    int lengthIcon;   // -1: column 3 and 7 empty
    bool bold;
};

TEST_F(CallsGrid, RowsShowTypeReadStateAndTheHiddenColumns) {
    const RowCase cases[] = {
        {"no message", "0", "0", -1, true},
        {"answered, no message", "1", "1", -1, false},
        {"unread message", "2", "0", CallTypeImage::MessageUnread, true},
        {"read message", "2", "1", CallTypeImage::MessageRead, false},
        {"message, read mark never set", "2", "", CallTypeImage::MessageUnread, true},
        {"recorded incoming, unread", "3", "0", CallTypeImage::RecordedIncoming, true},
        {"recorded incoming, read", "3", "1", CallTypeImage::RecordedIncoming, false},
        {"recorded outgoing", "4", "1", CallTypeImage::RecordedOutgoing, false},
    };
    TrellisGrid& grid = main_->grid;
    const RowFonts font = RowFont(grid);
    int row = 0;
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        CallRecord rec = call(QStringLiteral("  Ann Example "), QString::fromLatin1(c.type));
        if (*c.read)
            rec.ReadMark = QString::fromLatin1(c.read);
        else
            rec.ReadMark.clear();
        ++row;
        FillCallRow(grid, row, rec, kDay, 40 + row, 7, font);
        EXPECT_EQ(grid.CellImage(row, kColLength), c.lengthIcon);
        EXPECT_EQ(grid.CellText(row, kColLength), c.lengthIcon < 0 ? QString() : QStringLiteral("0:00:15"));
        EXPECT_EQ(grid.CellText(row, kColMsgFile), c.lengthIcon < 0 ? QString() : MessageFileName(rec));
        for (const int col : {1, 2, 4, 5, 6})
            EXPECT_EQ(grid.CellFont(row, col).bold(), c.bold) << col;
        EXPECT_EQ(grid.CellText(row, kColCaller), QStringLiteral("Ann Example - 5551234"));
        EXPECT_EQ(grid.CellText(row, kColDate), QStringLiteral("12/13/2026 10:15:30 PM"));
        EXPECT_EQ(grid.CellText(row, kColResponse), QStringLiteral("Answering machine"));
        EXPECT_EQ(grid.CellText(row, kColMsgPath), kDay);
        EXPECT_EQ(grid.CellText(row, kColIndex), QString::number(40 + row));
        EXPECT_EQ(grid.CellText(row, kColCallerName), QStringLiteral("Ann Example"));
        EXPECT_EQ(grid.CellText(row, kColCallerNumber), QStringLiteral("5551234"));
        EXPECT_EQ(grid.CellText(row, kColSortDate), QStringLiteral("12/13/2026 22:15:30"));
        for (const int col : {1, 2, 6})
            EXPECT_EQ(grid.CellItemData(row, col), 7) << col;
        // Straight from the service: no flag, no notes, default height.
        EXPECT_EQ(grid.CellImage(row, kColFlag), -1);
        EXPECT_EQ(grid.CellImage(row, kColEmergency), -1);
        EXPECT_EQ(grid.CellText(row, kColNotes), QString());
        EXPECT_EQ(grid.RowHeight(row), 22);
    }
    EXPECT_EQ(CountUnreadRows(grid), 4);
}

TEST_F(CallsGrid, MarksAndTheMessageFileName) {
    TrellisGrid& grid = main_->grid;
    const RowFonts font = RowFont(grid);
    CallRecord rec = call(QStringLiteral("UNKNOWN"), QStringLiteral("2"), QStringLiteral("0"),
                          QStringLiteral("10:20:30 AM"), QStringLiteral("5/1/2024"));
    rec.CallerNumber = QStringLiteral("UNKNOWN");
    rec.Emergency = QStringLiteral("1");
    rec.Flag = QStringLiteral("1");
    FillCallRow(grid, 1, rec, kSaved, 3, 3, font);
    EXPECT_EQ(grid.CellImage(1, kColEmergency), CallTypeImage::Emergency);
    EXPECT_EQ(grid.CellImage(1, kColFlag), CallTypeImage::Flag);
    EXPECT_EQ(grid.CellText(1, kColMsgFile), QStringLiteral("UNKNOWN_UNKNOWN_5-1-2024_10-20-30 AM.wav"));
    EXPECT_EQ(grid.CellText(1, kColSortDate), QStringLiteral("05/01/2024 10:20:30"));
}

// The grid keeps Latin-1 texts as the record's bytes and decodes the
// others: either way every column reads back as the record's text.
TEST_F(CallsGrid, TextsInAndOutsideLatin1ReadBackAsStored) {
    struct TextCase {
        const char* name;
        QString callerName;
        QString time;
        QString response;
        QString sortTime; // after the date in column 13
    };
    const TextCase cases[] = {
        {"Latin-1 letters", QString::fromUtf8("Zoë Müller"), QStringLiteral("10:15:30 PM"),
         QString::fromUtf8("Répondeur"), QStringLiteral("22:15:30")},
        {"code page only", QString::fromUtf8("€uro “Bob”"), QString::fromUtf8("ca. 10 €"),
         QString::fromUtf8("Answering… machine"), QString::fromUtf8("ca. 10 €")},
    };
    TrellisGrid& grid = main_->grid;
    const RowFonts font = RowFont(grid);
    int row = 0;
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        CallRecord rec = call(c.callerName, QStringLiteral("2"), QStringLiteral("0"), c.time);
        rec.Response = c.response;
        rec.Notes = c.callerName;
        ++row;
        FillCallRow(grid, row, rec, kDay, row, row, font);
        EXPECT_EQ(grid.CellText(row, kColCaller), c.callerName + QStringLiteral(" - 5551234"));
        EXPECT_EQ(grid.CellText(row, kColDate), QStringLiteral("12/13/2026 ") + c.time);
        EXPECT_EQ(grid.CellText(row, kColResponse), c.response);
        EXPECT_EQ(grid.CellText(row, kColMsgFile), MessageFileName(rec));
        EXPECT_EQ(grid.CellText(row, kColNotes), c.callerName);
        EXPECT_EQ(grid.CellText(row, kColCallerName), c.callerName);
        EXPECT_EQ(grid.CellText(row, kColSortDate), QStringLiteral("12/13/2026 ") + c.sortTime);
    }
    // The view reads the same.
    grid.setRedraw(true);
    for (row = 1; row <= 2; ++row) {
        EXPECT_EQ(grid.table()->model()->index(row - 1, kColCaller - 1).data().toString(),
                  cases[row - 1].callerName + QStringLiteral(" - 5551234"));
    }
}

TEST_F(CallsGrid, NotesMakeALineUnderTheRow) {
    struct NotesCase {
        const char* name;
        QString notes;
        long extra;
    };
    const NotesCase cases[] = {
        {"one line", QStringLiteral("Call back"), 2},
        {"two lines", QStringLiteral("Call back\r\nabout the invoice"), 18},
        {"three lines", QStringLiteral("a\r\nb\r\nc"), 30},
        {"four lines", QStringLiteral("a\r\nb\r\nc\r\nd"), 42},
        {"six lines", QStringLiteral("a\r\nb\r\nc\r\nd\r\ne\r\nf"), 54},
    };
    TrellisGrid& grid = main_->grid;
    const RowFonts font = RowFont(grid);
    int row = 0;
    for (const NotesCase& c : cases) {
        SCOPED_TRACE(c.name);
        CallRecord rec = call(QStringLiteral("Bob"));
        rec.Notes = c.notes; // blank-padded to 256, as stored
        EXPECT_EQ(NotesExtraHeight(fromCp1252(rec.Notes.bytes())), c.extra);
        ++row;
        FillCallRow(grid, row, rec, kDay, row, row, font);
        EXPECT_EQ(grid.CellText(row, kColNotes), c.notes);
        EXPECT_EQ(grid.RowHeight(row), grid.CellTextHeight(row, kColMsgPath) + 22 + c.extra);
    }
    // Blanks only are no notes.
    CallRecord blank = call(QStringLiteral("Carol"));
    blank.Notes = QStringLiteral("   ");
    ++row;
    FillCallRow(grid, row, blank, kDay, row, row, font);
    EXPECT_EQ(grid.CellText(row, kColNotes), QString());
    EXPECT_EQ(grid.RowHeight(row), 22);
    EXPECT_EQ(NotesExtraHeight(QString()), 2);
}

TEST_F(CallsGrid, SelectedRowHasMessageReadsColumnThreesIcon) {
    TrellisGrid& grid = main_->grid;
    EXPECT_FALSE(SelectedRowHasMessage(grid));
    const RowFonts font = RowFont(grid);
    FillCallRow(grid, 1, call(QStringLiteral("A"), QStringLiteral("0")), kDay, 1, 1, font);
    FillCallRow(grid, 2, call(QStringLiteral("B"), QStringLiteral("2")), kDay, 2, 2, font);
    FillCallRow(grid, 3, call(QStringLiteral("C"), QStringLiteral("4")), kDay, 3, 3, font);
    EXPECT_FALSE(SelectedRowHasMessage(grid));
    grid.setSelectedRow(1);
    EXPECT_FALSE(SelectedRowHasMessage(grid));
    grid.setSelectedRow(2);
    EXPECT_TRUE(SelectedRowHasMessage(grid));
    grid.setSelectedRow(3);
    EXPECT_TRUE(SelectedRowHasMessage(grid));
}

TEST_F(CallsGrid, AFolderListingShowsEveryRecordValidOrNot) {
    CallRecord blankDate = call(QStringLiteral("No date"));
    blankDate.CallDate = QString();
    writeRecords(kDay,
                 {call(QStringLiteral("Ann")), blankDate, call(QStringLiteral("Bob"), QStringLiteral("0"))});
    TrellisGrid& grid = main_->grid;
    EXPECT_EQ(AddFolderRows(grid, kDay), 3);
    EXPECT_EQ(column(kColCallerName), (QStringList{"Ann", "No date", "Bob"}));
    EXPECT_EQ(column(kColIndex), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(grid.CellItemData(3, kColEmergency), 3);
    EXPECT_EQ(AddFolderRows(grid, QStringLiteral("\\Data\\Saved\\Nowhere\\")), -1);
    EXPECT_EQ(AddFolderRows(grid, QStringLiteral("\\..\\..\\")), -1);
}

TEST_F(CallsGrid, SortingByTheDateKeyOrdersByTimeOfDay) {
    writeRecords(kDay, {call(QStringLiteral("noon"), QStringLiteral("0"), QStringLiteral("0"),
                             QStringLiteral("12:05:00 PM")),
                        call(QStringLiteral("night"), QStringLiteral("0"), QStringLiteral("0"),
                             QStringLiteral("9:15:00 PM")),
                        call(QStringLiteral("morning"), QStringLiteral("0"), QStringLiteral("0"),
                             QStringLiteral("9:15:00 AM")),
                        call(QStringLiteral("yesterday"), QStringLiteral("0"), QStringLiteral("0"),
                             QStringLiteral("11:00:00 PM"), QStringLiteral("12/12/2026"))});
    listFolder(kDay);
    main_->grid.SetSortKey(kColSortDate, TrellisGrid::kDescending, TrellisGrid::kSortDate);
    main_->grid.Sort();
    EXPECT_EQ(column(kColCallerName), (QStringList{"night", "noon", "morning", "yesterday"}));
}

} // namespace
} // namespace zolt::desktop::test
