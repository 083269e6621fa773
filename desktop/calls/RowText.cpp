/*
 * Builds the cell texts of a calls row from fixed-width record fields with as little decoding as
 * possible. FieldText trims a field and keeps a view of its bytes when every byte reads the same
 * in Latin-1 as in the code page; otherwise it decodes them. RepeatedText and CellText apply the
 * same idea to shared and joined texts, and switch to a QString only when a part needs it.
 * messageFileName and sortDateKey combine FieldTexts into cells. sortDateKey reads times with a
 * hand-written fast path and caches the last date's key per thread.
 */
#include "desktop/calls/RowText.h"

#include "common/CallRecord.h"
#include "common/Cp1252.h"
#include "common/DateFormats.h"

#include <QTime>

#include <cstring>
#include <optional>
#include <string>

namespace zolt::desktop::mdlCallsList {

namespace {

// Two digits of a number below 100 into out.
char* twoDigits(char* out, int value) {
    // Only the last two digits are written, and the tens digit is taken modulo 10 so it stays a
    // digit: 2024 gives '2','4'.
    out[0] = char('0' + value / 10 % 10);
    out[1] = char('0' + value % 10);
    return out + 2;
}

// "h:mm:ss AM" and "HH:mm:ss", the forms the service writes, read by hand
// (a folder listing reads one per row); anything else by the shared reader.
struct Hms {
    int hour;
    int minute;
    int second;
};

std::optional<Hms> hmsOf(const std::optional<QTime>& time) {
    if (!time)
        return std::nullopt;
    return Hms{time->hour(), time->minute(), time->second()};
}

template <typename View> std::optional<Hms> quickTime(View text) {
    int part[3] = {0, 0, 0};
    int parts = 0;
    int digits = 0;
    qsizetype i = 0;
    // Reads up to three colon-separated groups of one or two digits. For "9:05:07 PM" the scan
    // stops at the space with part {9,5,7}, parts 2 and i at the space.
    for (; i < text.size() && parts < 3; ++i) {
        const char16_t c = text[i].unicode();
        // A third digit in a group falls to the else branch and ends the scan, so "123:00:00" ends
        // with parts 0 and goes to the shared reader.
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
    // Fewer than three groups, or a trailing colon with no digits after it (digits 0), is left to
    // the shared system-time reader.
    if (digits == 0 || parts != 2)
        return hmsOf(parseSystemTime(text.toString()));
    int hour = part[0];
    const View rest = text.mid(i).trimmed();
    if (!rest.isEmpty()) {
        // Trailing text other than AM or PM, or a 12-hour value outside 1 to 12, is also handed to
        // the shared reader rather than rejected.
        const bool am = rest.compare(QLatin1StringView("AM"), Qt::CaseInsensitive) == 0;
        const bool pm = rest.compare(QLatin1StringView("PM"), Qt::CaseInsensitive) == 0;
        if ((!am && !pm) || hour < 1 || hour > 12)
            return hmsOf(parseSystemTime(text.toString()));
        // 12 AM becomes 0 and 12 PM stays 12 (12 % 12 + 12); 9 PM becomes 21.
        hour = hour % 12 + (pm ? 12 : 0);
    }
    // Without a suffix, the groups are checked as a 24-hour time; out-of-range values give no
    // time, and the shared reader is not tried.
    if (hour > 23 || part[1] > 59 || part[2] > 59)
        return std::nullopt;
    return Hms{hour, part[1], part[2]};
}

// Latin-1 fields are scanned in place; other fields are decoded first, and the local QString keeps
// the viewed text alive for the call.
std::optional<Hms> quickTime(const FieldText& time) {
    if (time.isLatin1())
        return quickTime(time.latin1());
    const QString text = time.toString();
    return quickTime(QStringView(text));
}

// No byte is 0x80 to 0x9F, where the code page and Latin-1 differ: eight
// bytes at a time, a byte of the word matching when its top three bits are 100.
bool agreesWithLatin1(const char* begin, const char* end) {
    constexpr quint64 kOnes = 0x0101010101010101ULL;
    constexpr quint64 kHigh = 0x8080808080808080ULL;
    for (; end - begin >= 8; begin += 8) {
        quint64 word;
        std::memcpy(&word, begin, 8);
        // Masking the top three bits and XOR-ing with 0x80 zeroes exactly the bytes 0x80 to 0x9F:
        // 0x85 gives 0x80 and then 0x00, while 0x41 gives 0x40 and then 0xC0.
        const quint64 zeroWhereC1 = (word & 0xE0E0E0E0E0E0E0E0ULL) ^ kHigh;
        // (x - 0x0101…) & ~x & 0x8080… is non-zero exactly when some byte of x is zero, so one
        // test covers all eight bytes.
        if (((zeroWhereC1 - kOnes) & ~zeroWhereC1 & kHigh) != 0)
            return false;
    }
    // The last fewer-than-eight bytes are checked one at a time.
    return std::none_of(begin, end, [](char c) { return (uchar(c) & 0xE0) == 0x80; });
}

} // namespace

void FieldText::set(const char* begin, const char* end) {
    // Fields are mostly padding: passed over a word at a time.
    constexpr quint64 kBlanks = 0x2020202020202020ULL;
    quint64 word;
    // Trailing blanks are dropped eight bytes at a time from the end, then byte by byte; leading
    // blanks are dropped byte by byte.
    while (end - begin >= 8 && (std::memcpy(&word, end - 8, 8), word == kBlanks))
        end -= 8;
    while (end > begin && end[-1] == ' ')
        --end;
    while (begin < end && *begin == ' ')
        ++begin;
    // In the Latin-1 case bytes_ only views the field's memory, so the FixedText must outlive this
    // FieldText.
    latin1_ = agreesWithLatin1(begin, end);
    if (latin1_)
        bytes_ = QLatin1StringView(begin, end - begin);
    else
        text_ = fromCp1252(QByteArray::fromRawData(begin, end - begin));
}

RepeatedText::RepeatedText(const QString& text)
    : latin1_(std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xFF; })) {
    if (latin1_)
        bytes_ = text.toLatin1();
    else
        text_ = text;
}

// The switch happens once; after it every part appends to text_, and view() no longer reads
// bytes_.
void CellText::widen() {
    if (!wide_) {
        text_ = QString::fromLatin1(bytes_.data(), bytes_.size());
        wide_ = true;
    }
}

CellText& CellText::operator<<(QLatin1StringView part) {
    if (wide_)
        text_ += part;
    else
        bytes_.append(part.data(), part.size());
    return *this;
}

CellText& CellText::operator<<(const FieldText& part) {
    if (part.isLatin1())
        return *this << part.latin1();
    widen();
    text_ += part.toString();
    return *this;
}

// While the cell is narrow, a QString of only Latin-1 characters is narrowed character by
// character into bytes_; any wider character, or an already wide cell, goes through widen().
CellText& CellText::operator<<(const QString& part) {
    const bool latin1 = std::all_of(part.begin(), part.end(), [](QChar c) { return c.unicode() <= 0xFF; });
    if (latin1 && !wide_) {
        const qsizetype at = bytes_.size();
        bytes_.resize(at + part.size());
        std::transform(part.begin(), part.end(), bytes_.begin() + at,
                       [](QChar c) { return char(c.unicode()); });
        return *this;
    }
    widen();
    text_ += part;
    return *this;
}

CellText& CellText::operator<<(const CellText& part) {
    // A narrow part joins as bytes and a wide part as its QString, so joining never decodes twice.
    if (!part.wide_)
        return *this << QLatin1StringView(part.bytes_.data(), part.bytes_.size());
    return *this << part.text_;
}

CellText messageFileName(const FieldText& name, const FieldText& number, const FieldText& date,
                         const FieldText& time) {
    CellText out;
    if (name.isLatin1() && number.isLatin1() && date.isLatin1() && time.isLatin1()) {
        // The buffer is sized from the four field lengths plus 7; only the length that
        // MessageFileNameOfFields returns is appended.
        QVarLengthArray<char, 160> bytes(name.latin1().size() + number.latin1().size() +
                                         date.latin1().size() + time.latin1().size() + 7);
        const qsizetype length = MessageFileNameOfFields(name.latin1(), number.latin1(), date.latin1(),
                                                         time.latin1(), bytes.data());
        out << QLatin1StringView(bytes.data(), length);
    } else {
        // If any field needed decoding, the QString overload is used, and the append narrows the
        // result again when it is all Latin-1.
        out << MessageFileNameOfFields(name.toString(), number.toString(), date.toString(), time.toString());
    }
    return out;
}

CellText sortDateKey(const FieldText& date, const FieldText& time) {
    // A listing holds few distinct dates: the last one's key is kept, and
    // found again by its bytes.
    struct LastDate {
        bool known = false;
        bool latin1 = false;
        std::string bytes;
        QString text;
        CellText key;
    };
    // thread_local gives each thread its own last date, so callers on different threads never
    // share the cache.
    static thread_local LastDate last;
    // A hit needs the same form and the same text; a Latin-1 field never matches a decoded one,
    // even with equal text.
    const bool same =
        last.known && last.latin1 == date.isLatin1() &&
        (date.isLatin1() ? QLatin1StringView(last.bytes.data(), qsizetype(last.bytes.size())) == date.latin1()
                         : last.text == date.toString());
    if (!same) {
        const QString text = date.toString();
        const std::optional<QDate> day = parseShortDate(text);
        last.known = true;
        last.latin1 = date.isLatin1();
        // bytes is filled from latin1() even for a decoded field, but it is compared only when the
        // field is Latin-1.
        last.bytes.assign(date.latin1().data(), size_t(date.latin1().size()));
        last.text = text;
        last.key = CellText();
        // A date read as 3 July 2024 becomes "07/03/2024". Dates that do not read, or whose year
        // needs more than four digits, stay as their stored text.
        if (day && day->year() <= 9999) {
            char buffer[10];
            char* at = twoDigits(buffer, day->month());
            *at++ = '/';
            at = twoDigits(at, day->day());
            *at++ = '/';
            at = twoDigits(at, day->year() / 100);
            twoDigits(at, day->year() % 100);
            last.key << QLatin1StringView(buffer, 10);
        } else {
            last.key << date;
        }
    }
    CellText key;
    // A single blank separates the date key from the time, whatever form each takes.
    key << last.key << QLatin1StringView(" ");
    const std::optional<Hms> at = quickTime(time);
    if (!at)
        return key << time;
    // 9:05:07 PM becomes "21:05:07"; a time that does not read is appended as stored.
    char buffer[8];
    char* out = twoDigits(buffer, at->hour);
    *out++ = ':';
    out = twoDigits(out, at->minute);
    *out++ = ':';
    twoDigits(out, at->second);
    return key << QLatin1StringView(buffer, 8);
}

} // namespace zolt::desktop::mdlCallsList
