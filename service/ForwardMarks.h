#pragma once

#include <QByteArray>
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
// Whether anything is marked for the call: its end had begun handing it on.
bool any(const QString& dayFolder, const QString& messageFile);
// Marks step as done, synced; false when no disk took the mark.
bool mark(const QString& dayFolder, const QString& messageFile, Step step);
// A mark made ready beforehand, to be made where nothing may be allocated:
// in the process that becomes the call's program, just before it does.
class Prepared {
public:
    Prepared(const QString& dayFolder, const QString& messageFile, Step step);
    // Marks, synced, with system calls only; false when no disk took it.
    bool make() const;

private:
    QByteArray day_;
    QByteArray store_;
    char letter_;
};

// The call is finished: its marks go.
void forget(const QString& dayFolder, const QString& messageFile);

} // namespace ForwardMarks

} // namespace zolt::service
