#pragma once

#include "common/CallRecord.h"

#include <QString>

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

// Writes the call kept beside the working file (owner-only); false when it
// could not be written.
bool keepCall(const QString& dayFolder, const QString& messageFile, const CallRecord& call);
// The working file becomes the message file; false when it could not.
bool finish(const QString& dayFolder, const QString& messageFile);
// The call is in its record file: the record kept beside goes.
void forget(const QString& dayFolder, const QString& messageFile);

// What recovery needs from the settings.
struct RecoveryOptions {
    QString appFolder;
    long listLimit = 0;           // txtlNumOfItemsInLast
    long keepRecordingsAbove = 0; // txtListRecMoreThen, in seconds
    bool messagesOnly = false;    // chkListMessagesOnly: calls without a recording are not kept
};

// At start: every call a crashed service left pending in the day folders is
// entered, its message repaired, with a system-journal line each; a working
// file that cannot be read goes to "\Data\Recycle\" and its call is entered
// without a message. Returns the number of calls recovered.
int Recover(const RecoveryOptions& options);

} // namespace PendingMessages

} // namespace zolt::service
