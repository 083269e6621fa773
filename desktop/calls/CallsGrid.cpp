// The calls grid's columns and the filling of one row from a record.
#include "desktop/calls/mdlCallsList.h"

#include "calldata/mdlCalls.h"
#include "common/AppFolder.h"
#include "common/DateFormats.h"
#include "common/RecordFile.h"
#include "desktop/calls/GridColumns.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/pictures/CallImages.h"

#include <QHeaderView>
#include <QTableView>

#include <array>
#include <cstring>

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
    const QStringView rest = QStringView(text).mid(i).trimmed();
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
    RowFonts fonts{grid.font(), grid.font()};
    fonts.regular.setBold(false);
    fonts.bold.setBold(true);
    return fonts;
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

namespace {

// A one-character field holding c, with blanks around it ignored as the
// text comparison would: "1" and "1" only, never a zero byte.
template <int Width> bool holds(const FixedText<Width>& field, char c) {
    bool seen = false;
    for (const char* at = field.data(); at != field.data() + Width; ++at) {
        if (*at == ' ')
            continue;
        if (*at != c || seen)
            return false;
        seen = true;
    }
    return seen;
}

// a, separator, b in one allocation (a listing makes two such per row).
QString joined(const QString& a, QLatin1String separator, const QString& b) {
    QString out(a.size() + separator.size() + b.size(), Qt::Uninitialized);
    QChar* to = std::copy(a.cbegin(), a.cend(), out.data());
    for (const char c : separator)
        *to++ = QLatin1Char(c);
    std::copy(b.cbegin(), b.cend(), to);
    return out;
}

// The text of a field, shared with the last record's when the bytes are the
// same: a folder's calls repeat their date, length and response.
template <int Width> class FieldText {
public:
    const QString& of(const FixedText<Width>& field) {
        if (!known_ || std::memcmp(bytes_.data(), field.data(), Width) != 0) {
            std::memcpy(bytes_.data(), field.data(), Width);
            text_ = field.text();
            known_ = true;
        }
        return text_;
    }

private:
    bool known_ = false;
    std::array<char, Width> bytes_{};
    QString text_;
};

struct RepeatedTexts {
    FieldText<50> date;
    FieldText<10> length;
    FieldText<64> response;
};

RepeatedTexts& repeatedTexts() {
    static thread_local RepeatedTexts texts;
    return texts;
}

} // namespace

void FillCallRow(TrellisGrid& grid, int row, const CallRecord& rec, const QString& folderKey,
                 int recordNumber, qint64 itemNumber, const RowFonts& fonts) {
    const bool unread = !holds(rec.ReadMark, '1');
    const QFont& font = unread ? fonts.bold : fonts.regular;
    const bool message = holds(rec.CallType, '2') || holds(rec.CallType, '3') || holds(rec.CallType, '4');
    const QString name = rec.CallerName.text();
    const QString number = rec.CallerNumber.text();
    RepeatedTexts& repeated = repeatedTexts();
    const QString date = repeated.date.of(rec.CallDate);
    const QString time = rec.CallTime.text();

    grid.CellDetails(row, kColEmergency, QString(), kCellFormat,
                     holds(rec.Emergency, '1') ? CallTypeImage::Emergency : -1, -1, -1, font, 0, itemNumber);
    grid.CellDetails(row, kColFlag, QString(), kCellFormat, holds(rec.Flag, '1') ? CallTypeImage::Flag : -1,
                     -1, -1, font, 0, itemNumber);
    if (message) {
        const int icon = holds(rec.CallType, '2')
                             ? (unread ? CallTypeImage::MessageUnread : CallTypeImage::MessageRead)
                         : holds(rec.CallType, '3') ? CallTypeImage::RecordedIncoming
                                                    : CallTypeImage::RecordedOutgoing;
        grid.CellDetails(row, kColLength, repeated.length.of(rec.MsgLength), kCellFormat, icon, -1, -1, font);
    }
    grid.CellDetails(row, kColCaller, joined(name, QLatin1String(" - "), number), kCellFormat, -1, -1, -1,
                     font);
    grid.CellDetails(row, kColDate, joined(date, QLatin1String(" "), time), kCellFormat, -1, -1, -1, font);
    grid.CellDetails(row, kColResponse, repeated.response.of(rec.Response), kCellFormat, -1, -1, -1, font, 0,
                     itemNumber);
    if (message)
        grid.setCellText(row, kColMsgFile, MessageFileNameOfFields(name, number, date, time));
    grid.setCellText(row, kColMsgPath, folderKey);
    grid.setCellText(row, kColIndex, QString::number(recordNumber));

    if (rec.Notes.data()[0] != '\0') {
        const QString notes = rec.Notes.text();
        if (!notes.isEmpty()) {
            SetNotesLine(grid, row, notes, fromCp1252(rec.Notes.bytes()));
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
