#pragma once

#include "tests/support/TempInstall.h"

#include <QString>

#include <optional>

namespace zolt::test {

// Settings of a temporary installation, written while the service may run:
// the key is made when missing; a missing value deletes the setting.
void setSetting(const TempInstall& home, const QString& subkey, const QString& name,
                const std::optional<QString>& value);
// A setting as the programs read it; "<no database>" when there is none yet.
QString getSetting(const TempInstall& home, const QString& subkey, const QString& name);

} // namespace zolt::test
