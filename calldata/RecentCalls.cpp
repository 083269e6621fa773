#include "calldata/RecentCalls.h"

#include "common/AppFolder.h"
#include "common/Cp1252.h"
#include "common/RecordFile.h"
#include "common/SettingNames.h"
#include "platform/settings/RegistryRoutines.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace zolt::mdlCalls {

namespace {

using records::LockedFile;

// Records this close together are read in one go with what lies between.
constexpr int kRunGap = 8;
constexpr int kBlockRecords = 2048;

constexpr std::array<int, 12> kFieldWidths = {
    decltype(CallRecord::Emergency)::kWidth,    decltype(CallRecord::Flag)::kWidth,
    decltype(CallRecord::CallType)::kWidth,     decltype(CallRecord::CallerName)::kWidth,
    decltype(CallRecord::CallerNumber)::kWidth, decltype(CallRecord::CallDate)::kWidth,
    decltype(CallRecord::CallTime)::kWidth,     decltype(CallRecord::MsgLength)::kWidth,
    decltype(CallRecord::LineIndex)::kWidth,    decltype(CallRecord::ReadMark)::kWidth,
    decltype(CallRecord::Response)::kWidth,     decltype(CallRecord::Notes)::kWidth};
static_assert(kFieldWidths[0] + kFieldWidths[1] + kFieldWidths[2] + kFieldWidths[3] + kFieldWidths[4] +
                  kFieldWidths[5] + kFieldWidths[6] + kFieldWidths[7] + kFieldWidths[8] + kFieldWidths[9] +
                  kFieldWidths[10] + kFieldWidths[11] ==
              CallRecord::kSize);

thread_local SharedRecentCalls* tInnermost = nullptr;

// Whether a record reads as a call: its date field is a date. A list names
// the calls of a few days, so the answer for the last field is kept.
class DateCheck {
public:
    bool valid(const char* record) {
        const char* field = record + CallRecord::kCallDateOffset;
        if (!known_ || std::memcmp(field, last_.data(), last_.size()) != 0) {
            std::memcpy(last_.data(), field, last_.size());
            CallRecord probe;
            probe.CallDate.setBytes(field);
            valid_ = probe.isValid();
            known_ = true;
        }
        return valid_;
    }

private:
    std::array<char, decltype(CallRecord::CallDate)::kWidth> last_{};
    bool known_ = false;
    bool valid_ = false;
};

// The record number before a line's ":" when it is plain digits; nullopt
// for anything else, which the shared line parser then reads.
std::optional<int> plainNumber(const char* begin, const char* end) {
    if (begin == end || end - begin > 9)
        return std::nullopt;
    int n = 0;
    for (const char* at = begin; at != end; ++at) {
        if (*at < '0' || *at > '9')
            return std::nullopt;
        n = n * 10 + (*at - '0');
    }
    return n;
}

// A field's bytes before the run of its last byte that pads it to its
// width; the notes' 256 zero bytes are passed over eight at a time.
int keptLength(const char* field, int width) {
    const char pad = field[width - 1];
    const quint64 padded = 0x0101010101010101ULL * uchar(pad);
    int length = width;
    while (length >= 8) {
        quint64 word;
        std::memcpy(&word, field + length - 8, sizeof word);
        if (word != padded)
            break;
        length -= 8;
    }
    while (length > 0 && field[length - 1] == pad)
        --length;
    return length;
}

template <int Width> char* keepField(char* to, const char* field) {
    const int length = keptLength(field, Width);
    to[0] = char(length & 0xFF);
    to[1] = char(length >> 8);
    to[2] = field[Width - 1];
    std::memcpy(to + 3, field, Width);
    return to + 3 + length;
}

template <int... Widths> char* keepFields(char* to, const char* field) {
    ((to = keepField<Widths>(to, field), field += Widths), ...);
    return to;
}

} // namespace

QByteArray ReadLastListBytes(long limit) {
    // The longest line a list names a call with: a number, ":" and a path.
    constexpr qint64 kLongestLine = 8192;
    const auto path = lastListPath(appFolder());
    if (!path || limit == 0)
        return {};
    if (limit < 0)
        return records::readTextFile(*path).value_or(QByteArray());
    return records::readLeadingLines(*path, limit, qint64(limit) * kLongestLine).value_or(QByteArray());
}

std::shared_ptr<const RecentCalls> RecentCalls::read(long limit) {
    limit = std::max(limit, -1L);
    SharedRecentCalls* scope = tInnermost;
    if (!scope)
        return readNow(limit);
    if (scope->ahead_.valid() && scope->aheadLimit_ == limit) {
        // Stamped with when it began: a write of this process since then
        // makes it stale below.
        scope->kept_ = scope->ahead_.get();
        scope->generation_ = scope->aheadGeneration_;
    }
    const quint64 generation = records::writeGeneration();
    if (scope->kept_ && scope->generation_ == generation && scope->kept_->limit_ == limit)
        return scope->kept_;
    scope->kept_ = readNow(limit);
    scope->generation_ = generation;
    return scope->kept_;
}

std::shared_ptr<const RecentCalls> RecentCalls::readNow(long limit, const BeforeReading& beforeReading) {
    limit = std::max(limit, -1L);
    std::shared_ptr<RecentCalls> calls(new RecentCalls);
    calls->limit_ = limit;
    calls->list_ = ReadLastListBytes(limit);
    calls->parse();
    std::vector<std::vector<qsizetype>> byFolder(size_t(calls->folderKeys_.size()));
    for (qsizetype i = 0; i < calls->size(); ++i) {
        const Entry& e = calls->entries_[size_t(i)];
        if (e.recordNumber >= 1)
            byFolder[size_t(e.folder)].push_back(i);
    }
    for (size_t f = 0; f < byFolder.size(); ++f) {
        if (!byFolder[f].empty())
            calls->readFolder(int(f), byFolder[f], beforeReading);
    }
    return calls;
}

// The lines as splitLastLines makes them: split at LF, a CR before it
// dropped, the text after the last LF a line only when it holds something.
void RecentCalls::parse() {
    const char* data = list_.constData();
    const qsizetype size = list_.size();
    qsizetype start = 0;
    while (start < size) {
        const char* lf = static_cast<const char*>(std::memchr(data + start, '\n', size_t(size - start)));
        const qsizetype end = lf ? lf - data : size;
        qsizetype length = end - start;
        if (length > 0 && data[start + length - 1] == '\r')
            --length;
        lines_.push_back({start, length});
        start = end + 1;
        if (limit_ >= 0 && qsizetype(lines_.size()) >= limit_)
            break;
    }
    entries_.resize(lines_.size());
    for (size_t i = 0; i < lines_.size(); ++i) {
        const char* begin = data + lines_[i].start;
        const char* end = begin + lines_[i].length;
        const char* colon = static_cast<const char*>(std::memchr(begin, ':', size_t(end - begin)));
        if (!colon)
            continue;
        Entry& e = entries_[i];
        if (const auto n = plainNumber(begin, colon)) {
            e.recordNumber = *n;
        } else {
            e.recordNumber = parseLastLine(line(qsizetype(i))).recordNumber;
        }
        if (e.recordNumber != 0)
            e.folder = folderIndex(colon + 1, end - colon - 1);
    }
}

int RecentCalls::folderIndex(const char* key, qsizetype length) {
    // The lines of one folder mostly come one after another.
    if (lastIndex_ >= 0 && lastKey_.size() == length &&
        std::memcmp(lastKey_.constData(), key, size_t(length)) == 0)
        return lastIndex_;
    const QByteArray bytes(key, length);
    auto found = folderOf_.constFind(bytes);
    if (found == folderOf_.constEnd()) {
        found = folderOf_.insert(bytes, int(folderKeys_.size()));
        folderKeys_.append(fromCp1252(bytes));
    }
    lastKey_ = bytes;
    lastIndex_ = found.value();
    return lastIndex_;
}

void RecentCalls::readFolder(int folder, const std::vector<qsizetype>& entries,
                             const BeforeReading& beforeReading) {
    const auto path = recordFilePath(appFolder(), folderKeys_[folder]);
    if (!path)
        return;
    if (beforeReading)
        beforeReading(*path);
    auto file = LockedFile::open(*path, LockedFile::Open::Existing, LockedFile::Lock::Shared);
    if (!file)
        return;
    records::RecordBlocks blocks(std::move(*file), CallRecord::kSize, kBlockRecords);
    const int count = blocks.count();
    std::vector<int> numbers;
    numbers.reserve(entries.size());
    for (const qsizetype i : entries) {
        const int n = entries_[size_t(i)].recordNumber;
        if (n >= 1 && n <= count)
            numbers.push_back(n);
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());

    // Runs of records close together, each read as one block; every call
    // found is kept in its short form.
    const int blockRecords = blocks.blockRecords();
    std::vector<Entry> found(numbers.size());
    DateCheck dates;
    // A list naming every record of the folder (the day's calls) gives its
    // unread count too.
    const bool whole = count > 0 && int(numbers.size()) == count;
    int unread = 0;
    bool allRead = true;
    for (size_t at = 0; at < numbers.size();) {
        size_t end = at + 1;
        while (end < numbers.size() && numbers[end] - numbers[end - 1] <= kRunGap &&
               numbers[end] - numbers[at] < blockRecords)
            ++end;
        const int first = numbers[at];
        const int n = numbers[end - 1] - first + 1;
        if (const char* block = blocks.read(first, n)) {
            for (size_t k = at; k < end; ++k) {
                const char* record = block + qsizetype(numbers[k] - first) * CallRecord::kSize;
                unread += record[CallRecord::kReadMarkOffset] == '0' ? 1 : 0;
                if (dates.valid(record))
                    found[k] = keep(record);
            }
        } else {
            allRead = false;
        }
        at = end;
    }
    if (whole && allRead)
        wholeFolderUnread_.insert(folderKeys_[folder], unread);
    // Each line takes the call of its record number, looked up directly
    // when the numbers read lie close together (a list naming a folder's
    // calls), else by halves.
    if (numbers.empty())
        return;
    const int lowest = numbers.front();
    const size_t span = size_t(numbers.back() - lowest) + 1;
    std::vector<int> foundAt;
    if (span <= 4 * numbers.size() + 1024) {
        foundAt.assign(span, -1);
        for (size_t k = 0; k < numbers.size(); ++k)
            foundAt[size_t(numbers[k] - lowest)] = int(k);
    }
    const auto indexOf = [&](int n) -> int {
        if (n < lowest || n > numbers.back())
            return -1;
        if (!foundAt.empty())
            return foundAt[size_t(n - lowest)];
        const auto k = std::lower_bound(numbers.cbegin(), numbers.cend(), n);
        return k != numbers.cend() && *k == n ? int(k - numbers.cbegin()) : -1;
    };
    for (const qsizetype i : entries) {
        Entry& e = entries_[size_t(i)];
        if (const int k = indexOf(e.recordNumber); k >= 0) {
            const Entry& call = found[size_t(k)];
            e.kept = call.kept;
            e.message = call.message;
            e.unread = call.unread;
        }
    }
}

// A record in short form: each field as its bytes up to the run of one
// byte that pads it to its width (blanks, or the zero bytes of a field
// never set), that byte, and how many bytes came before it.
RecentCalls::Entry RecentCalls::keep(const char* record) {
    Entry call;
    decltype(CallRecord::CallType) type;
    type.setBytes(record + CallRecord::kCallTypeOffset);
    decltype(CallRecord::ReadMark) mark;
    mark.setBytes(record + CallRecord::kReadMarkOffset);
    call.message = type.holds('2') || type.holds('3') || type.holds('4');
    call.unread = mark.holds('0');
    // Room for the longest short form; each field is copied whole (a copy
    // of known size is quick) and what lies past its kept bytes is
    // overwritten by the next.
    char* const begin = kept_.reserve(kFieldWidths.size() * 3 + CallRecord::kSize);
    char* const end =
        keepFields<kFieldWidths[0], kFieldWidths[1], kFieldWidths[2], kFieldWidths[3], kFieldWidths[4],
                   kFieldWidths[5], kFieldWidths[6], kFieldWidths[7], kFieldWidths[8], kFieldWidths[9],
                   kFieldWidths[10], kFieldWidths[11]>(begin, record);
    kept_.commit(size_t(end - begin));
    call.kept = begin;
    return call;
}

QString RecentCalls::line(qsizetype i) const {
    const Line& l = lines_[size_t(i)];
    return fromCp1252(QByteArray::fromRawData(list_.constData() + l.start, l.length));
}

CallRecord RecentCalls::record(qsizetype i) const {
    CallRecord call;
    const Entry& e = entry(i);
    if (!e.isCall())
        return call;
    const char* from = e.kept;
    const auto field = [&from](auto& text) {
        const int length = int(uchar(from[0])) | int(uchar(from[1])) << 8;
        text.setBytes(from + 3, length, from[2]);
        from += 3 + length;
    };
    field(call.Emergency);
    field(call.Flag);
    field(call.CallType);
    field(call.CallerName);
    field(call.CallerNumber);
    field(call.CallDate);
    field(call.CallTime);
    field(call.MsgLength);
    field(call.LineIndex);
    field(call.ReadMark);
    field(call.Response);
    field(call.Notes);
    return call;
}

calldata::MailboxCounts RecentCalls::counts() const {
    calldata::MailboxCounts counts;
    counts.NumOfCalls = long(entries_.size());
    for (const Entry& e : entries_) {
        if (!e.isCall())
            continue;
        counts.NumOfMessages += e.message ? 1 : 0;
        counts.NumOfNewCalls += e.unread ? 1 : 0;
        counts.NumOfNewMessages += e.message && e.unread ? 1 : 0;
    }
    return counts;
}

std::optional<int> RecentCalls::unreadInFolder(const QString& folderKey) const {
    const auto found = wholeFolderUnread_.constFind(folderKey);
    return found == wholeFolderUnread_.constEnd() ? std::nullopt : std::optional<int>(*found);
}

std::optional<int> RecentCalls::sharedUnreadInFolder(const QString& folderKey) {
    const SharedRecentCalls* scope = tInnermost;
    if (!scope || !scope->kept_ || scope->generation_ != records::writeGeneration())
        return std::nullopt;
    return scope->kept_->unreadInFolder(folderKey);
}

SharedRecentCalls::SharedRecentCalls() : outer_(tInnermost) {
    tInnermost = this;
}

SharedRecentCalls::~SharedRecentCalls() {
    tInnermost = outer_;
    if (ahead_.valid())
        ahead_.wait();
}

void SharedRecentCalls::waitForReadAhead() const {
    if (ahead_.valid())
        ahead_.wait();
}

void SharedRecentCalls::readAhead(long limit) {
    if (ahead_.valid())
        ahead_.wait();
    aheadLimit_ = std::max(limit, -1L);
    aheadGeneration_ = records::writeGeneration();
    ahead_ = std::async(std::launch::async, [limit = aheadLimit_] { return RecentCalls::readNow(limit); });
}

long LastListLimit() {
    return appSettings(settings::TabGeneral::key).number(settings::TabGeneral::txtlNumOfItemsInLast);
}

} // namespace zolt::mdlCalls
