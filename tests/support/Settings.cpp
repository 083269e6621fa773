/*
 * Reads and writes single settings of a temporary installation by opening its settings store and
 * going through RegistryRoutines under kSettingsRoot. Each call opens a store of its own, so
 * nothing stays open between calls or across a running service.
 */
#include "tests/support/Settings.h"

#include "common/AppFolder.h"
#include "platform/settings/RegistryRoutines.h"

#include <gtest/gtest.h>

namespace zolt::test {

void setSetting(const TempInstall& home, const QString& subkey, const QString& name,
                const std::optional<QString>& value) {
    settings::SettingsStore store;
    // Unlike getSetting, the initial settings path is passed here. A failed open stops the test
    // with the store's error text, before any key is touched.
    ASSERT_TRUE(store.open(settingsDatabasePath(home.path()), initialSettingsPath(home.path())))
        << qPrintable(store.errorText());
    RegistryRoutines reg(&store);
    reg.KeyRoot = kSettingsRoot;
    reg.Subkey = subkey;
    if (!reg.KeyExists())
        reg.CreateKey(subkey);
    if (value)
        ASSERT_TRUE(reg.SetRegistryValue(name, *value)) << qPrintable(subkey + QLatin1Char('\\') + name);
    else
        reg.DeleteValue(name);
}

QString getSetting(const TempInstall& home, const QString& subkey, const QString& name) {
    settings::SettingsStore store;
    // A failed open is returned as text rather than failing the test, so a check can compare
    // against it.
    if (!store.open(settingsDatabasePath(home.path()), QString()))
        return QStringLiteral("<no database>");
    RegistryRoutines reg(&store);
    reg.KeyRoot = kSettingsRoot;
    reg.Subkey = subkey;
    return reg.text(name);
}

} // namespace zolt::test
