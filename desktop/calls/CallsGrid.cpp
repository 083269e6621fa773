// The calls grid's columns and the filling of one row from a record.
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

#include <charconv>

namespace zolt::desktop::mdlCallsList {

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
    RowFonts fonts{grid.font(), grid.font()};
    fonts.regular.setBold(false);
    fonts.bold.setBold(true);
    return fonts;
}

void FillCallRow(TrellisGrid& grid, int row, const CallRecord& rec, const QString& folderKey,
                 int recordNumber, qint64 itemNumber, const RowFonts& fonts) {
    const bool unread = !rec.ReadMark.holds('1');
    const QFont& font = unread ? fonts.bold : fonts.regular;
    const bool message = rec.CallType.holds('2') || rec.CallType.holds('3') || rec.CallType.holds('4');
    const FieldText name(rec.CallerName);
    const FieldText number(rec.CallerNumber);
    const FieldText date(rec.CallDate);
    const FieldText time(rec.CallTime);

    grid.CellDetails(row, kColEmergency, QLatin1StringView(), kCellFormat,
                     rec.Emergency.holds('1') ? CallTypeImage::Emergency : -1, -1, -1, font, 0, itemNumber);
    grid.CellDetails(row, kColFlag, QLatin1StringView(), kCellFormat,
                     rec.Flag.holds('1') ? CallTypeImage::Flag : -1, -1, -1, font, 0, itemNumber);
    if (message) {
        const int icon = rec.CallType.holds('2')
                             ? (unread ? CallTypeImage::MessageUnread : CallTypeImage::MessageRead)
                         : rec.CallType.holds('3') ? CallTypeImage::RecordedIncoming
                                                   : CallTypeImage::RecordedOutgoing;
        grid.CellDetails(row, kColLength, FieldText(rec.MsgLength).view(), kCellFormat, icon, -1, -1, font);
    }
    grid.CellDetails(row, kColCaller, (CellText() << name << QLatin1StringView(" - ") << number).view(),
                     kCellFormat, -1, -1, -1, font);
    grid.CellDetails(row, kColDate, (CellText() << date << QLatin1StringView(" ") << time).view(), kCellFormat,
                     -1, -1, -1, font);
    grid.CellDetails(row, kColResponse, FieldText(rec.Response).view(), kCellFormat, -1, -1, -1, font, 0,
                     itemNumber);
    if (message)
        grid.setCellText(row, kColMsgFile, messageFileName(name, number, date, time).view());
    grid.setCellText(row, kColMsgPath, folderKey);
    char digits[16];
    const auto written = std::to_chars(digits, digits + sizeof digits, recordNumber);
    grid.setCellText(row, kColIndex, QLatin1StringView(digits, written.ptr - digits));

    if (rec.Notes.data()[0] != '\0') {
        const QString notes = rec.Notes.text();
        if (!notes.isEmpty()) {
            SetNotesLine(grid, row, notes, fromCp1252(rec.Notes.bytes()));
        }
    }
    grid.setCellText(row, kColCallerName, name.view());
    grid.setCellText(row, kColCallerNumber, number.view());
    grid.setCellText(row, kColSortDate, sortDateKey(date, time).view());
}

int AddFolderRows(TrellisGrid& grid, const QString& folderKey) {
    const auto path = recordFilePath(appFolder(), folderKey);
    if (!path)
        return -1;
    bool missing = false;
    std::optional<QByteArray> bytes;
    {
        // The whole file in one read, so the service's appends wait only that long.
        const auto file = records::LockedFile::open(*path, records::LockedFile::Open::Existing,
                                                    records::LockedFile::Lock::Shared, nullptr, &missing);
        if (!file)
            return missing ? -1 : 0;
        bytes = records::readRecords(*file, CallRecord::kSize);
    }
    if (!bytes)
        return 0;
    const int count = records::recordCount(bytes->size(), CallRecord::kSize);
    const RowFonts fonts = RowFont(grid);
    const int first = grid.Rows() + 1;
    grid.reserveRows(first - 1 + count);
    for (int n = 1; n <= count; ++n) {
        const auto rec = CallRecord::decode(QByteArray::fromRawData(
            bytes->constData() + qsizetype(n - 1) * CallRecord::kSize, CallRecord::kSize));
        if (rec)
            FillCallRow(grid, first + n - 1, *rec, folderKey, n, n, fonts);
    }
    return count;
}

long NotesExtraHeight(const QString& notes) {
    switch (notes.split(QStringLiteral("\r\n")).size()) {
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

void SetNotesLine(TrellisGrid& grid, int row, const QString& notes, const QString& linesText) {
    grid.CellDetails(row, kColNotes, notes, kNotesFormat, -1, -1, kNotesColor);
    grid.setRowHeight(row, grid.CellTextHeight(row, kColMsgPath) + grid.DefaultRowHeight() +
                               int(NotesExtraHeight(linesText)));
}

bool SelectedRowHasMessage(const TrellisGrid& grid) {
    const int row = grid.SelectedRow();
    if (row < 1)
        return false;
    const int icon = grid.CellImage(row, kColLength);
    return icon >= CallTypeImage::MessageUnread && icon <= CallTypeImage::RecordedOutgoing;
}

long CountUnreadRows(const TrellisGrid& grid) {
    long unread = 0;
    for (int r = 1; r <= grid.Rows(); ++r)
        unread += grid.CellFont(r, kColEmergency).bold() ? 1 : 0;
    return unread;
}

} // namespace zolt::desktop::mdlCallsList
