#pragma once

#include "platform/shell/ShellTypes.h"

#include <QStringList>

#include <functional>

namespace zolt::shell {

// Starts args[0] with the rest of args as its arguments, each handed over
// exactly as it is (no shell, no expansion), and returns without waiting.
// A program name without "/" is looked for in PATH. The program runs on by
// itself, with no input; it does not end with the caller.
//
// showWindow is kept for callers that ask for a shown or a hidden window:
// here a started program opens its windows as it chooses either way.
//
// The program gets no descriptor of the caller's but 0-2. Where the caller
// runs as a unit of the service manager, the program is moved to a scope of
// its own, so that the unit's stop does not end it.
//
// The program starts with the open-file limit the caller kept with
// keepStartLimits, not with what the caller raised it to since.
//
// On success *pid (when given) is the new process's id.
Result startProgram(const QStringList& args, bool showWindow, qint64* pid = nullptr);

// The same, with beforeStart (when set) run in the new process just before
// it becomes the program: what it does is done whenever the program runs,
// however the caller ends meanwhile, and the call returns once it is done. It
// runs after fork(), so it may make system calls only (open, write, fsync,
// close). ownGroup false leaves it in the caller's group.
Result startProgram(const QStringList& args, bool showWindow, const std::function<void()>& beforeStart,
                    qint64* pid = nullptr, bool ownGroup = true);

// Keeps the open-file limit this process was started with, for the programs
// it starts: a process that raises its own limit for its many connections
// must not hand that to them. Call it first in main, before anything raises
// the limit; once kept, it stays as it was kept.
void keepStartLimits();

} // namespace zolt::shell
