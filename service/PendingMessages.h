#pragma once

#include "common/CallRecord.h"
#include "service/CallSlots.h"
#include "service/UnwrittenCalls.h"

#include <QString>

#include <atomic>

#include <vector>

namespace zolt::service {

// A message survives the service's end in the middle of a call: it is recorded
// into a working file beside the call's record-to-be, and only the end of the
// call makes it the message file. Both live in the call's day folder under
// names no caller can make (they start with a dot).
namespace PendingMessages {

// ".<message file>.part": the recording in progress.
QString workingName(const QString& messageFile);
// ".<message file>.call": the call's record as it stood when it was answered,
// or when its recording began.
QString pendingCallName(const QString& messageFile);

// Writes the call kept beside the working file (owner-only); false, with
// error saying why when given, when it could not be written. On a disk out
// of room or out of files a file of the space reserve becomes the call's,
// failing that a slot of the reserve's (CallSlots), failing that the reserve
// gives back a block at a time, and last the runtime folder keeps it; where
// says which kept it. A day folder that takes no file has the call kept in
// "\Data\" instead, where the call's date names its day. listed false keeps
// a call that is not to go into the recent-calls list (the owner's mailbox
// call).
bool keepCall(const QString& dayFolder, const QString& messageFile, const CallRecord& call,
              bool listed = true, QString* error = nullptr, CallSlots::Where* where = nullptr);
// The working file becomes the message file; false when it could not. The
// message file may be held already under both names (the same file): the
// working name goes then, which takes no room.
bool finish(const QString& dayFolder, const QString& messageFile);
// The working name goes where it names the message file itself.
void forgetWorkingName(const QString& dayFolder, const QString& messageFile);
// The call is in its record file: the record kept beside goes, then what
// was marked of its forwarding (ForwardMarks). Marks left without their call
// by a service that ended in between go at the next start.
void forget(const QString& dayFolder, const QString& messageFile);

// The steps an ended call still hands on (its mail, its program), each on
// whatever thread takes it; the one that finishes last forgets the call's
// pending file, unless the call waits for the disk (UnwrittenCalls forgets
// it then). A call kept under no pending file has nothing to forget.
class HandOff {
public:
    HandOff(QString dayFolder, QString pendingName, int steps, bool waitsForDisk)
        : dayFolder_(std::move(dayFolder)), pendingName_(std::move(pendingName)), steps_(steps),
          keep_(waitsForDisk || pendingName_.isEmpty()) {}
    HandOff(const HandOff&) = delete;
    HandOff& operator=(const HandOff&) = delete;

    const QString& dayFolder() const { return dayFolder_; }
    const QString& pendingName() const { return pendingName_; }
    // One step is handed on (and marked).
    void done();

private:
    const QString dayFolder_;
    const QString pendingName_;
    std::atomic_int steps_;
    const bool keep_;
};

// Enters a kept call in its day folder folderKey: its record, unless the
// folder's record file has it already, then its recent-calls line (when
// listed) unless the list names it already. A call that reached the disk
// only in part is so finished without being doubled. False, with error
// saying why, while the disk does not take it.
// entered, when given, tells whether the call was entered whole already.
bool enterKept(const CallRecord& call, const QString& folderKey, bool listed, long listLimit,
               QString* error = nullptr, bool* entered = nullptr);

// The day folder key of a call's date, "\Data\Log\yyyy\MM\dd\"; empty
// when the date names no day.
QString dayFolderKey(const QString& callDate);

// A call recovery finished, as its end would have had it, for its mail and
// program (which are its end's last steps). Its pending file stays until they
// have gone; the forwarding forgets it.
struct RecoveredCall {
    CallRecord record; // final type and length
    QString dayFolder; // native, ends in "/"
    QString messageFile;
    // The disk has not taken its record yet: UnwrittenCalls forgets the
    // pending file once it does.
    bool waitsForDisk = false;
};

// What recovery needs from the settings.
struct RecoveryOptions {
    QString appFolder;
    long listLimit = 0;           // txtlNumOfItemsInLast
    long keepRecordingsAbove = 0; // txtListRecMoreThen, in seconds
    bool messagesOnly = false;    // chkListMessagesOnly: calls without a recording are not kept
    // Takes the calls the disk does not take yet, to try them again.
    UnwrittenCalls* unwritten = nullptr;
    // Takes the calls whose mail and program are still to go; without it
    // their pending files go at once.
    std::vector<RecoveredCall>* recovered = nullptr;
};

// At start: every call a crashed service left pending in the day folders
// (or in "\Data\"), or that a full disk kept out of its record file or the
// recent-calls list, is entered, its message repaired, with a system-journal
// line each; a working file that cannot be read goes to "\Data\Recycle\" and
// its call is entered without a message. Temporary files that rewrites of
// the recent-calls list left behind are removed. Returns the number of
// calls recovered.
int Recover(const RecoveryOptions& options);

} // namespace PendingMessages

} // namespace zolt::service
