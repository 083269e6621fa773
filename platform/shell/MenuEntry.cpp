/*
 * Creates and removes the program's menu entry under the XDG data folder: a desktop file in
 * applications, plus PNG icons in the hicolor theme. The entry records its installation folder
 * under kInstallationKey. removeMenuEntry deletes files only when that record matches, so one
 * installation leaves another installation's entry in place.
 */
#include "platform/shell/MenuEntry.h"

#include "platform/settings/RegistryRoutines.h"
#include "platform/shell/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace zolt::shell {

namespace {

// Whose entry it is: the installation folder it was written for.
const QString kInstallationKey = QStringLiteral("X-Zolt-Installation");

// A string value of a desktop entry file (no control characters in it).
QString stringValue(QString text) {
    // Only backslash needs escaping because the text holds no control characters;
    // desktopEntryValue undoes this when removeMenuEntry reads the owner back.
    return text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
}

// The sizes a removal looks for: every one the program writes.
constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// An empty or relative $XDG_DATA_HOME falls back to ~/.local/share.
QString dataDirectory() {
    const QString data = QDir::fromNativeSeparators(qEnvironmentVariable("XDG_DATA_HOME"));
    return QDir::isAbsolutePath(data) ? QDir::cleanPath(data)
                                      : QDir::homePath() + QStringLiteral("/.local/share");
}

// Used for both icons and the entry: it creates the parent folder, then replaces the file in one
// step through QSaveFile's commit.
Result writeFile(const QString& path, const QByteArray& bytes) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return Result::failure(
            ErrorCode::WriteFailed,
            QStringLiteral("The folder \"%1\" cannot be made.").arg(QFileInfo(path).absolutePath()));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) < 0 || !file.commit())
        return Result::failure(ErrorCode::WriteFailed,
                               QStringLiteral("\"%1\" cannot be written: %2").arg(path, file.errorString()));
    return Result::success();
}

} // namespace

QString applicationsDirectory() {
    return dataDirectory() + QStringLiteral("/applications");
}

QString menuEntryPath() {
    return applicationsDirectory() + QLatin1Char('/') + kMenuEntryName + QStringLiteral(".desktop");
}

// For example, size 48 gives <data>/icons/hicolor/48x48/apps/<kMenuEntryName>.png.
QString menuIconPath(int size) {
    return dataDirectory() + QStringLiteral("/icons/hicolor/%1x%1/apps/").arg(size) + kMenuEntryName +
           QStringLiteral(".png");
}

Result writeMenuEntry(const QString& installationFolder, const QString& programPath,
                      const QList<MenuIcon>& icons) {
    if (!QDir::isAbsolutePath(programPath))
        return Result::failure(
            ErrorCode::BadPath,
            QStringLiteral("The program \"%1\" is not an absolute path.").arg(programPath));
    QStringList words{programPath};
    // A program outside the installation folder is told which one it serves.
    const QString programFolder = QFileInfo(programPath).absolutePath();
    // canonicalFilePath is empty when the folder does not exist; the test then compares cleaned
    // paths without resolving links.
    const QString own = QFileInfo(installationFolder).canonicalFilePath();
    const bool inside = own.isEmpty() ? QDir::cleanPath(installationFolder) == programFolder
                                      : own == QFileInfo(programFolder).canonicalFilePath();
    // Example: installation /opt/zolt with program /usr/local/bin/run gives Exec=/usr/bin/env
    // ZOLT_HOME=/opt/zolt /usr/local/bin/run, while a program at /opt/zolt/run runs directly.
    if (!inside)
        words = QStringList{QStringLiteral("/usr/bin/env"), QStringLiteral("ZOLT_HOME=") + installationFolder,
                            programPath};
    if (!fitsExecValue(words))
        return Result::failure(ErrorCode::BadArgument,
                               QStringLiteral("The menu entry's command holds a control character."));
    // Icons are written before the entry. A failed icon returns at once, so earlier icons stay and
    // no new entry is written.
    for (const MenuIcon& icon : icons) {
        if (const Result written = writeFile(menuIconPath(icon.size), icon.png); !written.ok())
            return written;
    }
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=%1\n"
                                        "GenericName=Answering Machine\n"
                                        "Comment=Answers the telephone, records messages and manages calls\n"
                                        "TryExec=%2\n"
                                        "Exec=%3\n"
                                        "Icon=%4\n"
                                        "Terminal=false\n"
                                        "Categories=Network;Telephony;\n"
                                        "%5=%6\n")
                             .arg(kAppTitle, stringValue(programPath), execValue(words), kMenuEntryName,
                                  kInstallationKey, stringValue(installationFolder));
    return writeFile(menuEntryPath(), text.toUtf8());
}

Result removeMenuEntry(const QString& installationFolder) {
    QFile entry(menuEntryPath());
    // With no readable entry there is nothing to remove.
    if (!entry.open(QIODevice::ReadOnly))
        return Result::success();
    const std::optional<QString> owner =
        desktopEntryValue(QString::fromUtf8(entry.readAll()), kInstallationKey);
    entry.close();
    // An entry without the key, or one written for another folder, is left alone and reported as
    // success; the folders are compared only after cleanPath.
    if (!owner || QDir::cleanPath(*owner) != QDir::cleanPath(installationFolder))
        return Result::success();
    QStringList files{menuEntryPath()};
    // Every size in kIconSizes is tried, not just the sizes written last time; missing files are
    // skipped.
    for (const int size : kIconSizes)
        files << menuIconPath(size);
    // Stops at the first file that cannot be removed; files removed before it stay removed.
    for (const QString& path : files) {
        if (QFileInfo::exists(path) && !QFile::remove(path))
            return Result::failure(ErrorCode::WriteFailed,
                                   QStringLiteral("\"%1\" cannot be removed.").arg(path));
    }
    return Result::success();
}

} // namespace zolt::shell
