/*
 * Turns a help page name into a file URL under the installation's Help folder and hands it to a
 * replaceable opener. helpPageUrl refuses any name that is not one plain file name, and openHelp
 * stops on the empty URL that results. The opener lives in one function-local static that starts
 * as the desktop document opener until setHelpOpener swaps it.
 */
#include "desktop/foundation/mdlHelp.h"

#include "desktop/foundation/DesktopGlobals.h"
#include "platform/shell/Desktop.h"

#include <QDir>

namespace zolt::desktop {

namespace {

bool desktopOpener(const QUrl& url) {
    return shell::openDocument(url.toLocalFile()).ok();
}

HelpOpener& opener() {
    static HelpOpener current = desktopOpener;
    return current;
}

// Callers pass fixed names; anything that could leave the Help folder is refused.
bool isPlainFileName(const QString& page) {
    if (page.isEmpty() || page == QStringLiteral(".") || page == QStringLiteral(".."))
        return false;
    for (const QChar c : page) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') ||
            c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

} // namespace

void setHelpOpener(HelpOpener newOpener) {
    // Calling an empty std::function throws bad_function_call, so an empty opener is replaced by
    // the desktop opener rather than stored.
    opener() = newOpener ? std::move(newOpener) : HelpOpener(desktopOpener);
}

QUrl helpPageUrl(const QString& page) {
    if (!isPlainFileName(page))
        return {};
    const QDir help(QDir(globals().gsAppFolder).filePath(QStringLiteral("Help")));
    return QUrl::fromLocalFile(QDir::cleanPath(help.absoluteFilePath(page)));
}

bool openHelp(const QString& page) {
    const QUrl url = helpPageUrl(page);
    if (url.isEmpty())
        return false;
    return opener()(url);
}

} // namespace zolt::desktop
