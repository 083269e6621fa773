#include "common/CallRecord.h"

#include "common/Cp1252.h"
#include "common/DateFormats.h"
#include "common/FolderKeys.h"

namespace zolt {

namespace {

// Every field in record order, for encoding and decoding in one place.
template <typename Record, typename Visit> void forEachField(Record& r, Visit&& visit) {
    visit(r.Emergency);
    visit(r.Flag);
    visit(r.CallType);
    visit(r.CallerName);
    visit(r.CallerNumber);
    visit(r.CallDate);
    visit(r.CallTime);
    visit(r.MsgLength);
    visit(r.LineIndex);
    visit(r.ReadMark);
    visit(r.Response);
    visit(r.Notes);
}

// Characters a message file name cannot hold on any of the systems the call
// store has lived on.
bool unfitForFileName(QChar c) {
    switch (c.unicode()) {
    case u'\\':
    case u'/':
    case u':':
    case u'*':
    case u'?':
    case u'"':
    case u'<':
    case u'>':
    case u'|':
        return true;
    default:
        return c.unicode() < 0x20;
    }
}

QString checkedPath(const QString& appFolder, const QString& key) {
    const auto path = nativePath(appFolder, key);
    return path && staysInside(appFolder, *path) ? *path : QString();
}

} // namespace

static_assert(CallRecord::kCallTypeOffset ==
              decltype(CallRecord::Emergency)::kWidth + decltype(CallRecord::Flag)::kWidth);
static_assert(CallRecord::kCallDateOffset ==
              CallRecord::kCallTypeOffset + decltype(CallRecord::CallType)::kWidth +
                  decltype(CallRecord::CallerName)::kWidth + decltype(CallRecord::CallerNumber)::kWidth);
static_assert(CallRecord::kReadMarkOffset ==
              decltype(CallRecord::Emergency)::kWidth + decltype(CallRecord::Flag)::kWidth +
                  decltype(CallRecord::CallType)::kWidth + decltype(CallRecord::CallerName)::kWidth +
                  decltype(CallRecord::CallerNumber)::kWidth + decltype(CallRecord::CallDate)::kWidth +
                  decltype(CallRecord::CallTime)::kWidth + decltype(CallRecord::MsgLength)::kWidth +
                  decltype(CallRecord::LineIndex)::kWidth);

QByteArray CallRecord::encode() const {
    QByteArray bytes;
    bytes.reserve(kSize);
    forEachField(*this, [&](const auto& field) { bytes.append(field.bytes()); });
    return bytes;
}

std::optional<CallRecord> CallRecord::decode(const QByteArray& bytes) {
    if (bytes.size() != kSize)
        return std::nullopt;
    CallRecord record;
    const char* at = bytes.constData();
    forEachField(record, [&](auto& field) {
        field.setBytes(at);
        at += field.kWidth;
    });
    return record;
}

bool CallRecord::isValid() const {
    return parseShortDate(CallDate.text()).has_value();
}

bool isSameCall(const CallRecord& a, const CallRecord& b) {
    return a.CallType == b.CallType && a.CallerName == b.CallerName && a.CallerNumber == b.CallerNumber &&
           a.CallDate == b.CallDate && a.CallTime == b.CallTime;
}

bool hasMessageFile(const QString& callType) {
    return callType == QStringLiteral("2") || callType == QStringLiteral("3") ||
           callType == QStringLiteral("4");
}

QString MessageFileName(const CallRecord& record) {
    return MessageFileNameOfFields(record.CallerName.text(), record.CallerNumber.text(),
                                   record.CallDate.text(), record.CallTime.text());
}

namespace {

// The name, the number, the date and the time joined by "_" (the time only
// when there is one), in one pass: characters no file name holds become "-"
// (the date's "/" and the time's ":" among them); what is left that the
// shared sanitiser refuses (DEL and C1 controls, characters outside the
// code page, leading dots) becomes "_", as sanitizeFileNamePart would make
// it. A listing names one file per row, hence the care. View is QStringView
// (Out QChar) or QLatin1StringView (Out char or QChar).
template <typename View, typename Out>
Out* putMessageFileName(View name, View number, View date, View time, Out* to) {
    bool leading = true;
    const auto put = [&](View part) {
        for (qsizetype i = 0; i < part.size(); ++i) {
            const QChar c(part[i]);
            const char16_t u = c.unicode();
            if (c.isHighSurrogate() && i + 1 < part.size() && QChar(part[i + 1]).isLowSurrogate()) {
                ++i;
                *to++ = Out(kFileNameReplacement);
                leading = false;
            } else if (unfitForFileName(c)) {
                *to++ = Out('-');
                leading = false;
            } else {
                const bool dot = u == u'.';
                // Below DEL and from U+00A0 to U+00FF the code page holds
                // every character; DEL and the C1 controls are refused.
                const bool bad = (u >= 0x7F && u <= 0x9F) ||
                                 (u > 0xFF && (c.isSurrogate() || !cp1252Byte(u))) || (leading && dot);
                leading = leading && dot;
                *to++ = bad ? Out(kFileNameReplacement) : Out(u);
            }
        }
    };
    const auto separator = [&] {
        *to++ = Out('_');
        leading = false;
    };
    put(name);
    separator();
    put(number);
    separator();
    put(date);
    if (!time.isEmpty()) {
        separator();
        put(time);
    }
    for (const char c : {'.', 'w', 'a', 'v'})
        *to++ = Out(c);
    return to;
}

} // namespace

QString MessageFileNameOfFields(const QString& name, const QString& number, const QString& date,
                                const QString& time) {
    QString out(name.size() + number.size() + date.size() + time.size() + 7, Qt::Uninitialized);
    QChar* end = putMessageFileName(QStringView(name), QStringView(number), QStringView(date),
                                    QStringView(time), out.data());
    out.truncate(end - out.constData());
    return out;
}

qsizetype MessageFileNameOfFields(QLatin1StringView name, QLatin1StringView number, QLatin1StringView date,
                                  QLatin1StringView time, char* out) {
    return putMessageFileName(name, number, date, time, out) - out;
}

QString MessageFileName(const QString& callerName, const QString& callerNumber, const QString& callDate,
                        const QString& callTime) {
    CallRecord record;
    record.CallerName = callerName;
    record.CallerNumber = callerNumber;
    record.CallDate = callDate;
    record.CallTime = callTime;
    return MessageFileName(record);
}

LastEntry parseLastLine(const QString& line) {
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return {};
    bool ok = false;
    const int number = line.left(colon).toInt(&ok);
    return {ok ? number : 0, line.mid(colon + 1)};
}

QString lastLine(int recordNumber, const QString& folderKey) {
    return QString::number(recordNumber) + QLatin1Char(':') + folderKey;
}

QStringList splitLastLines(const QByteArray& content) {
    QStringList lines;
    if (content.isEmpty())
        return lines;
    const QList<QByteArray> parts = content.split('\n');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QByteArray part = parts[i];
        // The text after the last line end is a line only when it holds something.
        if (i == parts.size() - 1 && part.isEmpty())
            break;
        if (part.endsWith('\r'))
            part.chop(1);
        lines.append(fromCp1252(part));
    }
    return lines;
}

QByteArray joinLastLines(const QStringList& lines) {
    QByteArray content;
    for (const QString& line : lines)
        content.append(toCp1252(line)).append("\r\n");
    return content;
}

QByteArray prependLastLine(const QByteArray& content, const QString& line, long limit) {
    if (limit <= 0)
        return {};
    QByteArray out = toCp1252(line);
    out.reserve(out.size() + 2 + content.size() + 2);
    out.append("\r\n");
    // Lines end at "\n", a "\r" before it dropped; what follows the last one
    // is a line when it holds something. Each kept line ends in CR LF.
    qsizetype at = 0;
    for (long kept = 1; kept < limit && at < content.size(); ++kept) {
        qsizetype end = content.indexOf('\n', at);
        const qsizetype next = end < 0 ? content.size() : end + 1;
        if (end < 0)
            end = content.size();
        const qsizetype stop = end > at && content[end - 1] == '\r' ? end - 1 : end;
        out.append(content.constData() + at, stop - at).append("\r\n");
        at = next;
    }
    return out;
}

std::optional<QString> recordFilePath(const QString& appFolder, const QString& folderKey) {
    const QString path = checkedPath(appFolder, folderKey + QStringLiteral("\\Data"));
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

std::optional<QString> lastListPath(const QString& appFolder) {
    // A fixed key below a fixed installation: checked once for each folder.
    thread_local QString lastFolder;
    thread_local QString lastPath;
    if (!lastPath.isEmpty() && appFolder == lastFolder)
        return lastPath;
    const QString path = checkedPath(appFolder, kLastListKey);
    if (path.isEmpty())
        return std::nullopt;
    lastFolder = appFolder;
    lastPath = path;
    return path;
}

} // namespace zolt
