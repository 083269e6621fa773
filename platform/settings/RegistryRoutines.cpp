/*
 * Gives callers a registry-style API over SettingsStore: set hkey, KeyRoot and Subkey, and the
 * methods read and write values of the joined key. Values are stored as typed bytes. valueOf turns
 * them into a QVariant by type, and SetRegistryValue turns a QVariant back into bytes the same
 * way. A missing store, key or value falls back to a default or false rather than an error. text,
 * number and flag build on GetRegistryValue for readers that want plain values.
 */
#include "platform/settings/RegistryRoutines.h"

#include <QRegularExpression>

#include <algorithm>

namespace zolt {

using namespace settings;

namespace {

// Replaces each %NAME% with that environment variable. An unset name stays as written: with
// HOME=/h, "%HOME%/x" gives "/h/x", and "%NOPE%" is left unchanged. "%%" never matches.
QString expandEnvironment(const QString& text) {
    static const QRegularExpression reference(QStringLiteral("%([^%]+)%"));
    QString result;
    qsizetype last = 0;
    auto it = reference.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        result += text.mid(last, m.capturedStart() - last);
        const QByteArray value = qgetenv(m.captured(1).toLocal8Bit().constData());
        result += value.isNull() ? m.captured(0) : QString::fromLocal8Bit(value);
        last = m.capturedEnd();
    }
    return result + text.mid(last);
}

QString joinKey(const QString& root, const QString& sub) {
    // Normalizing drops the extra separator: root "A\B" with an empty sub gives "A\B".
    return normalizeKeyPath(root + QLatin1Char('\\') + sub);
}

// A stored value as the readers see it; fallback when it holds nothing readable.
QVariant valueOf(const StoredValue& stored, const QVariant& fallback) {
    QVariant result = fallback;
    // No data gives the fallback for every type.
    if (!stored.data)
        return result;
    const QByteArray& data = *stored.data;
    switch (stored.type) {
    case REG_SZ:
        result = QString::fromUtf8(data);
        break;
    case REG_EXPAND_SZ:
        result = expandEnvironment(QString::fromUtf8(data));
        break;
    case REG_BINARY:
        result = data;
        break;
    case REG_DWORD:
        if (data.size() == 4) {
            quint32 n = 0;
            // Little-endian: bytes 01 00 00 00 give 1, and FF FF FF FF give -1. Any size other
            // than 4 keeps the fallback.
            for (int i = 3; i >= 0; --i)
                n = (n << 8) | quint8(data.at(i));
            result = qint32(n);
        }
        break;
    case REG_MULTI_SZ: {
        QString texts = QString::fromUtf8(data);
        // Trailing NULs are dropped. Text that ends up empty, or starts with a NUL, reads as the
        // fallback.
        while (texts.endsWith(QChar(0)))
            texts.chop(1);
        if (!texts.isEmpty() && texts.at(0) != QChar(0))
            result = texts;
        break;
    }
    default:
        break;
    }
    return result;
}

} // namespace

long settingNumber(const QString& text) {
    bool ok = false;
    // Whitespace is trimmed first: " 42 " gives 42, while "4x" and "" give 0.
    const long n = text.trimmed().toLong(&ok);
    return ok ? n : 0;
}

RegistryRoutines::RegistryRoutines() : store_(SettingsStore::instance()) {}
RegistryRoutines::RegistryRoutines(SettingsStore* store) : store_(store) {}

QString RegistryRoutines::currentKey() const {
    // Subkey is joined under KeyRoot: KeyRoot "R" and Subkey "S" give "R\S".
    return joinKey(KeyRoot, Subkey);
}

bool RegistryRoutines::KeyExists() {
    return store_ && store_->keyExists(hkey, currentKey());
}

QString RegistryRoutines::CreateKey(const std::optional<QString>& KeyName) {
    // A given KeyName is joined under KeyRoot, not under Subkey.
    const QString key = KeyName ? joinKey(KeyRoot, *KeyName) : currentKey();
    return store_ && store_->createKey(hkey, key) ? QStringLiteral("0") : QString();
}

long RegistryRoutines::DeleteKey(const QString& KeyName) {
    if (store_)
        store_->deleteKey(hkey, joinKey(KeyRoot, KeyName));
    // Returns 0 whether or not the key was deleted.
    return 0;
}

long RegistryRoutines::DeleteValue(const QString& ValueName) {
    return store_ ? store_->deleteValue(hkey, currentKey(), ValueName) : ERROR_ACCESS_DENIED;
}

QStringList RegistryRoutines::EnumRegistryKeys(long hive, const QString& KeyName) {
    // KeyName is the full path as given, not joined to KeyRoot.
    return store_ ? store_->subKeys(hive, KeyName).value_or(QStringList()) : QStringList();
}

QStringList RegistryRoutines::EnumRegistryValues(long hive, const QString& KeyName) {
    return store_ ? store_->valueNames(hive, KeyName).value_or(QStringList()) : QStringList();
}

QVariant RegistryRoutines::GetRegistryValue(const QString& ValueName, const QVariant& DefaultValue) {
    StoredValue stored;
    if (!store_ || store_->value(hkey, currentKey(), ValueName, &stored) != SettingsStore::Lookup::Found)
        return DefaultValue;
    return valueOf(stored, DefaultValue);
}

QHash<QString, QVariant> RegistryRoutines::GetRegistryValues() {
    // Values that read as nothing, such as a DWORD of the wrong size, are left out.
    QHash<QString, QVariant> values;
    if (!store_)
        return values;
    const auto stored = store_->values(hkey, currentKey());
    if (!stored)
        return values;
    values.reserve(stored->size());
    for (const auto& [name, value] : *stored) {
        const QVariant read = valueOf(value, QVariant());
        if (read.isValid())
            values.insert(valueNameKey(name), read);
    }
    return values;
}

QString RegistryRoutines::valueNameKey(const QString& ValueName) {
    // Value names compare without regard to ASCII case, as the store compares them.
    const auto upper = [](QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); };
    const auto first = std::find_if(ValueName.cbegin(), ValueName.cend(), upper);
    // Without an ASCII capital the name is returned as is. Otherwise only letters from the first
    // capital on are lowered: "ColorA" gives "colora", and non-ASCII letters stay as they are.
    if (first == ValueName.cend())
        return ValueName;
    QString key = ValueName;
    for (auto c = key.begin() + (first - ValueName.cbegin()); c != key.end(); ++c) {
        if (upper(*c))
            *c = QChar(c->unicode() + ('a' - 'A'));
    }
    return key;
}

bool RegistryRoutines::SetRegistryValue(const QString& ValueName, const QVariant& Value, long DType) {
    // The key must already exist: a write creates no key.
    if (!store_ || !store_->keyExists(hkey, currentKey()))
        return false;
    switch (DType) {
    case REG_SZ:
    case REG_EXPAND_SZ:
    case REG_MULTI_SZ:
        return store_->setValue(hkey, currentKey(), ValueName, int(DType), Value.toString().toUtf8());
    case REG_BINARY:
        return store_->setValue(hkey, currentKey(), ValueName, REG_BINARY, Value.toByteArray());
    case REG_DWORD: {
        // Cut to 32 bits and stored little-endian: -1 becomes FF FF FF FF.
        const quint32 n = quint32(Value.toLongLong());
        QByteArray bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[i] = char((n >> (8 * i)) & 0xFF);
        return store_->setValue(hkey, currentKey(), ValueName, REG_DWORD, bytes);
    }
    default:
        return true;
    }
}

// This machine's settings are the only ones reachable: every other computer
// answers as a hive that cannot be reached.
QVariant RegistryRoutines::ReadRemoteRegistryValue(const QString&, long, const QString&,
                                                   const std::optional<QString>&) {
    return QStringLiteral("Error!");
}

bool RegistryRoutines::WriteRemoteRegistryValue(const QString&, long, const QString&, const QVariant&, long,
                                                const std::optional<QString>&) {
    return false;
}

QString RegistryRoutines::TrimNull(QString& item) {
    // Cuts item itself at its first NUL and returns a copy: "ab\0cd" gives "ab".
    const qsizetype nul = item.indexOf(QChar(0));
    if (nul >= 0)
        item.truncate(nul);
    return item;
}

QString RegistryRoutines::text(const QString& ValueName) {
    return GetRegistryValue(ValueName).toString();
}

long RegistryRoutines::number(const QString& ValueName) {
    return settingNumber(text(ValueName));
}

bool RegistryRoutines::flag(const QString& ValueName) {
    return number(ValueName) != 0;
}

RegistryRoutines appSettings(const QString& subkey) {
    // A store of settings under the product root, with subkey as its current key.
    RegistryRoutines reg;
    reg.hkey = HKEY_LOCAL_MACHINE;
    reg.KeyRoot = kSettingsRoot;
    reg.Subkey = subkey;
    return reg;
}

} // namespace zolt
