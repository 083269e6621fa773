#include "platform/settings/SettingsStore.h"

#include "platform/settings/StoreSql.h"

namespace zolt::settings {

using namespace sql;

void SettingsStore::dropCachedValues() {
    cachedValues_.clear();
    derived_.clear();
    ++generation_;
}

void SettingsStore::checkCachedValues() {
    // A read transaction sees no other connection's writes until it ends.
    if (batch_ && batchChecked_)
        return;
    sqlite3_stmt* st = prepare("PRAGMA data_version");
    qint64 version = -1;
    if (st) {
        StatementUse use(st);
        if (sqlite3_step(st) == SQLITE_ROW)
            version = sqlite3_column_int64(st, 0);
    }
    if (version < 0 || version != cachedVersion_)
        dropCachedValues();
    cachedVersion_ = version;
    batchChecked_ = batch_ != nullptr && version >= 0;
}

const std::any* SettingsStore::derived(const void* tag) {
    settle(false);
    if (!db_)
        return nullptr;
    checkCachedValues();
    const auto found = derived_.constFind(tag);
    return found == derived_.cend() ? nullptr : &*found;
}

void SettingsStore::keepDerived(const void* tag, std::any made, quint64 madeAt) {
    // Kept only while a write by another connection can be told.
    if (db_ && cachedVersion_ >= 0 && madeAt == generation_)
        derived_.insert(tag, std::move(made));
}

const SettingsStore::CachedKey* SettingsStore::cachedKey(long hive, const QString& path) {
    if (!db_)
        return nullptr;
    // The options of every call read the same few keys: they are read from
    // the database again only after a write.
    checkCachedValues();
    if (cachedVersion_ < 0)
        return nullptr;
    const QPair<long, QString> cacheKey(hive, foldedKeyPath(path));
    auto cached = cachedValues_.constFind(cacheKey);
    if (cached == cachedValues_.cend()) {
        CachedKey key{readValues(hive, path), {}};
        if (key.values)
            overlayKept(hive, path, &*key.values);
        // A few names are compared one by one faster than hashed.
        constexpr qsizetype kIndexedFrom = 16;
        if (key.values && key.values->size() >= kIndexedFrom) {
            key.byName.reserve(key.values->size());
            for (qsizetype i = 0; i < key.values->size(); ++i)
                key.byName.insert(foldedName(key.values->at(i).first), i);
        }
        cached = cachedValues_.insert(cacheKey, std::move(key));
    }
    return &*cached;
}

} // namespace zolt::settings
