/*
 * Loads a contact picture by finding the Pics folder and then the file name, both without regard
 * to case, under the application folder. Non-files, paths outside that folder and unreadable
 * images give nullopt.
 */
#include "desktop/startup/ContactPicture.h"

#include "common/FolderKeys.h"
#include "desktop/foundation/DesktopGlobals.h"

#include <QFileInfo>

namespace zolt::desktop {

std::optional<QPixmap> loadContactPicture(const QString& fileName) {
    const QString appFolder = globals().gsAppFolder;
    const std::optional<QString> folder = findFileNoCase(appFolder, QStringLiteral("Pics"));
    if (!folder)
        return std::nullopt;
    const std::optional<QString> path = findFileNoCase(*folder, fileName);
    // staysInside is checked on the resolved path, so a name found through a link that leads out
    // of the application folder is still refused.
    if (!path || !QFileInfo(*path).isFile() || !staysInside(appFolder, *path))
        return std::nullopt;
    QPixmap picture;
    if (!picture.load(*path))
        return std::nullopt;
    return picture;
}

} // namespace zolt::desktop
