#pragma once

#include "calldata/CallTemplates.h"
#include "common/CallRecord.h"
#include "common/RecordFile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zolt::mdlCalls {

// The service's side of the call store below the installation folder: each
// operation opens its file under the shared advisory lock, works and closes
// it. Failures are skipped; nothing is reported to the caller.

using zolt::MessageFileName;

// What the end of a call could write of its call.
struct CallEntry {
    // The new record's number; 0 when the record was not written (a failed
    // append leaves the file as it was, cut back to its last whole record).
    int number = 0;
    // Its line is first in the recent-calls list, or was not to be listed.
    bool listed = false;
    // Why not, when something could not be written.
    QString error;
    bool done() const { return number > 0 && listed; }
};

// Appends rec to the folder's "Data" (the folder must exist) and, unless
// noRecent, puts it first in the recent-calls list. txtlNumOfItemsInLast is
// the list's limit as the last call reset read it.
CallEntry EnterCallRecord(const CallRecord& rec, const QString& folderKey, bool noRecent,
                          long txtlNumOfItemsInLast);
// EnterCallRecord's record number: 0 when nothing was written.
int AddCallRecord(const CallRecord& rec, const QString& folderKey, bool noRecent, long txtlNumOfItemsInLast);

// Puts "recordNumber:folderKey" first in "\Data\Last" and keeps at most
// txtlNumOfItemsInLast lines; a limit of 0 or less leaves the list empty.
// False, with error saying why when given, when the list could not be rewritten.
bool AddToLastList(int recordNumber, const QString& folderKey, long txtlNumOfItemsInLast,
                   QString* error = nullptr);

// Whether the recent-calls list has the line naming record recordNumber of the folder.
bool LastListNames(int recordNumber, const QString& folderKey);

// The number of the folder's record that is this call (same caller, date
// and time), 0 when the folder has none.
int FindCallRecord(const QString& folderKey, const CallRecord& call);

// Sets the read mark of an existing record; nothing else changes.
void SetCallReadFlag(int recordNumber, const QString& folderKey, const QString& value);

// NumOfCalls is the number of list lines; the other three come from valid
// records only. With a limit, only the list's first limit lines count.
calldata::MailboxCounts CountLastCalls(long limit = -1);

// The first limit lines of the recent-calls list (none for a limit below 1),
// the file read no further than they go: a list that grew far beyond the
// lines it keeps costs no more than those.
QStringList ReadLastLines(long limit);

// Removes line lineNumber (from 1) of the list; other numbers change nothing.
void DeleteFromLastList(int lineNumber);

// Removes the list line that reads exactly entry: line lineNumber when it
// still does, else the first that does. Others may have changed the list
// since entry was read, so the line is found by its content under the lock.
// True when a line was removed.
bool DeleteLastEntry(int lineNumber, const QString& entry);

// Removes one line equal to each of dropped (entries a reader found
// unreadable), under the list's lock; lines that new calls added meanwhile stay.
void DropLastLines(const QStringList& dropped);

// Drops the recent-calls lines that name no record: a folder without its
// record file, or a number past its last record (a change of calls cut
// short, or files restored). The number of lines dropped.
int MendLastList();

// Renames the call folder oldKey to newKey (both with their trailing "\")
// on disk, never onto an existing entry, and re-keys the recent-calls lines
// that name calls in it or below it. Both happen under the list's lock, so
// no reader of the list sees lines naming a folder that is gone. False, and
// nothing changed, when the folder could not be renamed or the list could
// not be rewritten (journalled).
bool RenameFolder(const QString& oldKey, const QString& newKey);

// The recent-calls lines after the folder oldKey became newKey: a line whose
// folder is oldKey or lies below it gets newKey in place of that part. (Pure;
// RenameFolder applies it under the list's lock.)
QStringList RekeyLastLines(const QStringList& lines, const QString& oldKey, const QString& newKey);

// Describes the call of list line lineNumber. True only when the list has no
// line (info unchanged); a number outside the list clears info.
bool GetLastCallDetails(int lineNumber, calldata::CallInfo& info, bool markRead);

// Reads record recordNumber of the folder. True when it was read and is
// valid; rec is left as it was when it cannot be read.
bool ReadCallRecord(CallRecord& rec, const QString& folderKey, int recordNumber);

// Appends rec to the folder's "Data" (created when the folder exists) without
// listing it. The new record's number, 0 when nothing was written.
int AppendCallRecord(const CallRecord& rec, const QString& folderKey);

// Replaces record recordNumber, which must exist (1..N). False when nothing
// was written.
bool PutCallRecord(const CallRecord& rec, const QString& folderKey, int recordNumber);

// Changes record recordNumber as it is now: read, changed and written back
// under one lock, so what others set meanwhile (a read mark from the
// telephone mailbox) survives; a record the change leaves as it was is not
// written. False when the record does not exist.
bool ChangeCallRecord(int recordNumber, const QString& folderKey,
                      const std::function<void(CallRecord&)>& change);
bool SetCallFlagMark(int recordNumber, const QString& folderKey, const QString& value);
bool SetCallNotes(int recordNumber, const QString& folderKey, const QString& notes);

// Removes the records of the folder with these numbers (those outside 1..N
// are ignored); later records move down. The folder's "Data" is rewritten
// whole beside the old one and renamed over it, so a writer appending
// meanwhile waits and loses nothing. Under the same lock the recent-calls
// lines of this folder are renumbered so they keep naming the same calls,
// and lines naming a removed record are dropped. The numbers removed, in
// ascending order; none when either file could not be rewritten.
QList<int> DeleteCallRecords(const QString& folderKey, const QList<int>& recordNumbers);

// What RemoveCallRecords takes out of a folder, and what it does meanwhile.
struct RecordRemoval {
    QList<int> numbers;
    // When set, a record is taken only while it still is the call it was
    // read as.
    std::function<bool(int number, const CallRecord& record)> isCall;
    // The records taken go to the end of the same file instead of away.
    bool toTheEnd = false;
    // Runs once the new file is in place, while it is still locked, with the
    // whole records it now holds and the numbers taken (ascending).
    std::function<void(const QByteArray& records, const QList<int>& removed)> whileLocked;
};
// DeleteCallRecords as RecordRemoval says. The records and the list change
// together or not at all: when either new file cannot be written whole (a
// full disk), nothing changes, none is removed and error says why.
QList<int> RemoveCallRecords(const QString& folderKey, const RecordRemoval& how, QString* error = nullptr);
bool DeleteCallRecord(int recordNumber, const QString& folderKey);

// The recent-calls lines after records left a folder: lines of folderKey
// whose number is in removed go, higher numbers drop by the count removed
// below them. Other lines stay as they are. (Pure; DeleteCallRecords applies
// it under the list's lock.)
QStringList RenumberLastLines(const QStringList& lines, const QString& folderKey, QList<int> removed);

// Unread calls of a folder: records whose read mark is "0", valid or not.
// A missing file counts 0 (and is not created).
int CountUnreadInFolder(const QString& folderKey);
// Unread calls among the valid entries of the recent-calls list (its first
// limit lines, with a limit); a call named twice counts twice.
int CountUnreadInLast(long limit = -1);
// Length of the folder's "Data" in bytes, 0 when there is none.
qint64 FolderDataSize(const QString& folderKey);

// Record recordNumber as stored, a call or not; nullopt when there is none.
std::optional<CallRecord> ReadStoredRecord(const QString& folderKey, int recordNumber);

// ReadCallRecord for a walk over the recent-calls list: the folder's "Data"
// stays open (and share-locked) while the next entries come from the same
// folder, as the newest-first list mostly does.
class CallRecordReader {
public:
    bool read(CallRecord& rec, const QString& folderKey, int recordNumber);

private:
    QString folderKey_;
    std::optional<records::LockedFile> file_;
    bool opened_ = false;
};

} // namespace zolt::mdlCalls
