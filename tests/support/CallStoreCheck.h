#pragma once

#include "common/CallRecord.h"

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

namespace zolt::test {

// One folder of the call store as the tests look at it.
struct StoredFolder {
    QStringList callers; // of its records, in record order
    int recordings = 0;  // its message files
    bool operator==(const StoredFolder&) const = default;
};

// A voice message of 12/13/2026 from 555 as the service writes it, unread.
CallRecord sampleCall(const QString& name, const QString& time = QStringLiteral("10:15:30 PM"));
// The folder (made when missing) holds these calls, each with a message file.
void putCalls(const QString& home, const QString& key, const std::vector<CallRecord>& calls);

// Every folder below the installation's "Data" that holds records or message
// files, by folder key ("\Data\Saved\"). problems gets a line for each record
// whose message file is gone, each message file no record of its folder names,
// and each intent or half-made copy left behind.
std::map<QString, StoredFolder> storedCalls(const QString& home, QStringList* problems);

// The installation's "Data" copied in its place, as a backup restored would
// be: the same files, each with an identity (device, inode) of its own.
bool copyCallStore(const QString& home);

// Runs the helper call_mover against home (a move, copy or delete through the
// call store's own routines, or the recovery both programs run at their start),
// dying at the step crashAt names (none when empty). True when it ended so:
// killed at that step, or done.
bool runCallMover(const QString& home, const QStringList& args, const QString& crashAt = QString());

} // namespace zolt::test
