#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

namespace zolt::test {

// Path of a program in the staged installation folder.
QString programPath(const QString& name);

// Starts a staged program with ZOLT_HOME set to home; its output is kept.
std::unique_ptr<QProcess> startProgram(const QString& name, const QStringList& args, const QString& home);

// Starts zoltsvc -gc of the staged folder for the installation home; extra
// adds to its environment (ZOLT_FAKE_TIME, ...). With a launcher ("prlimit",
// "--nofile=..."), the launcher runs it. A start that failed leaves the
// process NotRunning.
std::unique_ptr<QProcess> startService(const QString& home, const QProcessEnvironment& extra = {},
                                       const QStringList& launcher = {});

// Sends "HELLO" to the line engine of the current installation until it
// greets back with its "LineStatus": the engine binds its channel during its
// load, and a greeting before that is lost. True once it has answered.
bool waitForLineEngine(std::chrono::milliseconds limit = std::chrono::seconds(15));

// Ends a zoltsvc the test started: "UNLOAD" on the process-control channel,
// and a kill when it has not ended within ten seconds.
void stopService(QProcess& service);

// Waits for a process asked to end; kills it when it has not within ten seconds.
void finishOrKill(QProcess& process);

// True while a program of the current installation runs: it holds its
// single-instance lock.
bool programRuns(const QString& name);
bool serviceRuns();
// True once the process has ended: no such process, or a zombie nobody has
// reaped yet (a detached program's parent is not this process).
bool processGone(qint64 pid);

// Ends a zoltsvc of the current installation that the test did not start
// itself (the desktop did): "UNLOAD" again and again, since one started
// moments ago binds its channel a little later. True once it has gone.
bool unloadService(std::chrono::milliseconds limit = std::chrono::seconds(20));

// Runs the event loop until done() holds or the time runs out; returns done().
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));

// Runs the event loop for a while.
void spin(std::chrono::milliseconds time);

} // namespace zolt::test
