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

// Another program that shuts every other reader out of a settings database
// too, as a shell with locking_mode=EXCLUSIVE does once it has read: no
// other connection can so much as read it until release().
class SettingsExclusiveLock {
public:
    explicit SettingsExclusiveLock(const QString& dbPath) {
        if (sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK)
            return;
        held_ = sqlite3_exec(db_, "PRAGMA locking_mode=EXCLUSIVE; SELECT count(*) FROM keys", nullptr,
                             nullptr, nullptr) == SQLITE_OK;
    }
    ~SettingsExclusiveLock() { release(); }
    SettingsExclusiveLock(const SettingsExclusiveLock&) = delete;
    SettingsExclusiveLock& operator=(const SettingsExclusiveLock&) = delete;

    bool held() const { return held_; }
    // The lock goes with the connection.
    void release() {
        sqlite3_close(db_);
        db_ = nullptr;
        held_ = false;
    }

private:
    sqlite3* db_ = nullptr;
    bool held_ = false;
};

} // namespace zolt::test
