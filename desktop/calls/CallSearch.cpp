// Finding calls by name, number or notes in a folder and the folders below it.
#include "desktop/calls/CallSearch.h"

#include "desktop/calls/GridColumns.h"
#include "desktop/calls/mdlCallsList.h"

#include "common/AppFolder.h"
#include "common/Cp1252.h"
#include "common/DateFormats.h"
#include "common/FolderKeys.h"
#include "common/RecordFile.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/pictures/CallImages.h"

#include <QHeaderView>
#include <QTableView>

namespace zolt::desktop::mdlCallsList {

namespace {

// The stored bytes of a field without the blanks around them; zero bytes stay.
std::string_view trimmedBytes(const char* begin, int width) {
    const char* end = begin + width;
    while (begin < end && *begin == ' ')
        ++begin;
    while (end > begin && end[-1] == ' ')
        --end;
    return std::string_view(begin, size_t(end - begin));
}

template <int Width> std::string_view trimmedBytes(const FixedText<Width>& field) {
    return trimmedBytes(field.data(), Width);
}

// A field that holds c once, blanks around it aside.
bool holds(std::string_view trimmed, char c) {
    return trimmed == std::string_view(&c, 1);
}

template <int Width> bool holds(const FixedText<Width>& field, char c) {
    return holds(trimmedBytes(field), c);
}

bool isMessageType(std::string_view trimmedType) {
    return holds(trimmedType, '2') || holds(trimmedType, '3') || holds(trimmedType, '4');
}

bool hasMessage(const CallRecord& rec) {
    return isMessageType(trimmedBytes(rec.CallType));
}

// Where the fields the criteria test lie in a stored record.
struct Field {
    int offset;
    int width;
    std::string_view in(const char* record) const { return trimmedBytes(record + offset, width); }
};
constexpr Field kFlagField{decltype(CallRecord::Emergency)::kWidth, decltype(CallRecord::Flag)::kWidth};
constexpr Field kTypeField{kFlagField.offset + kFlagField.width, decltype(CallRecord::CallType)::kWidth};
constexpr Field kNameField{kTypeField.offset + kTypeField.width, decltype(CallRecord::CallerName)::kWidth};
constexpr Field kNumberField{kNameField.offset + kNameField.width,
                             decltype(CallRecord::CallerNumber)::kWidth};
constexpr Field kNotesField{CallRecord::kSize - decltype(CallRecord::Notes)::kWidth,
                            decltype(CallRecord::Notes)::kWidth};
// The notes close the record; the read mark's known place checks the rest.
static_assert(kNumberField.offset + kNumberField.width + decltype(CallRecord::CallDate)::kWidth +
                  decltype(CallRecord::CallTime)::kWidth + decltype(CallRecord::MsgLength)::kWidth +
                  decltype(CallRecord::LineIndex)::kWidth ==
              CallRecord::kReadMarkOffset);
static_assert(CallRecord::kReadMarkOffset + decltype(CallRecord::ReadMark)::kWidth +
                  decltype(CallRecord::Response)::kWidth ==
              kNotesField.offset);

template <typename Needle> bool found(const Needle& needle, std::string_view field) {
    return needle.active &&
           field.find(std::string_view(needle.bytes.constData(), size_t(needle.bytes.size()))) !=
               std::string_view::npos;
}

QString withTrailingSlash(const QString& key) {
    return key.endsWith(QLatin1Char('\\')) ? key : key + QLatin1Char('\\');
}

} // namespace

bool SearchMatches(const CallRecord& rec, const SearchCriteria& criteria) {
    return RecordMatcher(criteria).matches(rec);
}

RecordMatcher::RecordMatcher(const SearchCriteria& criteria)
    : name_(encode(criteria.callerName)), number_(encode(criteria.callerNumber)),
      notes_(encode(criteria.notes)), withFlag_(criteria.withFlag), withMessage_(criteria.withMessage) {}

RecordMatcher::Needle RecordMatcher::encode(const QString& text) {
    Needle needle;
    if (text.isEmpty())
        return needle;
    for (const char32_t cp : text.toUcs4()) {
        const std::optional<char> byte = cp1252Byte(cp);
        // A character outside the code page is in no stored field.
        if (!byte)
            return Needle{};
        needle.bytes.append(*byte);
    }
    needle.active = true;
    return needle;
}

bool RecordMatcher::matches(const CallRecord& rec) const {
    return matches(rec.encode().constData());
}

bool RecordMatcher::matches(const char* record) const {
    // A flag byte left NUL by the service is not a flag.
    if (withFlag_ && record[kFlagField.offset] != '1')
        return false;
    if (withMessage_ && !isMessageType(kTypeField.in(record)))
        return false;
    return found(name_, kNameField.in(record)) || found(number_, kNumberField.in(record)) ||
           found(notes_, kNotesField.in(record));
}

void FillSearchRow(TrellisGrid& grid, int row, const CallRecord& rec, const QString& folderKey,
                   int recordNumber) {
    QFont font = grid.font();
    const bool unread = !holds(rec.ReadMark, '1');
    font.setBold(unread);
    const QString name = rec.CallerName.text();
    const QString number = rec.CallerNumber.text();
    const QString date = rec.CallDate.text();
    const QString time = rec.CallTime.text();
    const std::optional<QDate> day = parseShortDate(date);
    const QString shownDate = day ? longDate(*day) : date;

    grid.CellDetails(row, kColEmergency, QString(), kCellFormat,
                     holds(rec.Emergency, '1') ? CallTypeImage::Emergency : -1, -1, -1, font, 0, row);
    grid.CellDetails(row, kColFlag, QString(), kCellFormat, holds(rec.Flag, '1') ? CallTypeImage::Flag : -1,
                     -1, -1, font, 0, row);
    if (hasMessage(rec)) {
        const int icon = holds(rec.CallType, '2')
                             ? (unread ? CallTypeImage::MessageUnread : CallTypeImage::MessageRead)
                         : holds(rec.CallType, '3') ? CallTypeImage::RecordedIncoming
                                                    : CallTypeImage::RecordedOutgoing;
        grid.CellDetails(row, kColLength, rec.MsgLength.text(), kCellFormat, icon, -1, -1, font);
    }
    grid.CellDetails(row, kColCaller, name + QStringLiteral(" - ") + number, kCellFormat, -1, -1, -1, font);
    grid.CellDetails(row, kColDate, shownDate + QLatin1Char(' ') + time, kCellFormat, -1, -1, -1, font);
    grid.CellDetails(row, kColResponse, rec.Response.text(), kCellFormat, -1, -1, -1, font, 0, row);
    // Named for every call: the file exists only for calls with a recording.
    grid.setCellText(row, kColMsgFile, MessageFileNameOfFields(name, number, date, time));
    // Shown in the results, unlike in the main calls grid.
    grid.CellDetails(row, kColMsgPath, folderKey, kCellFormat);
    grid.setCellText(row, kColIndex, QString::number(recordNumber));
    if (rec.Notes.data()[0] != '\0') {
        const QString notes = rec.Notes.text();
        if (!notes.isEmpty()) {
            SetNotesLine(grid, row, notes, fromCp1252(rec.Notes.bytes()));
        }
    }
    grid.setCellText(row, kColCallerName, name);
    grid.setCellText(row, kColCallerNumber, number);
}

void SetSearchHeaders(TrellisGrid& grid) {
    grid.setRedraw(false);
    grid.setImageList(callTypeImages());
    const int none = -1;
    const CallsColumn columns[kSearchColumnCount] = {
        {"", QString(), CallTypeImage::EmergencyHeader, 32, true, false, false, TrellisGrid::kSortIcon},
        {"", QString(), CallTypeImage::FlagHeader, 32, true, false, false, TrellisGrid::kSortIcon},
        {"", QString(), CallTypeImage::LengthHeader, 100, true, false, false, TrellisGrid::kSortIcon},
        {"", gsTextTable(136), none, 180, true, true, false, TrellisGrid::kSortText},
        {"", gsTextTable(137), none, 180, true, true, false, TrellisGrid::kSortDate},
        {"", gsTextTable(138), none, 100, true, true, false, TrellisGrid::kSortText},
        {"", QStringLiteral("MSGFILE"), none, none, false, true, false, TrellisGrid::kSortText},
        {"", gsTextTable(139), none, none, true, true, false, TrellisGrid::kSortText},
        {"", QStringLiteral("INDEX"), none, none, false, true, false, TrellisGrid::kSortText},
        {"body", QString(), none, 544, true, true, true, TrellisGrid::kSortText},
        {"", QStringLiteral("CALLERNAME"), none, none, false, true, false, TrellisGrid::kSortText},
        {"", QStringLiteral("CALLERNUMBER"), none, none, false, true, false, TrellisGrid::kSortText},
    };
    AddCallsColumns(grid, columns);
    if (QTableView* view = grid.table())
        view->setSelectionMode(QAbstractItemView::SingleSelection);
}

CallSearch::CallSearch(TrellisGrid& grid, QObject* parent) : QObject(parent), grid_(grid) {}

CallSearch::~CallSearch() {
    // The grid may be gone already: only the queued turn is disarmed.
    ++token_;
}

void CallSearch::start(const QString& folderKey, const SearchCriteria& criteria) {
    stop();
    matcher_ = RecordMatcher(criteria);
    count_ = 0;
    running_ = true;
    const QString key = withTrailingSlash(folderKey);
    const QString app = appFolder();
    const auto path = nativePath(app, key);
    enter(key, path && staysInside(app, *path) ? OpenFolder::open(*path) : std::nullopt);
    scheduleTurn();
}

void CallSearch::scheduleTurn() {
    const quint64 token = token_;
    QTimer::singleShot(0, this, [this, token] {
        if (token == token_)
            step();
    });
}

void CallSearch::hold() {
    if (!running_ || held_)
        return;
    held_ = true;
    // The queued turn finds the token changed and does nothing.
    ++token_;
}

void CallSearch::release() {
    if (!held_)
        return;
    held_ = false;
    if (running_)
        scheduleTurn();
}

void CallSearch::stop() {
    // A new token: a turn already queued for the old walk finds it changed.
    ++token_;
    held_ = false;
    const bool wasRunning = running_;
    running_ = false;
    stack_.clear();
    file_.clear();
    fileRecords_ = 0;
    nextRecord_ = 0;
    if (wasRunning)
        grid_.setRedraw(true);
}

void CallSearch::enter(const QString& key, std::optional<OpenFolder> dir) {
    Folder folder;
    folder.key = key;
    fileKey_ = key;
    file_.clear();
    fileRecords_ = 0;
    nextRecord_ = 0;
    reported_ = false;
    if (dir) {
        // Hidden folders and symbolic links are not part of the call store;
        // below the first folder nothing is reached through a link.
        folder.children = dir->subfolders();
        // The records there now: what the service appends later is not searched.
        if (auto bytes = dir->readRecords(QStringLiteral("Data"), CallRecord::kSize)) {
            file_ = std::move(*bytes);
            fileRecords_ = records::recordCount(file_.size(), CallRecord::kSize);
        }
        folder.dir = std::move(dir);
    }
    stack_.push_back(std::move(folder));
}

void CallSearch::step() {
    if (!running_ || held_)
        return;
    // A handler of progress() may stop this walk or start another.
    const quint64 mine = token_;
    int budget = chunk_;
    bool held = false;
    while (budget > 0 && running_ && mine == token_) {
        if (nextRecord_ < fileRecords_) {
            if (!held) {
                grid_.setRedraw(false);
                held = true;
            }
            const int n = ++nextRecord_;
            --budget;
            // Tested where it lies; only a match is taken apart.
            const char* stored = file_.constData() + qsizetype(n - 1) * CallRecord::kSize;
            if (!matcher_.matches(stored))
                continue;
            if (const auto rec = CallRecord::decode(QByteArray::fromRawData(stored, CallRecord::kSize))) {
                ++count_;
                FillSearchRow(grid_, grid_.Rows() + 1, *rec, fileKey_, n);
            }
            continue;
        }
        if (!reported_) {
            // The folder's own calls are done.
            reported_ = true;
            file_.clear();
            fileRecords_ = 0;
            nextRecord_ = 0;
            emit progress(count_);
            continue;
        }
        // The next subfolder of the deepest folder with one left.
        while (!stack_.empty() && stack_.back().next >= stack_.back().children.size())
            stack_.pop_back();
        if (stack_.empty()) {
            if (held)
                grid_.setRedraw(true);
            finish();
            return;
        }
        Folder& top = stack_.back();
        const QString name = top.children[top.next++];
        std::optional<OpenFolder> child = top.dir ? top.dir->child(name) : std::nullopt;
        --budget;
        // A subfolder that went or became a link since the listing is skipped.
        if (child)
            enter(top.key + name + QLatin1Char('\\'), std::move(child));
    }
    if (held)
        grid_.setRedraw(true);
    if (!running_ || mine != token_)
        return;
    scheduleTurn();
}

void CallSearch::finish() {
    running_ = false;
    ++token_;
    grid_.setRedraw(true);
    emit finished(count_);
}

} // namespace zolt::desktop::mdlCallsList
