#pragma once

#include <QByteArray>
#include <QString>

namespace zolt::mdlCalls {

// Message files as moves, copies and deletes handle them. Each step can be
// run again after a crash and ends the same way.

// An entry of that name (a link is not followed); *regular tells whether it
// is a plain file.
bool lexists(const QString& path, bool* regular = nullptr);

// Copies a message file into another folder under the same name; a file of
// that name there stays as it is. The copy is complete and on disk before it
// takes the name. True when to holds the recording afterwards.
bool copyNoReplace(const QString& from, const QString& to);

// The hidden name a copy to `to` has while it is being made.
QString copyingName(const QString& to);

// The message file of a call that left its folder for good goes to `to`,
// unless a file of that name is there already (an earlier copy of the call):
// then the source's file goes.
void carryAway(const QString& from, const QString& to);

} // namespace zolt::mdlCalls
