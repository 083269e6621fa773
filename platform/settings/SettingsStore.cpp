/*
 * Keeps a registry-like tree of keys and typed values in an SQLite database. In it, keys rows hold
 * a full path and its parent, vals rows point to their key, and both compare names without case.
 * open either opens an existing file or first builds one atomically from JSON seed data, and it
 * reports a damaged, foreign or locked file instead of changing it. On a full disk the store falls
 * back to a read-only copy (readOnlyFull_), and settle tries every two seconds to go writable
 * again. Statements are prepared once and cached. A ReadBatch holds one read transaction, and
 * every write ends it and drops the value cache first.
 */
#include "platform/settings/SettingsStore.h"

#include "platform/settings/StoreSql.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zolt::settings {

using namespace sql;

namespace {

// Set through setInstance and cleared by the destructor of the store it points to.
SettingsStore* gInstance = nullptr;

// Run only when a new file is built. Key paths and value names compare without case, and the three
// INSERTs give each hive an empty-path root row.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS zolt_meta(name TEXT PRIMARY KEY, value TEXT);
CREATE TABLE IF NOT EXISTS keys(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    hive INTEGER NOT NULL,
    path TEXT NOT NULL COLLATE NOCASE,
    parent TEXT NOT NULL COLLATE NOCASE,
    name TEXT NOT NULL,
    UNIQUE(hive, path));
CREATE TABLE IF NOT EXISTS vals(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    key_id INTEGER NOT NULL,
    name TEXT NOT NULL COLLATE NOCASE,
    type INTEGER NOT NULL,
    data BLOB,
    UNIQUE(key_id, name));
INSERT OR IGNORE INTO zolt_meta(name, value) VALUES('format', '1');
INSERT OR IGNORE INTO keys(hive, path, parent, name) VALUES(2147483648, '', '', '');
INSERT OR IGNORE INTO keys(hive, path, parent, name) VALUES(2147483649, '', '', '');
INSERT OR IGNORE INTO keys(hive, path, parent, name) VALUES(2147483650, '', '', '');
)sql";

// The database as a read-only URI that needs no lock and no shared-memory
// file: the main file alone, without the changes still in its log.
QByteArray immutableUri(const QString& dbPath) {
    // Percent-encodes the absolute path but keeps '/'. With immutable=1, SQLite takes no locks and
    // reads the main file only.
    return "file:" + QUrl::toPercentEncoding(QFileInfo(dbPath).absoluteFilePath(), "/") + "?immutable=1";
}

// How long the copy of the settings as they stand waits for other programs' locks.
constexpr int kCopyWaitMs = 500;

// The database with the changes still in its log, copied into memory, when
// the disk has no room for the shared-memory file. An exclusive lock keeps
// the log's index in this process's memory instead of that file; it is held
// only while the copy is made, and nothing is written: no checkpoint, the
// log stays as it is. nullptr when another program is reading it just then.
sqlite3* copyWithLog(const QByteArray& native) {
    // Opened read-write only so that the exclusive locking mode can apply. query_only stops any
    // write through this handle.
    sqlite3* file = nullptr;
    sqlite3* memory = nullptr;
    bool ok = sqlite3_open_v2(native.constData(), &file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                              nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_busy_timeout(file, kCopyWaitMs);
        // Closing must not checkpoint, so the main file stays untouched.
        sqlite3_db_config(file, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        int keep = 1;
        // Keeps the log file from being deleted when this handle closes.
        sqlite3_file_control(file, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
        ok = sqlite3_exec(file, "PRAGMA locking_mode=EXCLUSIVE; PRAGMA query_only=1", nullptr, nullptr,
                          nullptr) == SQLITE_OK &&
             sqlite3_open_v2(":memory:", &memory, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) ==
                 SQLITE_OK;
    }
    if (ok) {
        sqlite3_backup* copy = sqlite3_backup_init(memory, "main", file, "main");
        // One step with -1 copies every page at once.
        ok = copy && sqlite3_backup_step(copy, -1) == SQLITE_DONE;
        // Finished even when the step failed; finishing a null backup does nothing.
        ok = sqlite3_backup_finish(copy) == SQLITE_OK && ok;
    }
    sqlite3_close_v2(file);
    if (!ok) {
        sqlite3_close_v2(memory);
        return nullptr;
    }
    sqlite3_extended_result_codes(memory, 1);
    return memory;
}

// The log holds changes (more than its header) that the main file lacks.
bool logHoldsChanges(const QString& dbPath) {
    constexpr qint64 kLogHeader = 32;
    // A log no larger than its 32-byte header holds no frames.
    return QFileInfo(dbPath + QStringLiteral("-wal")).size() > kLogHeader;
}

// How long a store read as it stands on a full disk waits between tries
// to open the database for writing again.
constexpr auto kRetryWritable = std::chrono::seconds(2);

// Every column the tree's tables must have: a database that lacks one holds
// no settings tree, whatever else it holds.
constexpr const char* kTableProbes[] = {
    "SELECT value FROM zolt_meta WHERE name='format'",
    "SELECT id, hive, path, parent, name FROM keys LIMIT 0",
    "SELECT id, key_id, name, type, data FROM vals LIMIT 0",
};

} // namespace

// Example: "\A\\B\" gives "A\B", and "" stays "". Paths are compared and stored in this form.
QString normalizeKeyPath(const QString& path) {
    // Most paths come in this form already: no separator at either end, none doubled.
    const QLatin1Char separator('\\');
    if (!path.startsWith(separator) && !path.endsWith(separator) && !path.contains(QLatin1String("\\\\")))
        return path;
    QStringList parts;
    for (const QString& part : path.split(QLatin1Char('\\'), Qt::SkipEmptyParts))
        parts << part;
    return parts.join(QLatin1Char('\\'));
}

SettingsStore::SettingsStore() = default;

SettingsStore::~SettingsStore() {
    close();
    if (gInstance == this)
        gInstance = nullptr;
}

SettingsStore* SettingsStore::instance() {
    return gInstance;
}
void SettingsStore::setInstance(SettingsStore* store) {
    gInstance = store;
}

// A batch opens only when there is a connection, no batch is active, no transaction is open and
// BEGIN succeeds. Otherwise store_ is null and the batch does nothing, so a nested batch simply
// reads inside the outer one.
SettingsStore::ReadBatch::ReadBatch(SettingsStore* store) : store_(store) {
    if (store_)
        store_->settle(false);
    if (!store_ || !store_->db_ || store_->batch_ || !sqlite3_get_autocommit(store_->db_) ||
        !store_->run("BEGIN"))
        store_ = nullptr;
    else
        store_->batch_ = this;
}

SettingsStore::ReadBatch::~ReadBatch() {
    // A write may already have ended this batch through endReadBatch.
    if (store_ && store_->batch_ == this)
        store_->endReadBatch();
}

void SettingsStore::endReadBatch() {
    if (!batch_)
        return;
    batch_ = nullptr;
    batchChecked_ = false;
    // Only reads ran: nothing to lose whichever way it ends.
    if (db_ && !sqlite3_get_autocommit(db_))
        run("COMMIT");
}

// Drops kept writes too. closeConnection alone, as settle uses it, keeps them.
void SettingsStore::close() {
    if (keptRetry_)
        keptRetry_->stop();
    kept_.clear();
    closeConnection();
}

void SettingsStore::closeConnection() {
    endReadBatch();
    dropCachedValues();
    // Forces checkCachedValues to read the data version again.
    cachedVersion_ = -1;
    // Cached statements are finalized before the connection closes.
    for (sqlite3_stmt* st : std::as_const(statements_))
        sqlite3_finalize(st);
    statements_.clear();
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    readOnlyFull_ = false;
}

void SettingsStore::fail(const QString& what) {
    error_ = what;
    // After a step that merely found nothing the library's text says there is no error.
    if (db_ && isError(sqlite3_errcode(db_)))
        error_ += QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db_));
}

bool SettingsStore::open(const QString& dbPath, const QString& seedPath) {
    // Resets every state from a previous open, so a failed open leaves no connection behind.
    close();
    error_.clear();
    notice_.clear();
    inUse_ = false;
    path_ = dbPath;
    const QFileInfo info(dbPath);
    if (info.exists())
        return openExisting(dbPath);
    if (!createSeeded(dbPath, seedPath))
        return false;
    return openExisting(dbPath);
}

bool SettingsStore::openExisting(const QString& dbPath) {
    const QByteArray native = QFile::encodeName(dbPath);
    // Checked up front so that a file that cannot be read or written is reported as such, not as
    // damaged.
    if (::access(native.constData(), R_OK | W_OK) != 0) {
        error_ = QStringLiteral("The settings database %1 cannot be read and written: %2")
                     .arg(dbPath, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    QString why;
    db_ = openWritable(native, &why);
    if (!db_) {
        error_ = QStringLiteral("The settings database %1 cannot be opened: %2").arg(dbPath, why);
        return false;
    }

    // A damaged or foreign file must be reported, never repaired by overwriting;
    // one that another program holds locked is only in use.
    sqlite3_busy_timeout(db_, std::max(0, openWaitMs_));
    Check check = checkDatabase();
    sqlite3_busy_timeout(db_, kBusyWaitMs);
    if (check.verdict == Verdict::NoRoom) {
        // The disk has no room for the files that sharing the database
        // takes: it is read as it stands until the disk has room again.
        const QString cause = check.detail;
        // close drops the writable handle before a read-only one is opened.
        close();
        // Read with its log where that can be done; the main file alone,
        // saying so, while another program is reading the database.
        db_ = copyWithLog(native);
        const bool withLog = db_ != nullptr;
        // Falls back to the main file alone when the copy with its log could not be made.
        if (!db_ && sqlite3_open_v2(immutableUri(dbPath).constData(), &db_,
                                    SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                                    nullptr) == SQLITE_OK)
            sqlite3_extended_result_codes(db_, 1);
        if (db_) {
            check = checkDatabase();
            if (check.verdict == Verdict::Sound) {
                readOnlyFull_ = true;
                // settle waits at least two seconds before it tries to open for writing again.
                nextWritableTry_ = std::chrono::steady_clock::now() + kRetryWritable;
                notice_ = QStringLiteral("The disk holding the settings database %1 is full (%2): the "
                                         "settings are read as they stand and cannot be changed until the "
                                         "disk has room")
                              .arg(dbPath, cause);
                // Only when the log was not copied and holds frames do its changes go missing from
                // what is read.
                if (!withLog && logHoldsChanges(dbPath))
                    notice_ += QStringLiteral("; the last changes, still in %1-wal, are not in force until "
                                              "then")
                                   .arg(dbPath);
                return true;
            }
        }
        // The read-only fallback failed, so the open is refused for lack of room, with the first
        // cause.
        check = {Verdict::NoRoom, cause};
    }
    if (check.verdict != Verdict::Sound) {
        const QString what =
            check.verdict == Verdict::InUse
                ? QStringLiteral("The settings database %1 is in use by another program (%2); "
                                 "it was left as it is")
            : check.verdict == Verdict::NoRoom
                ? QStringLiteral("The settings database %1 cannot be opened: the disk is full (%2); "
                                 "it was left as it is")
                : QStringLiteral("The settings database %1 is damaged or not a settings "
                                 "database (%2); it was left as it is");
        error_ = what.arg(dbPath, check.detail);
        // Lets callers tell a locked database from a damaged one.
        inUse_ = check.verdict == Verdict::InUse;
        close();
        return false;
    }
    // Set only after the check, so a file that is refused keeps its journal mode.
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=NORMAL");
    return true;
}

sqlite3* SettingsStore::openWritable(const QByteArray& native, QString* why) {
    sqlite3* db = nullptr;
    // A failed open can still return a handle carrying the error text, so it is closed after the
    // message is taken.
    if (sqlite3_open_v2(native.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        if (why)
            *why = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, kBusyWaitMs);
    sqlite3_extended_result_codes(db, 1);
    // The write-ahead log and its shared-memory file stay when the last
    // program closes the database (the log emptied), so that a start on a
    // full disk finds them and need not make them.
    int keep = 1;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
    sqlite3_exec(db, "PRAGMA journal_size_limit=0", nullptr, nullptr, nullptr);
    return db;
}

bool SettingsStore::writable() {
    // Tries for a writable connection at once, rather than waiting out the two-second pause.
    settle(true);
    if (!readOnlyFull_)
        return true;
    error_ = QStringLiteral("The settings cannot be changed while the disk holding %1 is full").arg(path_);
    return false;
}

// Reads wait for nextWritableTry_ before a new attempt, while writes try at once. Nothing is
// attempted during a read batch, so the batch keeps its connection.
void SettingsStore::settle(bool writing) {
    // Every read and write looks first at what the other program kept.
    followChoices();
    if (!readOnlyFull_ || batch_)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (!writing && now < nextWritableTry_)
        return;
    nextWritableTry_ = now + kRetryWritable;
    sqlite3* db = openWritable(QFile::encodeName(path_), nullptr);
    // The first read makes the shared-memory file, or says the disk has no room yet.
    if (!db || sqlite3_exec(db, "SELECT value FROM zolt_meta WHERE name='format'", nullptr, nullptr,
                            nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return;
    }
    // The changes kept meanwhile stay kept, for the new connection to write.
    closeConnection();
    db_ = db;
    readOnlyFull_ = false;
    notice_.clear();
    exec("PRAGMA synchronous=NORMAL");
}

SettingsStore::Check SettingsStore::checkDatabase() {
    const auto failure = [this](int code, const QString& detail) {
        Check c;
        c.verdict = isBusy(code) ? Verdict::InUse : isNoRoom(db_, code) ? Verdict::NoRoom : Verdict::Damaged;
        // The library's message is used only when the code is an error. Otherwise the caller's
        // detail explains the failure.
        c.detail = isError(code) ? QString::fromUtf8(sqlite3_errmsg(db_)) : detail;
        // Said as the system says it, never as the library's "disk I/O error".
        if (c.verdict == Verdict::NoRoom && sqlite3_system_errno(db_) != 0)
            c.detail = QString::fromLocal8Bit(std::strerror(sqlite3_system_errno(db_)));
        return c;
    };

    sqlite3_stmt* st = nullptr;
    int code = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &st, nullptr);
    if (code != SQLITE_OK) {
        sqlite3_finalize(st);
        return failure(code, QString());
    }
    code = sqlite3_step(st);
    const QString verdict = code == SQLITE_ROW ? columnText(st, 0) : QString();
    sqlite3_finalize(st);
    if (code != SQLITE_ROW)
        return failure(code, QStringLiteral("the integrity check gave no answer"));
    // Any answer other than "ok" counts as damage, and it is cut to 200 characters.
    if (verdict != QStringLiteral("ok"))
        return failure(SQLITE_OK, QStringLiteral("integrity check: ") + verdict.left(200));

    for (const char* probe : kTableProbes) {
        st = nullptr;
        code = sqlite3_prepare_v2(db_, probe, -1, &st, nullptr);
        if (code == SQLITE_OK)
            code = sqlite3_step(st);
        sqlite3_finalize(st);
        if (isError(code))
            return failure(code, QString());
        // The meta table may exist, but without the format row the file is not a settings tree.
        if (probe == kTableProbes[0] && code != SQLITE_ROW)
            return failure(SQLITE_OK, QStringLiteral("it has no format mark"));
    }
    // A default Check, which openExisting takes as sound.
    return {};
}

bool SettingsStore::createSeeded(const QString& dbPath, const QString& seedPath) {
    // Build the database beside its final name, then link it into place so a
    // second process starting at the same moment either sees nothing or the
    // whole seeded tree.
    const QString tmpPath = dbPath + QStringLiteral(".new-%1").arg(::getpid());
    const QByteArray tmpNative = QFile::encodeName(tmpPath);
    ::unlink(tmpNative.constData());
    const int fd = ::open(tmpNative.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        error_ = QStringLiteral("The settings database %1 cannot be created: %2")
                     .arg(dbPath, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    ::close(fd);

    bool ok = sqlite3_open_v2(tmpNative.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                              nullptr) == SQLITE_OK;
    if (!ok)
        fail(QStringLiteral("The settings database %1 cannot be created").arg(dbPath));
    // The schema and the whole seed go in one transaction.
    ok = ok && exec("BEGIN") && exec(kSchema);
    ok = ok && (seedPath.isEmpty() || seedFrom(seedPath));
    ok = ok && exec("COMMIT");
    // Closed before linking, so the linked file is complete.
    close();

    // EEXIST means another process linked its database first: this one counts as success, and that
    // database is opened.
    if (ok && ::link(tmpNative.constData(), QFile::encodeName(dbPath).constData()) != 0 && errno != EEXIST) {
        error_ = QStringLiteral("The settings database %1 cannot be created: %2")
                     .arg(dbPath, QString::fromLocal8Bit(std::strerror(errno)));
        ok = false;
    }
    ::unlink(tmpNative.constData());
    return ok;
}

// Expects {"hive": name, "root": path, "keys": [{"key": sub, "values": [[name, text], ...]}]}.
// Every value is stored as REG_SZ text in UTF-8. An unknown hive name means HKEY_LOCAL_MACHINE.
bool SettingsStore::seedFrom(const QString& seedPath) {
    QFile file(seedPath);
    if (!file.open(QIODevice::ReadOnly)) {
        error_ =
            QStringLiteral("The initial settings %1 cannot be read: %2").arg(seedPath, file.errorString());
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (doc.isNull() || !doc.isObject()) {
        error_ = QStringLiteral("The initial settings %1 are not valid: %2")
                     .arg(seedPath, parseError.errorString());
        return false;
    }
    const QJsonObject top = doc.object();
    const QString hiveName = top.value(QStringLiteral("hive")).toString();
    long hive = HKEY_LOCAL_MACHINE;
    if (hiveName == QStringLiteral("HKEY_CURRENT_USER"))
        hive = HKEY_CURRENT_USER;
    else if (hiveName == QStringLiteral("HKEY_CLASSES_ROOT"))
        hive = HKEY_CLASSES_ROOT;
    const QString root = normalizeKeyPath(top.value(QStringLiteral("root")).toString());
    const QJsonArray keys = top.value(QStringLiteral("keys")).toArray();
    if (!insertKeyChain(hive, root))
        return false;
    for (const QJsonValue& entry : keys) {
        const QJsonObject key = entry.toObject();
        const QString sub = normalizeKeyPath(key.value(QStringLiteral("key")).toString());
        // An empty or missing "key" puts the values on the root itself.
        const QString path = sub.isEmpty() ? root : normalizeKeyPath(root + QLatin1Char('\\') + sub);
        if (!insertKeyChain(hive, path))
            return false;
        for (const QJsonValue& pair : key.value(QStringLiteral("values")).toArray()) {
            const QJsonArray nv = pair.toArray();
            // Each value must be a pair of two strings, or the seed fails as a whole.
            if (nv.size() != 2 || !nv.at(0).isString() || !nv.at(1).isString()) {
                error_ = QStringLiteral("The initial settings %1 hold a malformed value under \"%2\"")
                             .arg(seedPath, sub);
                return false;
            }
            if (!setValue(hive, path, nv.at(0).toString(), REG_SZ, nv.at(1).toString().toUtf8()))
                return false;
        }
    }
    return true;
}

bool SettingsStore::exec(const char* sql) {
    char* message = nullptr;
    // Runs every statement in sql, unlike run, which steps one cached statement.
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        error_ = QString::fromUtf8(message ? message : "unknown error");
        sqlite3_free(message);
        return false;
    }
    return true;
}

bool SettingsStore::run(const char* sql) {
    sqlite3_stmt* st = prepare(sql);
    if (!st)
        return false;
    StatementUse use(st);
    // Only SQLITE_DONE counts, so a statement that returns rows fails here.
    if (sqlite3_step(st) != SQLITE_DONE) {
        fail(QStringLiteral("A settings statement failed"));
        return false;
    }
    return true;
}

sqlite3_stmt* SettingsStore::prepare(const char* sql) {
    if (!db_)
        return nullptr;
    if (sqlite3_stmt* cached = statements_.value(sql))
        return cached;
    sqlite3_stmt* st = nullptr;
    // Persistent because the statement is cached for the life of the connection. A failure returns
    // nullptr with error_ set.
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
        fail(QStringLiteral("A settings query failed"));
        return nullptr;
    }
    statements_.insert(sql, st);
    return st;
}

std::optional<qint64> SettingsStore::keyId(long hive, const QString& path) {
    // An unknown hive never matches a key.
    if (!knownHive(hive))
        return std::nullopt;
    sqlite3_stmt* st = prepare("SELECT id FROM keys WHERE hive=?1 AND path=?2");
    if (!st)
        return std::nullopt;
    StatementUse use(st);
    sqlite3_bind_int64(st, 1, hive);
    bindText(st, 2, normalizeKeyPath(path));
    if (sqlite3_step(st) != SQLITE_ROW)
        return std::nullopt;
    return sqlite3_column_int64(st, 0);
}

// Creates every missing ancestor: "A\B\C" adds "A" with parent "", then "A\B" with parent "A",
// then "A\B\C". Existing rows are left as they are, and an empty path adds nothing and succeeds.
bool SettingsStore::insertKeyChain(long hive, const QString& path) {
    sqlite3_stmt* st =
        prepare("INSERT INTO keys(hive, path, parent, name) VALUES(?1, ?2, ?3, ?4) ON CONFLICT DO NOTHING");
    if (!st)
        return false;
    QString walked;
    for (const QString& part : normalizeKeyPath(path).split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
        const QString parent = walked;
        walked = walked.isEmpty() ? part : walked + QLatin1Char('\\') + part;
        StatementUse use(st);
        sqlite3_bind_int64(st, 1, hive);
        bindText(st, 2, walked);
        bindText(st, 3, parent);
        bindText(st, 4, part);
        if (sqlite3_step(st) != SQLITE_DONE) {
            fail(QStringLiteral("A settings key cannot be created"));
            return false;
        }
    }
    return true;
}

bool SettingsStore::keyExists(long hive, const QString& path) {
    settle(false);
    return keyId(hive, path).has_value();
}

bool SettingsStore::createKey(long hive, const QString& path) {
    endReadBatch();
    dropCachedValues();
    if (!writable())
        return false;
    if (!db_ || !knownHive(hive))
        return false;
    if (!exec("BEGIN IMMEDIATE"))
        return false;
    if (!insertKeyChain(hive, path)) {
        exec("ROLLBACK");
        return false;
    }
    // Success is read back from the database after the commit.
    return exec("COMMIT") && keyExists(hive, path);
}

bool SettingsStore::deleteKey(long hive, const QString& path) {
    endReadBatch();
    dropCachedValues();
    if (!writable())
        return false;
    const QString key = normalizeKeyPath(path);
    // An empty path would be a hive root, which cannot be deleted.
    if (!db_ || key.isEmpty())
        return false;
    if (!exec("BEGIN IMMEDIATE"))
        return false;
    bool deleted = false;
    if (const auto id = keyId(hive, key)) {
        sqlite3_stmt* children =
            prepare("SELECT 1 FROM keys WHERE hive=?1 AND parent=?2 AND path<>'' LIMIT 1");
        // Starts out true, so a failed prepare leaves the key in place.
        bool hasChildren = true;
        if (children) {
            StatementUse use(children);
            sqlite3_bind_int64(children, 1, hive);
            bindText(children, 2, key);
            hasChildren = sqlite3_step(children) == SQLITE_ROW;
        }
        sqlite3_stmt* dropValues = prepare("DELETE FROM vals WHERE key_id=?1");
        sqlite3_stmt* dropKey = prepare("DELETE FROM keys WHERE id=?1");
        // Only a leaf key is deleted, together with its values. Any other case rolls back.
        if (!hasChildren && dropValues && dropKey) {
            StatementUse a(dropValues);
            sqlite3_bind_int64(dropValues, 1, *id);
            StatementUse b(dropKey);
            sqlite3_bind_int64(dropKey, 1, *id);
            deleted = sqlite3_step(dropValues) == SQLITE_DONE && sqlite3_step(dropKey) == SQLITE_DONE;
        }
    }
    if (!exec(deleted ? "COMMIT" : "ROLLBACK"))
        return false;
    return deleted;
}

std::optional<QStringList> SettingsStore::subKeys(long hive, const QString& path) {
    settle(false);
    if (!keyId(hive, path))
        return std::nullopt;
    // ORDER BY id lists subkeys in the order they were created.
    sqlite3_stmt* st = prepare("SELECT name FROM keys WHERE hive=?1 AND parent=?2 AND path<>'' ORDER BY id");
    if (!st)
        return std::nullopt;
    StatementUse use(st);
    sqlite3_bind_int64(st, 1, hive);
    bindText(st, 2, normalizeKeyPath(path));
    QStringList names;
    while (sqlite3_step(st) == SQLITE_ROW)
        names << columnText(st, 0);
    return names;
}

std::optional<QStringList> SettingsStore::valueNames(long hive, const QString& path) {
    settle(false);
    const auto id = keyId(hive, path);
    if (!id)
        return std::nullopt;
    sqlite3_stmt* st = prepare("SELECT name FROM vals WHERE key_id=?1 ORDER BY id");
    if (!st)
        return std::nullopt;
    StatementUse use(st);
    sqlite3_bind_int64(st, 1, *id);
    QStringList names;
    while (sqlite3_step(st) == SQLITE_ROW)
        names << columnText(st, 0);
    // Kept writes add names, or remove them, before they reach the database.
    if (!kept_.empty()) {
        QList<std::pair<QString, StoredValue>> listed;
        for (const QString& name : std::as_const(names))
            listed.append({name, StoredValue{}});
        overlayKept(hive, path, &listed);
        names.clear();
        for (const auto& value : std::as_const(listed))
            names << value.first;
    }
    return names;
}

SettingsStore::Lookup SettingsStore::value(long hive, const QString& path, const QString& name,
                                           StoredValue* out) {
    settle(false);
    if (!knownHive(hive))
        return Lookup::NoKey;
    // Kept writes come first, because the database does not hold them yet.
    if (const KeptWrite* kept = keptFor(hive, path, name)) {
        if (kept->remove)
            return Lookup::NoValue;
        if (out)
            *out = StoredValue{kept->type, kept->data};
        return Lookup::Found;
    }
    // A single value is read mostly from a key read lately, or read again soon.
    if (const CachedKey* cached = cachedKey(hive, path)) {
        // A cached entry without values means the key does not exist.
        if (!cached->values)
            return Lookup::NoKey;
        const QList<std::pair<QString, StoredValue>>& values = *cached->values;
        qsizetype at = -1;
        if (!cached->byName.isEmpty()) {
            at = cached->byName.value(foldedName(name), -1);
        } else {
            const auto found = std::find_if(values.cbegin(), values.cend(),
                                            [&](const auto& value) { return sameName(value.first, name); });
            at = found == values.cend() ? -1 : found - values.cbegin();
        }
        if (at < 0)
            return Lookup::NoValue;
        if (out)
            *out = values.at(at).second;
        return Lookup::Found;
    }
    // The key and its value in one statement: a row tells the key exists, a
    // value id that the value does.
    sqlite3_stmt* st =
        prepare("SELECT v.id, v.type, v.data FROM keys k "
                "LEFT JOIN vals v ON v.key_id=k.id AND v.name=?3 WHERE k.hive=?1 AND k.path=?2");
    if (!st)
        return Lookup::NoKey;
    StatementUse use(st);
    sqlite3_bind_int64(st, 1, hive);
    bindText(st, 2, normalizeKeyPath(path));
    bindText(st, 3, name);
    if (sqlite3_step(st) != SQLITE_ROW)
        return Lookup::NoKey;
    // The key row exists but the LEFT JOIN found no value.
    if (sqlite3_column_type(st, 0) == SQLITE_NULL)
        return Lookup::NoValue;
    if (out) {
        out->type = sqlite3_column_int(st, 1);
        if (sqlite3_column_type(st, 2) == SQLITE_NULL) {
            out->data.reset();
        } else {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(st, 2));
            out->data = QByteArray(bytes, sqlite3_column_bytes(st, 2));
        }
    }
    return Lookup::Found;
}

std::optional<QList<std::pair<QString, StoredValue>>> SettingsStore::values(long hive, const QString& path) {
    settle(false);
    if (!knownHive(hive))
        return std::nullopt;
    if (const CachedKey* cached = cachedKey(hive, path))
        return cached->values;
    // Read directly when there is no cache, for example during the read-only fallback before the
    // version is known.
    KeyValues found = readValues(hive, path);
    if (found)
        overlayKept(hive, path, &*found);
    return found;
}

// Returns nullopt when the key is missing, and an empty list for a key without values.
SettingsStore::KeyValues SettingsStore::readValues(long hive, const QString& path) {
    // A key without values still gives one row, its value columns empty.
    sqlite3_stmt* st = prepare("SELECT v.id, v.name, v.type, v.data FROM keys k "
                               "LEFT JOIN vals v ON v.key_id=k.id WHERE k.hive=?1 AND k.path=?2");
    if (!st)
        return std::nullopt;
    StatementUse use(st);
    sqlite3_bind_int64(st, 1, hive);
    bindText(st, 2, normalizeKeyPath(path));
    int step = sqlite3_step(st);
    if (step != SQLITE_ROW)
        return std::nullopt;
    QList<std::pair<QString, StoredValue>> found;
    for (; step == SQLITE_ROW; step = sqlite3_step(st)) {
        if (sqlite3_column_type(st, 0) == SQLITE_NULL)
            continue;
        StoredValue value;
        value.type = sqlite3_column_int(st, 2);
        if (sqlite3_column_type(st, 3) != SQLITE_NULL) {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(st, 3));
            value.data = QByteArray(bytes, sqlite3_column_bytes(st, 3));
        }
        found.append({columnText(st, 1), std::move(value)});
    }
    return found;
}

bool SettingsStore::setValue(long hive, const QString& path, const QString& name, int type,
                             const std::optional<QByteArray>& data) {
    endReadBatch();
    dropCachedValues();
    // Kept writes can make a full store take writes anyway.
    if (!keepWhileFull_ && !writable())
        return false;
    if (!knownHive(hive))
        return false;
    // Without keeping, the write goes straight to the database and succeeds only when it returns
    // Done.
    if (keepWaitMs_ < 0 && !keepWhileFull_)
        return writeValue(hive, path, name, type, data) == Outcome::Done;
    // A missing key is refused here, since a kept write could not tell that later.
    if (!keyId(hive, path))
        return false;
    return writeOrKeep({hive, normalizeKeyPath(path), name, false, type, data}) != Outcome::Missing;
}

long SettingsStore::deleteValue(long hive, const QString& path, const QString& name) {
    endReadBatch();
    dropCachedValues();
    if (!keepWhileFull_ && !writable())
        return ERROR_ACCESS_DENIED;
    // An unknown hive goes to removeValue, whose key lookup fails, so it returns
    // ERROR_FILE_NOT_FOUND.
    if ((keepWaitMs_ < 0 && !keepWhileFull_) || !knownHive(hive)) {
        switch (removeValue(hive, path, name)) {
        case Outcome::Done:
            return ERROR_SUCCESS;
        case Outcome::Missing:
            return ERROR_FILE_NOT_FOUND;
        default:
            return ERROR_ACCESS_DENIED;
        }
    }
    // Kept or not, what is not there cannot be deleted.
    if (value(hive, path, name, nullptr) != Lookup::Found)
        return ERROR_FILE_NOT_FOUND;
    const Outcome outcome = writeOrKeep({hive, normalizeKeyPath(path), name, true, REG_NONE, std::nullopt});
    return outcome == Outcome::Failed ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

// The INSERT ... SELECT adds nothing when the key is missing, so the change count is 0 and the
// outcome is Missing. The upsert keeps the row's id, and with it the value's place in ORDER BY id.
SettingsStore::Outcome SettingsStore::writeValue(long hive, const QString& path, const QString& name,
                                                 int type, const std::optional<QByteArray>& data) {
    // One statement: the key must exist, and a value that exists keeps its place in the order.
    sqlite3_stmt* st =
        prepare("INSERT INTO vals(key_id, name, type, data) "
                "SELECT id, ?3, ?4, ?5 FROM keys WHERE hive=?1 AND path=?2 "
                "ON CONFLICT(key_id, name) DO UPDATE SET type=excluded.type, data=excluded.data");
    if (!st)
        return Outcome::Failed;
    StatementUse use(st);
    sqlite3_bind_int64(st, 1, hive);
    bindText(st, 2, normalizeKeyPath(path));
    bindText(st, 3, name);
    sqlite3_bind_int(st, 4, type);
    if (data)
        sqlite3_bind_blob(st, 5, data->constData(), int(data->size()), SQLITE_TRANSIENT);
    else
        sqlite3_bind_null(st, 5);
    if (const int code = sqlite3_step(st); code != SQLITE_DONE) {
        fail(QStringLiteral("A setting cannot be written"));
        // The same sorting as for the integrity check: Busy and NoRoom can be kept by writeOrKeep.
        return isBusy(code) ? Outcome::Busy : isNoRoom(db_, code) ? Outcome::NoRoom : Outcome::Failed;
    }
    return sqlite3_changes(db_) > 0 ? Outcome::Done : Outcome::Missing;
}

SettingsStore::Outcome SettingsStore::removeValue(long hive, const QString& path, const QString& name) {
    const auto id = keyId(hive, path);
    if (!id)
        return Outcome::Missing;
    sqlite3_stmt* st = prepare("DELETE FROM vals WHERE key_id=?1 AND name=?2");
    if (!st)
        return Outcome::Failed;
    StatementUse use(st);
    sqlite3_bind_int64(st, 1, *id);
    bindText(st, 2, name);
    if (const int code = sqlite3_step(st); code != SQLITE_DONE)
        return isBusy(code) ? Outcome::Busy : isNoRoom(db_, code) ? Outcome::NoRoom : Outcome::Failed;
    // Deleting a name that is not there returns Missing.
    return sqlite3_changes(db_) > 0 ? Outcome::Done : Outcome::Missing;
}

} // namespace zolt::settings
