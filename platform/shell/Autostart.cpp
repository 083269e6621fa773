/*
 * Manages the XDG autostart entry that starts the program at logon. setAutostart writes or removes
 * the file, and isAutostart and autostartCommand read it back. Writing quotes the command with
 * DesktopEntry's Exec rules, and reading passes the text through desktopEntryValue and
 * parseExecValue, so written words read back unchanged.
 */
#include "platform/shell/Autostart.h"

#include "platform/settings/RegistryRoutines.h"
#include "platform/shell/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace zolt::shell {

namespace {

// Gives nullopt when the file is missing or cannot be opened; an existing empty file reads as an
// empty string.
std::optional<QString> readEntry() {
    QFile file(autostartFilePath());
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return QString::fromUtf8(file.readAll());
}

// Compares exact strings after unescaping, so "Hidden=True" does not switch the entry off; an
// absent key compares unequal and leaves it on.
bool switchedOff(const QString& text) {
    return desktopEntryValue(text, QStringLiteral("Hidden")) == QStringLiteral("true") ||
           desktopEntryValue(text, QStringLiteral("X-GNOME-Autostart-enabled")) == QStringLiteral("false");
}

} // namespace

QString autostartDirectory() {
    // An empty or relative $XDG_CONFIG_HOME falls back to ~/.config; cleanPath drops doubled and
    // trailing slashes, so "/x/cfg/" yields "/x/cfg/autostart".
    const QString config = QDir::fromNativeSeparators(qEnvironmentVariable("XDG_CONFIG_HOME"));
    const QString base =
        QDir::isAbsolutePath(config) ? config : QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(base + QStringLiteral("/autostart"));
}

QString autostartFilePath() {
    return autostartDirectory() + QLatin1Char('/') + kAutostartName + QStringLiteral(".desktop");
}

Result setAutostart(bool on, const QString& programPath, const QStringList& args) {
    const QString path = autostartFilePath();
    // Turning off skips the command checks; an entry that is already gone counts as success.
    if (!on) {
        if (QFile::exists(path) && !QFile::remove(path)) {
            return Result::failure(ErrorCode::WriteFailed,
                                   QStringLiteral("The autostart entry \"%1\" cannot be removed.").arg(path));
        }
        return Result::success();
    }
    if (!QDir::isAbsolutePath(programPath)) {
        return Result::failure(
            ErrorCode::BadPath,
            QStringLiteral("The program \"%1\" is not an absolute path.").arg(programPath));
    }
    const QStringList words = QStringList{programPath} + args;
    if (!fitsExecValue(words)) {
        return Result::failure(ErrorCode::BadArgument,
                               QStringLiteral("The autostart command holds a control character."));
    }
    // The checks come first, so a refused command leaves neither folder nor file behind.
    if (!QDir().mkpath(autostartDirectory())) {
        return Result::failure(ErrorCode::WriteFailed,
                               QStringLiteral("The folder \"%1\" cannot be made.").arg(autostartDirectory()));
    }
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=%1\n"
                                        "Exec=%2\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(kAppTitle, execValue(words));
    // QSaveFile writes a temporary file and renames it on commit, so an existing entry is replaced
    // whole or left as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        return Result::failure(
            ErrorCode::WriteFailed,
            QStringLiteral("The autostart entry \"%1\" cannot be written: %2").arg(path, file.errorString()));
    }
    return Result::success();
}

bool isAutostart() {
    // An Exec value that parses to no words counts as off.
    const std::optional<QStringList> command = autostartCommand();
    return command && !command->isEmpty();
}

std::optional<QStringList> autostartCommand() {
    const std::optional<QString> text = readEntry();
    if (!text || switchedOff(*text)) {
        return std::nullopt;
    }
    const std::optional<QString> exec = desktopEntryValue(*text, QStringLiteral("Exec"));
    if (!exec) {
        return std::nullopt;
    }
    return parseExecValue(*exec);
}

} // namespace zolt::shell
