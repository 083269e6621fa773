#pragma once

#include <QString>

namespace zolt {

// The installation folder: ZOLT_HOME when set, else the folder of the running program.
QString appFolder();

// Files of an installation folder.
QString settingsDatabasePath(const QString& folder);
QString initialSettingsPath(const QString& folder);
// The owner's settings choices a full disk has not taken yet, in the reserve.
QString keptChoicesPath(const QString& folder);
// How the journals name that file, and what it is.
inline const QString kKeptChoicesShown = QStringLiteral("\\Data\\.Reserve\\settings");
inline const QString kKeptChoicesMeant = QStringLiteral("the reserve's file of the owner's kept choices");

} // namespace zolt
