/*
 * Sets up a temporary installation with its own settings store made current, then builds the
 * shared desktop variables for it and makes them current through a scope. TearDown undoes these
 * steps in reverse order and restores whichever store was current before. The other helpers read
 * or delete the values under a settings sub-key.
 */
#include "tests/desktop/support/DesktopFixture.h"

#include "common/AppFolder.h"
#include "platform/settings/RegistryRoutines.h"

namespace zolt::desktop::test {

void DesktopFixture::SetUp() {
    ASSERT_TRUE(install_.ok());
    ASSERT_TRUE(store_.open(settingsDatabasePath(install_.path()), initialSettingsPath(install_.path())))
        << qPrintable(store_.errorText());
    // The previous instance is saved so TearDown can restore it instead of leaving a pointer to
    // this fixture's store.
    previousStore_ = settings::SettingsStore::instance();
    settings::SettingsStore::setInstance(&store_);
    globals_ = std::make_unique<DesktopGlobals>(install_.path());
    globals_->gsAppTitle = kAppTitle;
    globals_->gsAppVersion = QStringLiteral("2.0.8.0");
    globals_->setDialogAnswers(&answers_);
    scope_ = std::make_unique<ScopedGlobals>(*globals_);
}

void DesktopFixture::TearDown() {
    // The scope goes before the globals it refers to, and the store is switched back last.
    scope_.reset();
    globals_.reset();
    settings::SettingsStore::setInstance(previousStore_);
}

QString DesktopFixture::rootValue(const QString& name) const {
    return appSettings().text(name);
}

QMap<QString, QString> DesktopFixture::storedValues(const QString& subkey) const {
    RegistryRoutines reg = appSettings(subkey);
    QMap<QString, QString> values;
    // Each listed name is read back as text, so the map holds exactly the names the sub-key has
    // now.
    for (const QString& name : reg.EnumRegistryValues(settings::HKEY_LOCAL_MACHINE, reg.currentKey()))
        values.insert(name, reg.text(name));
    return values;
}

void DesktopFixture::emptyKey(const QString& subkey) const {
    RegistryRoutines reg = appSettings(subkey);
    for (const QString& name : reg.EnumRegistryValues(settings::HKEY_LOCAL_MACHINE, reg.currentKey()))
        reg.DeleteValue(name);
}

} // namespace zolt::desktop::test
