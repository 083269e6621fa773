#include "common/AppFolder.h"

#include <QDir>
#include <QFileInfo>

namespace zolt {

QString appFolder() {
    const QByteArray home = qgetenv("ZOLT_HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(QDir(QString::fromLocal8Bit(home)).absolutePath());
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    return QFileInfo(self.symLinkTarget()).absolutePath();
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
