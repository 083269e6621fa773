#pragma once

// What the settings store's files share about SQLite: result codes, binding
// and reading text, names compared as the tree compares them.

#include "platform/settings/SettingsStore.h"

#include <QString>

#include <sqlite3.h>

#include <cerrno>

namespace zolt::settings::sql {

// How long a statement waits for another connection's lock, unless the store
// keeps its writes while the database is locked.
constexpr int kBusyWaitMs = 10000;

// Result codes that report a failure (not a row, not the end of one).
inline bool isError(int code) {
    const int primary = code & 0xff;
    return primary != SQLITE_OK && primary != SQLITE_ROW && primary != SQLITE_DONE;
}

inline bool isBusy(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// A full disk, however the library words it: its own "full", or an I/O
// error whose cause is a full disk (the shared-memory file cannot grow).
inline bool isNoRoom(sqlite3* db, int code) {
    const int primary = code & 0xff;
    const int cause = db ? sqlite3_system_errno(db) : 0;
    return primary == SQLITE_FULL || (primary == SQLITE_IOERR && (cause == ENOSPC || cause == EDQUOT));
}

inline bool knownHive(long hive) {
    return hive == HKEY_CLASSES_ROOT || hive == HKEY_CURRENT_USER || hive == HKEY_LOCAL_MACHINE;
}

inline void bindText(sqlite3_stmt* st, int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(st, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// Key paths and value names compare as SQLite's NOCASE does: ASCII letters
// without regard to case, everything else as it is.
inline char16_t foldAscii(char16_t c) {
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

inline bool sameName(const QString& a, const QString& b) {
    if (a.size() != b.size())
        return false;
    const char16_t* x = reinterpret_cast<const char16_t*>(a.constData());
    const char16_t* y = reinterpret_cast<const char16_t*>(b.constData());
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (x[i] != y[i] && foldAscii(x[i]) != foldAscii(y[i]))
            return false;
    }
    return true;
}

inline QString foldedName(QString name) {
    for (QChar& c : name)
        c = QChar(foldAscii(c.unicode()));
    return name;
}

inline QString foldedKeyPath(const QString& path) {
    return foldedName(normalizeKeyPath(path));
}

inline QString columnText(sqlite3_stmt* st, int column) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, column)),
                             sqlite3_column_bytes(st, column));
}

// Resets a cached statement however the caller leaves.
struct StatementUse {
    sqlite3_stmt* st;
    explicit StatementUse(sqlite3_stmt* s) : st(s) {}
    ~StatementUse() {
        if (st) {
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
        }
    }
};

} // namespace zolt::settings::sql
