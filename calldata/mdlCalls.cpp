#include "calldata/mdlCalls.h"

#include "calldata/mdlContacts.h"
#include "common/AppFolder.h"
#include "common/DateFormats.h"
#include "common/FolderKeys.h"
#include "common/RecordFile.h"

namespace zolt::mdlCalls {

using records::LockedFile;

namespace {

QStringList readLastLines() {
    const auto path = lastListPath(appFolder());
    if (!path)
        return {};
    return splitLastLines(records::readTextFile(*path).value_or(QByteArray()));
}

void changeLastLines(const std::function<QStringList(QStringList)>& change) {
    const auto path = lastListPath(appFolder());
    if (!path)
        return;
    records::updateTextFile(
        *path, [&](const QByteArray& current) { return joinLastLines(change(splitLastLines(current))); });
}

} // namespace

int AddCallRecord(const CallRecord& rec, const QString& folderKey, bool noRecent, long txtlNumOfItemsInLast) {
    const auto path = recordFilePath(appFolder(), folderKey);
    if (!path)
        return 0;
    int number = 0;
    {
        const auto file = LockedFile::open(*path, LockedFile::Open::Create, LockedFile::Lock::Exclusive);
        if (!file)
            return 0;
        number = records::appendRecord(*file, CallRecord::kSize, rec.encode());
    }
    // The list is updated after the record file is released, so the two
    // locks are never held together.
    if (number > 0 && !noRecent)
        AddToLastList(number, folderKey, txtlNumOfItemsInLast);
    return number;
}

void AddToLastList(int recordNumber, const QString& folderKey, long txtlNumOfItemsInLast) {
    changeLastLines([&](const QStringList& lines) {
        if (txtlNumOfItemsInLast <= 0)
            return QStringList();
        QStringList kept{lastLine(recordNumber, folderKey)};
        kept += lines.mid(0, qsizetype(std::min<long>(txtlNumOfItemsInLast - 1, lines.size())));
        return kept;
    });
}

void SetCallReadFlag(int recordNumber, const QString& folderKey, const QString& value) {
    const auto path = recordFilePath(appFolder(), folderKey);
    if (!path)
        return;
    const auto file = LockedFile::open(*path, LockedFile::Open::Existing, LockedFile::Lock::Exclusive);
    if (!file)
        return;
    const auto bytes = records::readRecord(*file, CallRecord::kSize, recordNumber);
    if (!bytes)
        return;
    auto record = CallRecord::decode(*bytes);
    if (!record)
        return;
    record->ReadMark = value;
    records::writeRecord(*file, CallRecord::kSize, recordNumber, record->encode());
}

calldata::MailboxCounts CountLastCalls() {
    calldata::MailboxCounts counts;
    CallRecordReader reader;
    for (const QString& line : readLastLines()) {
        ++counts.NumOfCalls;
        const LastEntry entry = parseLastLine(line);
        CallRecord record;
        if (!reader.read(record, entry.folderKey, entry.recordNumber))
            continue;
        const bool message = hasMessageFile(record.CallType.text());
        const bool unread = record.ReadMark.text() == QStringLiteral("0");
        counts.NumOfMessages += message ? 1 : 0;
        counts.NumOfNewCalls += unread ? 1 : 0;
        counts.NumOfNewMessages += message && unread ? 1 : 0;
    }
    return counts;
}

void DeleteFromLastList(int lineNumber) {
    changeLastLines([&](QStringList lines) {
        if (lineNumber >= 1 && lineNumber <= lines.size())
            lines.removeAt(lineNumber - 1);
        return lines;
    });
}

bool DeleteLastEntry(int lineNumber, const QString& entry) {
    if (entry.isEmpty())
        return false;
    bool removed = false;
    changeLastLines([&](QStringList lines) {
        if (lineNumber >= 1 && lineNumber <= lines.size() && lines[lineNumber - 1] == entry) {
            lines.removeAt(lineNumber - 1);
            removed = true;
        } else {
            removed = lines.removeOne(entry);
        }
        return lines;
    });
    return removed;
}

void DropLastLines(const QStringList& dropped) {
    if (dropped.isEmpty())
        return;
    changeLastLines([&](QStringList lines) {
        for (const QString& line : dropped)
            lines.removeOne(line);
        return lines;
    });
}

bool GetLastCallDetails(int lineNumber, calldata::CallInfo& info, bool markRead) {
    const QStringList lines = readLastLines();
    if (lines.isEmpty())
        return true;
    if (lineNumber < 1 || lineNumber > lines.size()) {
        info = calldata::CallInfo();
        return false;
    }
    const LastEntry entry = parseLastLine(lines[lineNumber - 1]);
    // Whether it reads or not, the fields of a cleared record describe the call.
    CallRecord record;
    ReadCallRecord(record, entry.folderKey, entry.recordNumber);

    info.CallerName = record.CallerName.text();
    info.CallerNumber = record.CallerNumber.text();
    info.CallDate = record.CallDate.text();
    info.CallTime = record.CallTime.text();
    info.Length = record.MsgLength.text();
    info.CallType = record.CallType.text();

    info.MessagePath.clear();
    const auto date = parseShortDate(info.CallDate);
    if (hasMessageFile(info.CallType) && date) {
        const QString dayKey = QStringLiteral("\\Data\\Log\\%1\\%2\\%3\\")
                                   .arg(date->year(), 4, 10, QLatin1Char('0'))
                                   .arg(date->month(), 2, 10, QLatin1Char('0'))
                                   .arg(date->day(), 2, 10, QLatin1Char('0'));
        if (const auto folder = nativePath(appFolder(), dayKey))
            info.MessagePath = *folder + QLatin1Char('/') + MessageFileName(record);
    }

    bool ok = false;
    const short flag = record.ReadMark.text().toShort(&ok);
    info.ReadFlag = ok ? flag : 0;
    info.Contact = mdlContacts::GetContactName(info.CallerName, info.CallerNumber);

    if (markRead)
        SetCallReadFlag(entry.recordNumber, entry.folderKey, QStringLiteral("1"));
    return false;
}

bool ReadCallRecord(CallRecord& rec, const QString& folderKey, int recordNumber) {
    return CallRecordReader().read(rec, folderKey, recordNumber);
}

bool CallRecordReader::read(CallRecord& rec, const QString& folderKey, int recordNumber) {
    if (!opened_ || folderKey != folderKey_) {
        file_.reset(); // one lock at a time
        if (const auto path = recordFilePath(appFolder(), folderKey))
            file_ = LockedFile::open(*path, LockedFile::Open::Existing, LockedFile::Lock::Shared);
        folderKey_ = folderKey;
        opened_ = true;
    }
    if (!file_)
        return false;
    const auto bytes = records::readRecord(*file_, CallRecord::kSize, recordNumber);
    if (!bytes)
        return false;
    const auto record = CallRecord::decode(*bytes);
    if (!record)
        return false;
    rec = *record;
    return rec.isValid();
}

} // namespace zolt::mdlCalls
