#pragma once

#include <QString>

namespace zolt::svcmgr {

// Name of the answering service's unit.
inline const QString kServiceUnitName = QStringLiteral("zoltsvc.service");

// The unit file that runs the answering service of an installation folder as a
// notify-type service: readiness comes from the program itself, a stop is a
// SIGTERM, and the installation folder is handed over in ZOLT_HOME. With
// lingerSwitchedOn it notes that its installation switched lingering on.
QString serviceUnitText(const QString& installationFolder, const QString& description,
                        bool lingerSwitchedOn = false);

// The unit file of serviceUnitText notes that lingering was switched on for it.
bool unitSwitchedLingerOn(const QString& unitText);

// The installation folder a unit file of serviceUnitText hands over in
// ZOLT_HOME; empty when the text carries none.
QString unitInstallationFolder(const QString& unitText);

} // namespace zolt::svcmgr
