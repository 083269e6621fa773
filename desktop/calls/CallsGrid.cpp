// The calls grid's columns and the filling of one row from a record.
#include "desktop/calls/mdlCallsList.h"

#include "calldata/mdlCalls.h"
#include "common/AppFolder.h"
#include "common/DateFormats.h"
#include "common/RecordFile.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/pictures/CallImages.h"

#include <QHeaderView>
#include <QTableView>

namespace zolt::desktop::mdlCallsList {

namespace {

// Two digits of a number below 100 into out.
char* twoDigits(char* out, int value) {
    out[0] = char('0' + value / 10 % 10);
    out[1] = char('0' + value % 10);
    return out + 2;
}

// "h:mm:ss AM" and "HH:mm:ss", the forms the service writes, read by hand:
// a folder listing reads one per row.
std::optional<QTime> quickTime(const QString& text) {
    int part[3] = {0, 0, 0};
    int parts = 0;
    int digits = 0;
    qsizetype i = 0;
    for (; i < text.size() && parts < 3; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9' && digits < 2) {
            part[parts] = part[parts] * 10 + (c - u'0');
            ++digits;
        } else if (c == u':' && digits > 0 && parts < 2) {
            ++parts;
            digits = 0;
        } else {
            break;
        }
    }
    if (digits == 0 || parts != 2)
        return parseSystemTime(text);
    int hour = part[0];
    const QString rest = text.mid(i).trimmed();
    if (!rest.isEmpty()) {
        const bool am = rest.compare(QLatin1String("AM"), Qt::CaseInsensitive) == 0;
        const bool pm = rest.compare(QLatin1String("PM"), Qt::CaseInsensitive) == 0;
        if ((!am && !pm) || hour < 1 || hour > 12)
            return parseSystemTime(text);
        hour = hour % 12 + (pm ? 12 : 0);
    }
    if (!QTime::isValid(hour, part[1], part[2]))
        return std::nullopt;
    return QTime(hour, part[1], part[2]);
}

int messageIcon(const QString& callType, bool unread) {
    if (callType == QLatin1String("2"))
        return unread ? CallTypeImage::MessageUnread : CallTypeImage::MessageRead;
    if (callType == QLatin1String("3"))
        return CallTypeImage::RecordedIncoming;
    if (callType == QLatin1String("4"))
        return CallTypeImage::RecordedOutgoing;
    return -1;
}

} // namespace

void SetCallsHeaders(TrellisGrid& grid) {
    grid.setRedraw(false);
    grid.setImageList(callTypeImages());
    grid.setDefaultRowHeight(kDefaultRowHeight);
    const int left = 0;
    const int none = -1;
    // key, header, header icon, width, shown, selection highlight, row text, sort type
    struct ColumnSpec {
        const char* key;
        QString header;
        int icon;
        int width;
        bool shown;
        bool highlight;
        bool rowText;
        int sortType;
    };
    const ColumnSpec columns[kColumnCount] = {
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
    for (const ColumnSpec& c : columns)
        grid.AddColumn(QString::fromLatin1(c.key), c.header, left, c.icon, c.width, c.shown, false,
                       c.highlight, c.rowText, c.sortType);
    if (QTableView* view = grid.table()) {
        // The response column takes the room left; columns keep their places.
        view->horizontalHeader()->setStretchLastSection(true);
        view->horizontalHeader()->setSectionsMovable(false);
        view->setTextElideMode(Qt::ElideRight);
    }
}

QFont RowFont(const TrellisGrid& grid) {
    QFont font = grid.font();
    font.setBold(false);
    return font;
}

QString SortDateKey(const QString& date, const QString& time) {
    // A listing holds few distinct dates: the last one read is kept.
    struct LastDate {
        bool known = false;
        QString text;
        QString key;
    };
    static thread_local LastDate last;
    if (!last.known || date != last.text) {
        const std::optional<QDate> day = parseShortDate(date);
        last.text = date;
        last.key = date;
        last.known = true;
        if (day && day->year() <= 9999) {
            char buffer[10];
            char* at = twoDigits(buffer, day->month());
            *at++ = '/';
            at = twoDigits(at, day->day());
            *at++ = '/';
            at = twoDigits(at, day->year() / 100);
            twoDigits(at, day->year() % 100);
            last.key = QString::fromLatin1(buffer, 10);
        }
    }
    const QString& datePart = last.key;
    const std::optional<QTime> at = quickTime(time);
    if (!at)
        return datePart + QLatin1Char(' ') + time;
    char buffer[9];
    char* out = twoDigits(buffer, at->hour());
    *out++ = ':';
    out = twoDigits(out, at->minute());
    *out++ = ':';
    twoDigits(out, at->second());
    QString key(datePart.size() + 9, Qt::Uninitialized);
    QChar* to = key.data();
    for (const QChar c : datePart)
        *to++ = c;
    *to++ = QLatin1Char(' ');
    for (const char c : buffer)
        *to++ = QLatin1Char(c);
    return key;
}

void FillCallRow(TrellisGrid& grid, int row, const CallRecord& rec, const QString& folderKey,
                 int recordNumber, qint64 itemNumber, QFont& font) {
    const bool unread = rec.ReadMark.text() != QLatin1String("1");
    font.setBold(unread);
    const QString callType = rec.CallType.text();
    const QString name = rec.CallerName.text();
    const QString number = rec.CallerNumber.text();
    const QString date = rec.CallDate.text();
    const QString time = rec.CallTime.text();

    grid.CellDetails(row, kColEmergency, QString(), kCellFormat,
                     rec.Emergency.text() == QLatin1String("1") ? CallTypeImage::Emergency : -1, -1, -1, font,
                     0, itemNumber);
    grid.CellDetails(row, kColFlag, QString(), kCellFormat,
                     rec.Flag.text() == QLatin1String("1") ? CallTypeImage::Flag : -1, -1, -1, font, 0,
                     itemNumber);
    const bool message = hasMessageFile(callType);
    if (message)
        grid.CellDetails(row, kColLength, rec.MsgLength.text(), kCellFormat, messageIcon(callType, unread),
                         -1, -1, font);
    grid.CellDetails(row, kColCaller, name + QLatin1String(" - ") + number, kCellFormat, -1, -1, -1, font);
    grid.CellDetails(row, kColDate, date + QLatin1Char(' ') + time, kCellFormat, -1, -1, -1, font);
    grid.CellDetails(row, kColResponse, rec.Response.text(), kCellFormat, -1, -1, -1, font, 0, itemNumber);
    if (message)
        grid.setCellText(row, kColMsgFile, MessageFileName(rec));
    grid.setCellText(row, kColMsgPath, folderKey);
    grid.setCellText(row, kColIndex, QString::number(recordNumber));

    const QByteArray notesField = rec.Notes.bytes();
    if (notesField.at(0) != '\0') {
        const QString notes = rec.Notes.text();
        if (!notes.isEmpty()) {
            grid.CellDetails(row, kColNotes, notes, kNotesFormat, -1, -1, kNotesColor);
            grid.setRowHeight(row, grid.CellTextHeight(row, kColMsgPath) + grid.DefaultRowHeight() +
                                       int(NotesExtraHeight(fromCp1252(notesField))));
        }
    }
    grid.setCellText(row, kColCallerName, name);
    grid.setCellText(row, kColCallerNumber, number);
    grid.setCellText(row, kColSortDate, SortDateKey(date, time));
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
    QFont font = RowFont(grid);
    const int first = grid.Rows() + 1;
    for (int n = 1; n <= count; ++n) {
        const auto rec = CallRecord::decode(QByteArray::fromRawData(
            bytes->constData() + qsizetype(n - 1) * CallRecord::kSize, CallRecord::kSize));
        if (rec)
            FillCallRow(grid, first + n - 1, *rec, folderKey, n, n, font);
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
