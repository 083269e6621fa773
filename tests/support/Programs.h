#pragma once

#include <QProcess>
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

// Runs the event loop until done() holds or the time runs out; returns done().
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));

// Runs the event loop for a while.
void spin(std::chrono::milliseconds time);

} // namespace zolt::test
