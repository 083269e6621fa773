#include "common/AppFolder.h"

#include <QDir>
#include <QFileInfo>

namespace zolt {

QString appFolder() {
    const QByteArray home = qgetenv("ZOLT_HOME");
    if (home.isEmpty()) {
        static const QString own =
            QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
        return own;
    }
    // Read at every call (tests point one process at several folders), made
    // absolute once for each; a relative one follows the working folder.
    thread_local QByteArray lastHome;
    thread_local QString lastFolder;
    if (home.startsWith('/') && home == lastHome)
        return lastFolder;
    lastHome = home;
    lastFolder = QDir::cleanPath(QDir(QString::fromLocal8Bit(home)).absolutePath());
    return lastFolder;
}

QString settingsDatabasePath(const QString& folder) {
    return folder + QStringLiteral("/Settings.db");
}

QString keptChoicesPath(const QString& folder) {
    return folder + QStringLiteral("/Data/.Reserve/settings");
}

QString initialSettingsPath(const QString& folder) {
    return folder + QStringLiteral("/InitialSettings.json");
}

} // namespace zolt
