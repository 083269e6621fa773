#pragma once

#include "platform/shell/ShellTypes.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace zolt::shell {

// The desktop program's start at logon: an XDG autostart entry,
// "<config>/autostart/zoltp.desktop", where <config> is $XDG_CONFIG_HOME when
// it is an absolute path, else ~/.config.
inline const QString kAutostartName = QStringLiteral("zoltp");

QString autostartDirectory();
QString autostartFilePath();

// on: writes the entry (replacing one that exists) so the session starts
// programPath with args; programPath must be absolute. off: removes the entry;
// a missing entry is no error.
Result setAutostart(bool on, const QString& programPath, const QStringList& args);

// True when the entry exists, names a command, and is not switched off
// (Hidden=true, or a desktop's X-GNOME-Autostart-enabled=false).
bool isAutostart();

// The program and arguments the entry starts, nullopt when isAutostart() is
// false or its command cannot be read; callers compare it with what they
// would write.
std::optional<QStringList> autostartCommand();

} // namespace zolt::shell
