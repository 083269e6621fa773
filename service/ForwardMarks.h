#pragma once

#include <QString>

namespace zolt::service {

// What the end of a call has handed on (its mail, its program), marked on
// disk beside the call's pending file for as long as that is kept, so that a
// start that finishes the call does what its end did not, and nothing twice.
// The marks live in ".<message file>.sent" in the call's day folder, or in
// "\Data\" where the day folder takes no file.
namespace ForwardMarks {

enum class Step { Mail, Program };

QString fileName(const QString& messageFile);
// Whether step is marked as done for the call.
bool done(const QString& dayFolder, const QString& messageFile, Step step);
// Marks step as done, synced; false when no disk took the mark.
bool mark(const QString& dayFolder, const QString& messageFile, Step step);
// The call is finished: its marks go.
void forget(const QString& dayFolder, const QString& messageFile);

} // namespace ForwardMarks

} // namespace zolt::service
