#pragma once

#include <QFile>
#include <QString>

#include <sqlite3.h>

namespace zolt::test {

// Another program's write transaction on a settings database, as a shell
// left in BEGIN IMMEDIATE or a backup tool holds it: readers go on, every
// other writer finds the database locked until release(). Targets that use
// it link SQLite::SQLite3.
class SettingsWriteLock {
public:
    explicit SettingsWriteLock(const QString& dbPath) {
        if (sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK)
            return;
        held_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~SettingsWriteLock() {
        release();
        sqlite3_close(db_);
    }
    SettingsWriteLock(const SettingsWriteLock&) = delete;
    SettingsWriteLock& operator=(const SettingsWriteLock&) = delete;

    bool held() const { return held_; }
    void release() {
        if (held_)
            sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        held_ = false;
    }

private:
    sqlite3* db_ = nullptr;
    bool held_ = false;
};

} // namespace zolt::test
