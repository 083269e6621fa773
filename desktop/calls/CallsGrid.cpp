// The calls grid's columns and the filling of one row from a record.
#include "desktop/calls/CallRowBatch.h"
#include "desktop/calls/mdlCallsList.h"

#include "calldata/mdlCalls.h"
#include "common/AppFolder.h"
#include "common/DateFormats.h"
#include "common/RecordFile.h"
#include "desktop/calls/GridColumns.h"
#include "desktop/calls/RowText.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/pictures/CallImages.h"

#include <QHeaderView>
#include <QTableView>

#include <array>
#include <charconv>
#include <optional>
#include <span>
#include <string_view>

namespace zolt::desktop::mdlCallsList {

namespace {

// Declared here because setNotesHeight's callers use the height table defined further down.
long notesExtraHeight(qsizetype pieces);

// A row with notes is as tall as its lines need under its cells.
void setNotesHeight(TrellisGrid& grid, int row, long extraHeight) {
    // The new height is the text height of this row's MSGPATH cell, plus the grid's default row
    // height, plus the extra height for the notes.
    grid.setRowHeight(row,
                      grid.CellTextHeight(row, kColMsgPath) + grid.DefaultRowHeight() + int(extraHeight));
}

// The pieces of the notes as stored between CR LF pairs.
qsizetype notesPieces(const decltype(CallRecord::Notes)& notes) {
    // Scans the field's whole fixed width, and each CR LF adds a piece. Because each search
    // restarts two bytes after a match, "a\r\nb\r\nc" gives 3 pieces and "\r\n\r\n" also gives 3.
    const std::string_view bytes(notes.data(), size_t(notes.kWidth));
    qsizetype pieces = 1;
    for (size_t at = bytes.find("\r\n"); at != std::string_view::npos; at = bytes.find("\r\n", at + 2))
        ++pieces;
    return pieces;
}

} // namespace

void SetCallsHeaders(TrellisGrid& grid) {
    grid.setRedraw(false);
    grid.setImageList(callTypeImages());
    grid.setDefaultRowHeight(kDefaultRowHeight);
    const int none = -1;
    const CallsColumn columns[kColumnCount] = {
        {"", QString(), CallTypeImage::EmergencyHeader, 32, true, false, false, TrellisGrid::kSortIcon},
        {"", QString(), CallTypeImage::FlagHeader, 32, true, false, false, TrellisGrid::kSortIcon},
        {"", QString(), CallTypeImage::LengthHeader, 100, true, false, false, TrellisGrid::kSortText},
        {"", gsTextTable(136), none, 200, true, true, false, TrellisGrid::kSortText},
        {"", gsTextTable(137), none, 200, true, true, false, TrellisGrid::kSortDate},
        {"", gsTextTable(138), none, none, true, true, false, TrellisGrid::kSortText},
        {"", QStringLiteral("MSGFILE"), none, none, false, true, false, TrellisGrid::kSortText},
        {"", QStringLiteral("MSGPATH"), none, none, false, true, false, TrellisGrid::kSortText},
        {"", QStringLiteral("INDEX"), none, none, false, true, false, TrellisGrid::kSortText},
        {"body", QString(), none, 544, true, true, true, TrellisGrid::kSortText},
        {"", QStringLiteral("CALLERNAME"), none, none, false, true, false, TrellisGrid::kSortText},
        {"", QStringLiteral("CALLERNUMBER"), none, none, false, true, false, TrellisGrid::kSortText},
        {"", QStringLiteral("SORTDATE"), none, none, false, true, false, TrellisGrid::kSortDate},
    };
    // The response column takes the room left.
    AddCallsColumns(grid, columns);
}

RowFonts RowFont(const TrellisGrid& grid) {
    // Both fonts start as the grid's font and differ only in weight; unread rows use the bold one.
    RowFonts fonts{grid.font(), grid.font()};
    fonts.regular.setBold(false);
    fonts.bold.setBold(true);
    return fonts;
}

namespace {

// A row's cells handed to take; the pieces of its notes, 0 when it has none.
template <typename Take>
qsizetype callRowCells(const CallRecord& rec, QAnyStringView folderKey, int recordNumber, qint64 itemNumber,
                       const RowFonts& fonts, Take&& take) {
    // A row counts as unread unless its ReadMark holds '1'. Call types '2', '3' and '4' carry a
    // message.
    const bool unread = !rec.ReadMark.holds('1');
    const QFont* font = unread ? &fonts.bold : &fonts.regular;
    const bool message = rec.CallType.holds('2') || rec.CallType.holds('3') || rec.CallType.holds('4');
    const FieldText name(rec.CallerName);
    const FieldText number(rec.CallerNumber);
    const FieldText date(rec.CallDate);
    const FieldText time(rec.CallTime);
    const FieldText length(rec.MsgLength);
    const FieldText response(rec.Response);
    // The caller cell reads "name - number", and the received cell reads "date time".
    const CellText caller = CellText() << name << QLatin1StringView(" - ") << number;
    const CellText received = CellText() << date << QLatin1StringView(" ") << time;
    // A message file name is built only for message calls; other rows leave that cell empty.
    const CellText messageFile = message ? messageFileName(name, number, date, time) : CellText();
    const CellText sortDate = sortDateKey(date, time);
    char digits[16];
    // The record number is written as decimal text; 16 bytes hold any int.
    const auto written = std::to_chars(digits, digits + sizeof digits, recordNumber);
    // Notes never set are zero bytes; blanks alone are no notes either.
    std::optional<FieldText> notes;
    if (rec.Notes.data()[0] != '\0')
        notes.emplace(rec.Notes);
    const bool hasNotes = notes && !notes->isEmpty();

    using Cell = TrellisGrid::RowCell;
    // Columns are numbered from 1, so each column's cell sits at its number minus one. Cells not
    // set below stay default-constructed.
    std::array<Cell, kColumnCount> cells{};
    // The emergency and flag cells get an icon only when their field holds '1' (otherwise -1), and
    // they carry the item number.
    cells[kColEmergency - 1] =
        Cell{{}, kCellFormat, rec.Emergency.holds('1') ? CallTypeImage::Emergency : -1, font, itemNumber};
    cells[kColFlag - 1] =
        Cell{{}, kCellFormat, rec.Flag.holds('1') ? CallTypeImage::Flag : -1, font, itemNumber};
    if (message) {
        // Type '2' shows the unread or read message icon, following the read mark. Type '3' shows
        // recorded incoming, and type '4' recorded outgoing.
        const int icon = rec.CallType.holds('2')
                             ? (unread ? CallTypeImage::MessageUnread : CallTypeImage::MessageRead)
                         : rec.CallType.holds('3') ? CallTypeImage::RecordedIncoming
                                                   : CallTypeImage::RecordedOutgoing;
        cells[kColLength - 1] = Cell{length.view(), kCellFormat, icon, font};
        // Only the text of the message file cell is set; its other members keep their defaults.
        cells[kColMsgFile - 1].text = messageFile.view();
    }
    cells[kColCaller - 1] = Cell{caller.view(), kCellFormat, -1, font};
    cells[kColDate - 1] = Cell{received.view(), kCellFormat, -1, font};
    cells[kColResponse - 1] = Cell{response.view(), kCellFormat, -1, font, itemNumber};
    cells[kColMsgPath - 1].text = folderKey;
    cells[kColIndex - 1].text = QLatin1StringView(digits, written.ptr - digits);
    if (hasNotes)
        cells[kColNotes - 1] = Cell{notes->view(), kNotesFormat, -1, nullptr, 0, -1, kNotesColor};
    cells[kColCallerName - 1].text = name.view();
    cells[kColCallerNumber - 1].text = number.view();
    cells[kColSortDate - 1].text = sortDate.view();
    // The cells only view the local FieldText and CellText objects, so take must use or copy them
    // before this function returns.
    take(std::span<const Cell>(cells));
    // Rows without notes report 0, so their height is left alone.
    return hasNotes ? notesPieces(rec.Notes) : 0;
}

} // namespace

void FillCallRow(TrellisGrid& grid, int row, const CallRecord& rec, QAnyStringView folderKey,
                 int recordNumber, qint64 itemNumber, const RowFonts& fonts) {
    // The single-row path writes the cells straight into the grid and sizes the row at once.
    const qsizetype notes =
        callRowCells(rec, folderKey, recordNumber, itemNumber, fonts,
                     [&](std::span<const TrellisGrid::RowCell> cells) { grid.SetRowCells(row, cells); });
    SetNotesHeight(grid, row, notes);
}

TrellisGrid::RowBatch CallRowBatch(TrellisGrid& grid, const RowFonts& fonts) {
    return grid.rowBatch({&fonts.regular, &fonts.bold}, {kCellFormat, kNotesFormat});
}

qsizetype AddCallRow(TrellisGrid::RowBatch& batch, const CallRecord& rec, QAnyStringView folderKey,
                     int recordNumber, qint64 itemNumber, const RowFonts& fonts) {
    // Unlike FillCallRow, the batch path does not size the row. It returns the notes' piece count
    // so the caller can pass it to SetNotesHeight after the batch is written.
    return callRowCells(rec, folderKey, recordNumber, itemNumber, fonts,
                        [&](std::span<const TrellisGrid::RowCell> cells) { batch.add(cells); });
}

void SetNotesHeight(TrellisGrid& grid, int row, qsizetype notesPieces) {
    // Rows with zero pieces keep their current height.
    if (notesPieces > 0)
        setNotesHeight(grid, row, notesExtraHeight(notesPieces));
}

int AddFolderRows(TrellisGrid& grid, const QString& folderKey) {
    const auto path = recordFilePath(appFolder(), folderKey);
    // Returns -1 when no path can be built or the file is missing, and 0 when the file exists but
    // cannot be opened.
    if (!path)
        return -1;
    bool missing = false;
    auto file = records::LockedFile::open(*path, records::LockedFile::Open::Existing,
                                          records::LockedFile::Lock::Shared, nullptr, &missing);
    if (!file)
        return missing ? -1 : 0;
    // A block at a time into one buffer: the service's appends wait no
    // longer than a block's read, and a large folder needs no copy of its file.
    constexpr int kBlockRecords = 2048;
    records::RecordBlocks blocks(std::move(*file), CallRecord::kSize, kBlockRecords);
    const int count = blocks.count();
    const RowFonts fonts = RowFont(grid);
    const RepeatedText key(folderKey);
    // New rows follow the existing ones, counted from 1: with 10 rows already, the first new row
    // is 11.
    const int first = grid.Rows() + 1;
    grid.reserveRows(first - 1 + count);
    int added = 0;
    // The file is read in blocks of up to 2048 records. For 5000 records, the blocks start at 1,
    // 2049 and 4097, and the last holds 904.
    for (int from = 1; from <= count; from += kBlockRecords) {
        const int n = std::min(kBlockRecords, count - from + 1);
        const char* block = blocks.read(from, n);
        // A failed block read ends the listing; the rows already added stay and are counted.
        if (!block)
            break;
        for (int i = 0; i < n; ++i, ++added) {
            // Whole records always decode.
            const CallRecord rec = *CallRecord::decode(
                QByteArray::fromRawData(block + qsizetype(i) * CallRecord::kSize, CallRecord::kSize));
            // Both the record number and the item number are the record's 1-based position in the
            // file.
            FillCallRow(grid, first + added, rec, key.view(), from + i, from + i, fonts);
        }
    }
    return added;
}

long NotesExtraHeight(const QString& notes) {
    // Counts pieces the same way notesPieces does, but on decoded text: "a\r\nb" has 2 pieces and
    // gives 18.
    return notesExtraHeight(notes.count(QStringLiteral("\r\n")) + 1);
}

namespace {

long notesExtraHeight(qsizetype pieces) {
    // One piece adds 2, and each piece after that adds 12 to 16 more. Five or more pieces share
    // the 54 cap, as does any other count.
    switch (pieces) {
    case 1:
        return 2;
    case 2:
        return 18;
    case 3:
        return 30;
    case 4:
        return 42;
    default:
        return 54;
    }
}

} // namespace

void SetNotesLine(TrellisGrid& grid, int row, const QString& notes, const QString& linesText) {
    // The cell shows notes, but the row height follows linesText, which the caller may pass as
    // different text.
    grid.CellDetails(row, kColNotes, notes, kNotesFormat, -1, -1, kNotesColor);
    setNotesHeight(grid, row, NotesExtraHeight(linesText));
}

bool SelectedRowHasMessage(const TrellisGrid& grid) {
    const int row = grid.SelectedRow();
    // With no selected row, the answer is false.
    if (row < 1)
        return false;
    const int icon = grid.CellImage(row, kColLength);
    // Counts any icon whose value falls between MessageUnread and RecordedOutgoing. It depends on
    // the message icons chosen in callRowCells being numbered within that range.
    return icon >= CallTypeImage::MessageUnread && icon <= CallTypeImage::RecordedOutgoing;
}

long CountUnreadRows(const TrellisGrid& grid) {
    long unread = 0;
    for (int r = 1; r <= grid.Rows(); ++r)
        unread += grid.CellFont(r, kColEmergency).bold() ? 1 : 0;
    return unread;
}

} // namespace zolt::desktop::mdlCallsList
