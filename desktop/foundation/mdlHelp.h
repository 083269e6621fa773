#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace zolt::desktop {

// The help pages: HTML files in the installation's Help folder, shown by the
// desktop's own browser.

// What opens a page; tests put a recorder here. An empty opener restores
// the desktop's document opener.
using HelpOpener = std::function<bool(const QUrl&)>;
void setHelpOpener(HelpOpener opener);

// The file URL of <installation>/Help/<page>; an empty URL when the page
// is not a plain file name (no folders, no "." or "..").
QUrl helpPageUrl(const QString& page);

// Opens a help page ("index.htm", "support.htm"...). False when the name is
// refused or the opener failed.
bool openHelp(const QString& page);

} // namespace zolt::desktop
