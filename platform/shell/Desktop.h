#pragma once

#include "platform/shell/ShellTypes.h"

#include <QString>

#include <functional>

namespace zolt::shell {

// Documents and links opened with the desktop's chosen programs. Both need a
// QGuiApplication; without one they fail with NoDesktop.

// Opens an existing local file (a help page, a message) in its program.
Result openDocument(const QString& path);

// Opens an absolute URL ("http://127.0.0.1:8080/", "https://...", "mailto:...").
// Success only says that a program was started for it.
Result openLink(const QString& url);

// How long the opener may take to say whether a program took a link.
inline constexpr int kLinkAnswerMs = 10000;

using LinkOpened = std::function<void(const Result&)>;

// Opens an absolute URL with the desktop's opener, xdg-open (looked for in
// PATH), and tells done how it went once the opener has said so, through the
// event loop: exit status 0 is success; another status, or an opener that
// cannot start, is OpenFailed with the reason. An opener still running after
// waitMs has handed the link to a program that keeps it (a browser started
// in its foreground): success, and it runs on. Without xdg-open, Qt's own
// desktop services open the link as openLink(url) does. A link refused at
// once (BadLink, NoDesktop) is told before this returns.
void openLink(const QString& url, LinkOpened done, int waitMs = kLinkAnswerMs);

} // namespace zolt::shell
