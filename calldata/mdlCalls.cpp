#include "calldata/mdlCalls.h"

#include "calldata/CallChange.h"
#include "calldata/RecentCalls.h"
#include "calldata/RecordWriter.h"
#include "calldata/mdlContacts.h"
#include "common/AppFolder.h"
#include "common/DateFormats.h"
#include "common/Durable.h"
#include "common/FolderKeys.h"
#include "common/JournalAppender.h"
#include "common/RecordFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <cstring>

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

// The entries of the folders between a call folder and the call store's
// "Data" folder, which the installation brings: a day folder made today
// reaches the disk with its month and year.
void syncFoldersAbove(const QString& app, const QString& folder) {
    const auto store = nativePath(app, QStringLiteral("\\Data"));
    if (!store)
        return;
    for (QString above = QFileInfo(folder).path(); above.startsWith(*store + QLatin1Char('/'));
         above = QFileInfo(above).path())
        durable::syncPath(above, durable::Sync::Folder);
}

bool addToLastList(const QString& app, int recordNumber, const QString& folderKey, long txtlNumOfItemsInLast,
                   QString* error) {
    const auto path = lastListPath(app);
    if (!path) {
        if (error)
            *error = QStringLiteral("no recent-calls list");
        return false;
    }
    // The lines kept stay bytes: this runs at the end of every call.
    return records::updateTextFile(
        *path,
        [&](const QByteArray& current) {
            return prependLastLine(current, lastLine(recordNumber, folderKey), txtlNumOfItemsInLast);
        },
        error);
}

// The records of a folder took their new numbers but the list could not
// follow them (its new file was written, its rename refused).
void lostRenumbering(const QString& folderKey, const QString& error) {
    journal::Appender(appFolder())
        .writeSys(QStringLiteral("The recent-calls list cannot follow the calls that left ") + folderKey +
                      QStringLiteral(" (") + error +
                      QStringLiteral("); its lines naming that folder may name other calls"),
                  0, QStringLiteral("RemoveCallRecords"));
}

} // namespace

std::optional<RecordWriter> RecordWriter::open(const QString& path, LockedFile::Open how, QString* error) {
    // Only a writer that may create the file leaves a lock file behind
    // in a folder that has no record file.
    if (how == LockedFile::Open::Existing && !QFileInfo(path).isFile())
        return std::nullopt;
    auto queue = LockedFile::open(records::rewriteLockPath(path), LockedFile::Open::Create,
                                  LockedFile::Lock::Exclusive, error);
    if (!queue)
        return std::nullopt;
    auto file = LockedFile::open(path, how, LockedFile::Lock::Exclusive, error);
    if (!file)
        return std::nullopt;
    return RecordWriter{std::move(*queue), std::move(*file)};
}

CallEntry EnterCallRecord(const CallRecord& rec, const QString& folderKey, bool noRecent,
                          long txtlNumOfItemsInLast) {
    CallEntry entry;
    const QString app = appFolder();
    const auto path = recordFilePath(app, folderKey);
    if (!path) {
        entry.error = QStringLiteral("no call folder ") + folderKey;
        return entry;
    }
    // The record file's folder is the call folder.
    const QString folder = QFileInfo(*path).path();
    // What the list names reaches the disk before the list does, whatever
    // order the file system keeps: the message, then the record, then the
    // folder entries that lead to them. A power cut can then take the end
    // of a call away, never leave the list naming a call that is not there.
    const bool message = hasMessageFile(rec.CallType.text());
    if (message)
        durable::syncPath(folder + QLatin1Char('/') + MessageFileName(rec), durable::Sync::Data);
    const auto writer = RecordWriter::open(*path, LockedFile::Open::Create, &entry.error);
    if (!writer)
        return entry;
    const int number = records::appendRecord(writer->file, CallRecord::kSize, rec.encode());
    if (number == 0) {
        entry.error = QStringLiteral("Cannot write ") + *path + QStringLiteral(": ") +
                      QString::fromLocal8Bit(std::strerror(errno));
        return entry;
    }
    entry.number = number;
    // A record that may not be on disk is not listed.
    if (durable::sync(writer->file.fd(), durable::Sync::Data) != 0) {
        entry.error = QStringLiteral("Cannot sync ") + *path + QStringLiteral(": ") +
                      QString::fromLocal8Bit(std::strerror(errno));
        return entry;
    }
    // The message's name in its folder; a new record file's, and the day
    // folder's own in the folders above it, made today.
    if (message || number == 1)
        durable::syncPath(folder, durable::Sync::Folder);
    if (number == 1)
        syncFoldersAbove(app, folder);
    // The record file stays locked until the list names the new record: a
    // delete in this folder, which renumbers the list under the same lock,
    // then finds the line and never lowers a number it did not count.
    // Locks are always taken record file first, then the list.
    entry.listed = noRecent || addToLastList(app, number, folderKey, txtlNumOfItemsInLast, &entry.error);
    return entry;
}

int AddCallRecord(const CallRecord& rec, const QString& folderKey, bool noRecent, long txtlNumOfItemsInLast) {
    return EnterCallRecord(rec, folderKey, noRecent, txtlNumOfItemsInLast).number;
}

bool AddToLastList(int recordNumber, const QString& folderKey, long txtlNumOfItemsInLast, QString* error) {
    return addToLastList(appFolder(), recordNumber, folderKey, txtlNumOfItemsInLast, error);
}

bool LastListNames(int recordNumber, const QString& folderKey) {
    return readLastLines().contains(lastLine(recordNumber, folderKey));
}

int FindCallRecord(const QString& folderKey, const CallRecord& call) {
    const auto path = recordFilePath(appFolder(), folderKey);
    if (!path)
        return 0;
    const auto file = LockedFile::open(*path, LockedFile::Open::Existing, LockedFile::Lock::Shared);
    const auto records = file ? records::readRecords(*file, CallRecord::kSize) : std::nullopt;
    if (!records)
        return 0;
    const int count = int(records->size() / CallRecord::kSize);
    for (int n = count; n >= 1; --n) {
        const auto r =
            CallRecord::decode(records->mid(qsizetype(n - 1) * CallRecord::kSize, CallRecord::kSize));
        if (r && r->CallerName == call.CallerName && r->CallerNumber == call.CallerNumber &&
            r->CallDate == call.CallDate && r->CallTime == call.CallTime)
            return n;
    }
    return 0;
}

void SetCallReadFlag(int recordNumber, const QString& folderKey, const QString& value) {
    const auto path = recordFilePath(appFolder(), folderKey);
    if (!path)
        return;
    const auto writer = RecordWriter::open(*path, LockedFile::Open::Existing);
    if (!writer)
        return;
    const auto bytes = records::readRecord(writer->file, CallRecord::kSize, recordNumber);
    if (!bytes)
        return;
    auto record = CallRecord::decode(*bytes);
    if (!record)
        return;
    record->ReadMark = value;
    records::writeRecord(writer->file, CallRecord::kSize, recordNumber, record->encode());
}

QStringList ReadLastLines(long limit) {
    if (limit < 1)
        return {};
    return splitLastLines(ReadLastListBytes(limit)).mid(0, qsizetype(limit));
}

calldata::MailboxCounts CountLastCalls(long limit) {
    return RecentCalls::read(limit)->counts();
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

int MendLastList() {
    const QString app = appFolder();
    // No list is none to mend: none is made.
    const auto list = lastListPath(app);
    if (!list || !QFileInfo(*list).isFile())
        return 0;
    // Records per folder key, -1 for none: looked at without taking the
    // record files' locks, which are always taken before the list's. Under
    // the list's lock no change of calls is half done: each renumbers its
    // records and the list together.
    QHash<QString, qint64> held;
    const auto recordsIn = [&](const QString& key) {
        const auto found = held.constFind(key);
        if (found != held.cend())
            return *found;
        const auto path = recordFilePath(app, key);
        const QFileInfo info(path.value_or(QString()));
        const qint64 count =
            path && info.isFile() ? qint64(records::recordCount(info.size(), CallRecord::kSize)) : -1;
        held.insert(key, count);
        return count;
    };
    int dropped = 0;
    changeLastLines([&](const QStringList& lines) {
        QStringList kept;
        kept.reserve(lines.size());
        for (const QString& line : lines) {
            const LastEntry entry = parseLastLine(line);
            if (entry.recordNumber >= 1 && entry.recordNumber <= recordsIn(entry.folderKey))
                kept.append(line);
        }
        dropped = int(lines.size() - kept.size());
        return kept;
    });
    return dropped;
}

QStringList RekeyLastLines(const QStringList& lines, const QString& oldKey, const QString& newKey) {
    if (oldKey.isEmpty() || oldKey == newKey)
        return lines;
    QStringList rekeyed;
    rekeyed.reserve(lines.size());
    for (const QString& line : lines) {
        const LastEntry entry = parseLastLine(line);
        // Keys end with "\": "\Data\Saved\Work\" is no prefix of "\Data\Saved\Work2\".
        if (entry.recordNumber < 1 || !entry.folderKey.startsWith(oldKey))
            rekeyed.append(line);
        else
            rekeyed.append(lastLine(entry.recordNumber, newKey + entry.folderKey.mid(oldKey.size())));
    }
    return rekeyed;
}

bool RenameFolder(const QString& oldKey, const QString& newKey) {
    const QString folder = appFolder();
    const auto from = nativePath(folder, oldKey);
    const auto to = nativePath(folder, newKey);
    // Never the installation folder itself, nor a folder outside it.
    if (!from || !to || *from == QDir::cleanPath(QDir(folder).absolutePath()) ||
        *to == QDir::cleanPath(QDir(folder).absolutePath()) || !staysInside(folder, *from) ||
        !staysInside(folder, *to) || !QFileInfo(*from).isDir())
        return false;
    // The list under the new key is whole on disk beside the old one, and
    // locked, before the folder takes its new name: a disk too full for the
    // list refuses the rename rather than leave lines naming a folder gone.
    QString error;
    const auto last = lastListPath(folder);
    auto list = last ? records::StagedRewrite::stage(
                           *last,
                           [&](const QByteArray& current) {
                               return joinLastLines(RekeyLastLines(splitLastLines(current), oldKey, newKey));
                           },
                           &error)
                     : std::optional<records::StagedRewrite>();
    const auto refused = [&] {
        journal::Appender(folder).writeSys(oldKey +
                                               QStringLiteral(" keeps its name: the recent-calls list "
                                                              "cannot be rewritten (") +
                                               error + QLatin1Char(')'),
                                           0, QStringLiteral("RenameFolder"));
        return false;
    };
    if (last && !list)
        return refused();
    // Should the program die between the two renames, the list's next
    // holder puts the new list in place if the folder took its new name.
    if (list && !list->unchanged()) {
        const auto moved = records::identityOf(*from);
        if (!moved || !list->holdAside(*to, *moved, &error))
            return refused();
        crashPoint("list-held-aside");
    }
    if (!records::renameNoReplace(*from, *to))
        return false;
    crashPoint("folder-renamed");
    if (list && !list->commit(&error)) {
        // Back to the name the list still gives it.
        if (records::renameNoReplace(*to, *from))
            return refused();
        journal::Appender(folder).writeSys(QStringLiteral("The recent-calls list cannot follow ") + oldKey +
                                               QStringLiteral(" to ") + newKey + QStringLiteral(" (") +
                                               error + QStringLiteral("); its lines naming it read as gone"),
                                           0, QStringLiteral("RenameFolder"));
        return false;
    }
    return true;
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

int AppendCallRecord(const CallRecord& rec, const QString& folderKey) {
    const auto path = recordFilePath(appFolder(), folderKey);
    if (!path)
        return 0;
    const auto writer = RecordWriter::open(*path, LockedFile::Open::Create);
    return writer ? records::appendRecord(writer->file, CallRecord::kSize, rec.encode()) : 0;
}

bool PutCallRecord(const CallRecord& rec, const QString& folderKey, int recordNumber) {
    const auto path = recordFilePath(appFolder(), folderKey);
    if (!path)
        return false;
    const auto writer = RecordWriter::open(*path, LockedFile::Open::Existing);
    if (!writer || recordNumber < 1 || recordNumber > records::recordCount(writer->file, CallRecord::kSize))
        return false;
    return records::writeRecord(writer->file, CallRecord::kSize, recordNumber, rec.encode());
}

bool ChangeCallRecord(int recordNumber, const QString& folderKey,
                      const std::function<void(CallRecord&)>& change) {
    const auto path = recordFilePath(appFolder(), folderKey);
    if (!path)
        return false;
    const auto writer = RecordWriter::open(*path, LockedFile::Open::Existing);
    if (!writer)
        return false;
    const auto bytes = records::readRecord(writer->file, CallRecord::kSize, recordNumber);
    auto record = bytes ? CallRecord::decode(*bytes) : std::nullopt;
    if (!record)
        return false;
    change(*record);
    // A record the change left as it was is not written again.
    const QByteArray changed = record->encode();
    return changed == *bytes || records::writeRecord(writer->file, CallRecord::kSize, recordNumber, changed);
}

bool SetCallFlagMark(int recordNumber, const QString& folderKey, const QString& value) {
    return ChangeCallRecord(recordNumber, folderKey, [&](CallRecord& r) { r.Flag = value; });
}

bool SetCallNotes(int recordNumber, const QString& folderKey, const QString& notes) {
    return ChangeCallRecord(recordNumber, folderKey, [&](CallRecord& r) {
        // Notes never set (zero bytes, as the service writes them) and no
        // notes are the same.
        if (!notes.isEmpty() || r.Notes.data()[0] != '\0')
            r.Notes = notes;
    });
}

QStringList RenumberLastLines(const QStringList& lines, const QString& folderKey, QList<int> removed) {
    std::sort(removed.begin(), removed.end());
    removed.erase(std::unique(removed.begin(), removed.end()), removed.end());
    if (removed.isEmpty())
        return lines;
    QStringList kept;
    kept.reserve(lines.size());
    for (const QString& line : lines) {
        const LastEntry entry = parseLastLine(line);
        if (entry.recordNumber < 1 || entry.folderKey != folderKey) {
            kept.append(line);
            continue;
        }
        const auto below = std::lower_bound(removed.cbegin(), removed.cend(), entry.recordNumber);
        if (below != removed.cend() && *below == entry.recordNumber)
            continue;
        const int lower = int(below - removed.cbegin());
        kept.append(lower == 0 ? line : lastLine(entry.recordNumber - lower, folderKey));
    }
    return kept;
}

QList<int> RemoveCallRecords(const QString& folderKey, const RecordRemoval& how, QString* error) {
    const auto path = recordFilePath(appFolder(), folderKey);
    // A delete never creates the file it deletes from.
    if (!path || how.numbers.isEmpty() || !QFileInfo(*path).isFile())
        return {};
    QList<int> wanted = how.numbers;
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    QList<int> removed;
    QByteArray kept;
    const auto record = [](const QByteArray& content, int n) {
        return QByteArray::fromRawData(content.constData() + qsizetype(n - 1) * CallRecord::kSize,
                                       CallRecord::kSize);
    };
    auto data = records::StagedRewrite::stage(
        *path,
        [&](const QByteArray& current) {
            removed.clear();
            const int count = records::recordCount(current.size(), CallRecord::kSize);
            for (const int n : wanted) {
                if (n < 1 || n > count)
                    continue;
                const auto rec = CallRecord::decode(record(current, n));
                if (how.isCall && (!rec || !how.isCall(n, *rec)))
                    continue;
                removed.append(n);
            }
            if (removed.isEmpty())
                return current;
            kept.clear();
            kept.reserve(current.size());
            qsizetype from = 0;
            for (const int n : removed) {
                const qsizetype at = qsizetype(n - 1) * CallRecord::kSize;
                kept.append(current.constData() + from, at - from);
                from = at + CallRecord::kSize;
            }
            const qsizetype whole = qsizetype(count) * CallRecord::kSize;
            kept.append(current.constData() + from, whole - from);
            if (how.toTheEnd) {
                for (const int n : removed)
                    kept.append(record(current, n));
            }
            // A torn tail stays where the next append overwrites it.
            QByteArray content = kept;
            content.append(current.constData() + whole, current.size() - whole);
            return content;
        },
        error);
    if (!data || data->unchanged())
        return {};
    // The list is renumbered with the records, or neither changes: a list
    // left naming records by their old numbers would name other calls, or
    // none, for good.
    const auto last = lastListPath(appFolder());
    auto list =
        last ? records::StagedRewrite::stage(
                   *last,
                   [&](const QByteArray& current) {
                       return joinLastLines(RenumberLastLines(splitLastLines(current), folderKey, removed));
                   },
                   error)
             : std::optional<records::StagedRewrite>();
    if (last && !list)
        return {};
    // Should the program die between the two renames, the list's next
    // holder puts the new list in place if the records took theirs.
    if (list && !list->unchanged()) {
        const auto renumbered = data->identity();
        if (!renumbered || !list->holdAside(*path, *renumbered, error))
            return {};
        crashPoint("list-held-aside");
    }
    if (!data->commit(error))
        return {};
    crashPoint("records-renamed");
    // The records are in their new place and locked: no call can be
    // appended and listed before the list matches them.
    if (list && !list->commit(error))
        lostRenumbering(folderKey, error ? *error : QString());
    // The list's readers and writers need not wait for the message files.
    list.reset();
    if (how.whileLocked)
        how.whileLocked(kept, removed);
    return removed;
}

QList<int> DeleteCallRecords(const QString& folderKey, const QList<int>& recordNumbers) {
    RecordRemoval how;
    how.numbers = recordNumbers;
    return RemoveCallRecords(folderKey, how);
}

bool DeleteCallRecord(int recordNumber, const QString& folderKey) {
    return !DeleteCallRecords(folderKey, {recordNumber}).isEmpty();
}

int CountUnreadInFolder(const QString& folderKey) {
    // A refresh whose recent-calls list named the whole folder has read it.
    if (const auto shared = RecentCalls::sharedUnreadInFolder(folderKey))
        return *shared;
    const auto path = recordFilePath(appFolder(), folderKey);
    if (!path)
        return 0;
    const auto file = LockedFile::open(*path, LockedFile::Open::Existing, LockedFile::Lock::Shared);
    if (!file)
        return 0;
    const int count = records::recordCount(*file, CallRecord::kSize);
    // Whole records in blocks of a few megabytes; only one byte of each is looked at.
    constexpr int kBlockRecords = 8192;
    QByteArray block(qsizetype(kBlockRecords) * CallRecord::kSize, Qt::Uninitialized);
    int unread = 0;
    for (int first = 1; first <= count; first += kBlockRecords) {
        const int n = std::min(kBlockRecords, count - first + 1);
        if (!records::readRecordBlock(*file, CallRecord::kSize, first, n, block.data()))
            break;
        const char* mark = block.constData() + CallRecord::kReadMarkOffset;
        for (int i = 0; i < n; ++i, mark += CallRecord::kSize)
            unread += *mark == '0' ? 1 : 0;
    }
    return unread;
}

int CountUnreadInLast(long limit) {
    return int(CountLastCalls(limit).NumOfNewCalls);
}

qint64 FolderDataSize(const QString& folderKey) {
    const auto path = recordFilePath(appFolder(), folderKey);
    if (!path)
        return 0;
    const QFileInfo info(*path);
    return info.isFile() ? info.size() : 0;
}

std::optional<CallRecord> ReadStoredRecord(const QString& folderKey, int recordNumber) {
    const auto path = recordFilePath(appFolder(), folderKey);
    if (!path)
        return std::nullopt;
    const auto file = LockedFile::open(*path, LockedFile::Open::Existing, LockedFile::Lock::Shared);
    const auto bytes = file ? records::readRecord(*file, CallRecord::kSize, recordNumber) : std::nullopt;
    return bytes ? CallRecord::decode(*bytes) : std::nullopt;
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
