#pragma once

#include "platform/settings/SettingsStore.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace zolt {

using settings::HKEY_CLASSES_ROOT;
using settings::HKEY_CURRENT_USER;
using settings::HKEY_LOCAL_MACHINE;

// Product title and the settings root every program shares.
inline const QString kAppTitle = QStringLiteral("Zolt 2.0 - Varnet Edition");
inline const QString kSettingsRoot = QStringLiteral("SOFTWARE\\Brannock\\") + kAppTitle;

// Access to the settings tree: set hkey, KeyRoot and Subkey, then read and
// write values of the current key. No failure leaves the class; a missing key
// or value reads as the default, a write into a missing key returns false and
// creates nothing.
class RegistryRoutines {
public:
    // Uses the program's settings store.
    RegistryRoutines();
    explicit RegistryRoutines(settings::SettingsStore* store);

    long hkey = HKEY_LOCAL_MACHINE;
    QString KeyRoot;
    QString Subkey;

    bool KeyExists();
    // "0" when the key exists afterwards, "" when it cannot be created.
    QString CreateKey(const std::optional<QString>& KeyName = std::nullopt);
    long DeleteKey(const QString& KeyName);
    long DeleteValue(const QString& ValueName);
    QStringList EnumRegistryKeys(long hkey, const QString& KeyName);
    QStringList EnumRegistryValues(long hkey, const QString& KeyName);
    // Text for REG_SZ, REG_EXPAND_SZ (expanded) and REG_MULTI_SZ (NUL separated),
    // a byte array for REG_BINARY, a 32-bit number for REG_DWORD.
    QVariant GetRegistryValue(const QString& ValueName, const QVariant& DefaultValue = QVariant());
    // Every value of the current key that GetRegistryValue would read as
    // something, by valueNameKey of its name: a reader of many values of one
    // key asks the store once.
    QHash<QString, QVariant> GetRegistryValues();
    // A value name as GetRegistryValues' keys hold it (ASCII letters in lower case).
    static QString valueNameKey(const QString& ValueName);
    bool SetRegistryValue(const QString& ValueName, const QVariant& Value, long DType = settings::REG_SZ);
    QVariant ReadRemoteRegistryValue(const QString& sRemoteComputer, long hkey, const QString& ValueName,
                                     const std::optional<QString>& KeyPath = std::nullopt);
    bool WriteRemoteRegistryValue(const QString& sRemoteComputer, long hkey, const QString& ValueName,
                                  const QVariant& Value, long DType,
                                  const std::optional<QString>& KeyPath = std::nullopt);
    static QString TrimNull(QString& item);

    // Conveniences for the readers: a missing value is "", 0 or false.
    QString text(const QString& ValueName);
    long number(const QString& ValueName);
    bool flag(const QString& ValueName);

    QString currentKey() const;
    // The store read and written; nullptr when the program has none.
    settings::SettingsStore* store() const { return store_; }

private:
    settings::SettingsStore* store_;
};

// The settings object every window starts from: HKEY_LOCAL_MACHINE and the product root.
RegistryRoutines appSettings(const QString& subkey = QString());

// Settings values are text; a number that does not read whole is 0, as the readers expect.
long settingNumber(const QString& text);

} // namespace zolt
