#pragma once

#include "platform/shell/ShellTypes.h"

#include <QString>

namespace zolt::shell {

// Documents and links opened with the desktop's chosen programs. Both need a
// QGuiApplication; without one they fail with NoDesktop.

// Opens an existing local file (a help page, a message) in its program.
Result openDocument(const QString& path);

// Opens an absolute URL ("http://127.0.0.1:8080/", "https://...", "mailto:...").
Result openLink(const QString& url);

} // namespace zolt::shell
