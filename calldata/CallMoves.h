#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace zolt::mdlCalls {

// Moving, copying and deleting calls in the call store: each record together
// with the message file beside it. Whether a message file goes, stays or is
// copied is decided from the records on disk, under the source folder's lock
// and after its file was rewritten: a file that a record still names is never
// taken away, and none is left behind that no record names. Each is written
// down before it starts (see CallChange.h), so a crash on the way never
// doubles a call nor parts it from its message.

// What a move, copy or delete did.
struct CallsMoved {
    // Numbers that left the source folder, ascending.
    QList<int> removed;
    // Records that reached the destination.
    int placed = 0;
};

// Moves (copy false) or copies the calls numbers of the folder source into
// dest. A copy skips the calls dest holds already. A move into the folder
// itself puts the calls at its end. A call reaches the destination, or stays
// where it was, whole: record and message file.
CallsMoved MoveCalls(const QString& source, const QList<int>& numbers, const QString& dest, bool copy);

// Deletes the calls numbers of the folder for good, with the message files
// that no record of the folder names any more. The numbers removed, ascending.
QList<int> DeleteCalls(const QString& folder, const QList<int>& numbers);

// Deletes every call of the folder and every ordinary file that no record
// names, then its "Data"; subfolders stay. progress, when given, hears of the
// number of files first (done 0), then of each file as it goes.
void EmptyCallFolder(const QString& folder, const std::function<void(int done, int total)>& progress = {});

// Completes (or, when it cannot be completed, takes back) every move, copy
// and delete that a program left unfinished when it died, so that each call
// is in one place, with its message file beside it. The service and the
// desktop run it as they start, whichever comes first; one another program
// is still running is left to it. The number completed.
int RecoverCallChanges();

} // namespace zolt::mdlCalls
