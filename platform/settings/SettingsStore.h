#pragma once

#include "platform/settings/KeptChoicesFile.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QTimer;

struct sqlite3;
struct sqlite3_stmt;

namespace zolt::settings {

// Hive handles, with the numbers the settings tree has always used.
constexpr long HKEY_CLASSES_ROOT = 0x80000000L;
constexpr long HKEY_CURRENT_USER = 0x80000001L;
constexpr long HKEY_LOCAL_MACHINE = 0x80000002L;

// Value types.
constexpr int REG_NONE = 0;
constexpr int REG_SZ = 1;
constexpr int REG_EXPAND_SZ = 2;
constexpr int REG_BINARY = 3;
constexpr int REG_DWORD = 4;
constexpr int REG_MULTI_SZ = 7;

// Error codes handed back by value deletion, as the settings tree reports them.
constexpr long ERROR_SUCCESS = 0;
constexpr long ERROR_FILE_NOT_FOUND = 2;
constexpr long ERROR_ACCESS_DENIED = 5;

struct StoredValue {
    int type = REG_NONE;
    // nullopt: the value exists but holds no data at all.
    std::optional<QByteArray> data;
};

// Text as a key path: separators collapsed, no leading or trailing backslash.
QString normalizeKeyPath(const QString& path);

// The settings tree in a SQLite database: hives, keys (which may exist
// without values) and typed values kept in creation order. Key paths and value
// names compare without regard to ASCII case. Every call is one statement or
// one transaction, so writers in several processes never lose each other's
// values.
class SettingsStore {
public:
    SettingsStore();
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Opens the database at dbPath. When the file is missing it is created
    // (mode 0600) and seeded from the JSON tree at seedPath (no seeding when
    // seedPath is empty). An existing file that is not a sound settings
    // database is never overwritten: the call fails with a readable error.
    bool open(const QString& dbPath, const QString& seedPath);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    QString errorText() const { return error_; }
    // True when the last open failed only because another program holds the
    // database so that it cannot even be read (an exclusive lock): an open
    // once that program has let go may well succeed.
    bool inUse() const { return inUse_; }
    // How long an open waits for another program's lock before it fails
    // with inUse(); ten seconds unless set.
    void setOpenWait(int waitMs) { openWaitMs_ = waitMs; }
    // Said when the open succeeded only in part: the disk is full, so the
    // settings are read as they stand and cannot be written until it has
    // room (a change is refused, or kept with keepWritesWhileFull; the store
    // opens them for writing again by itself then). Empty otherwise.
    QString noticeText() const { return readOnlyFull_ ? notice_ : QString(); }
    QString path() const { return path_; }

    bool keyExists(long hive, const QString& path);
    // Creates the key and any missing parents; true when it exists afterwards.
    bool createKey(long hive, const QString& path);
    // Deletes a key without sub-keys, with its values; false otherwise.
    bool deleteKey(long hive, const QString& path);
    // nullopt when the key does not exist.
    std::optional<QStringList> subKeys(long hive, const QString& path);
    std::optional<QStringList> valueNames(long hive, const QString& path);

    enum class Lookup { Found, NoKey, NoValue };
    Lookup value(long hive, const QString& path, const QString& name, StoredValue* out);
    // Every value of the key with its name, in no particular order; nullopt
    // when the key does not exist.
    std::optional<QList<std::pair<QString, StoredValue>>> values(long hive, const QString& path);
    // Writes into an existing key only; false when the key is missing or the write failed.
    bool setValue(long hive, const QString& path, const QString& name, int type,
                  const std::optional<QByteArray>& data);
    // ERROR_SUCCESS, or ERROR_FILE_NOT_FOUND when the key or value is missing.
    long deleteValue(long hive, const QString& path, const QString& name);

    // What a reader made of stored values alone, kept under tag for as long
    // as the values are remembered: a write by this store or by another
    // connection drops it. nullptr when nothing is kept under tag.
    const std::any* derived(const void* tag);
    // Moves on whenever the remembered values are dropped.
    quint64 generation() const { return generation_; }
    // Keeps made under tag unless the values it was made of were dropped
    // since generation() read madeAt.
    void keepDerived(const void* tag, std::any made, quint64 madeAt);

    // For a program that must never wait on another program's write lock
    // (the service: its one thread also runs the line). A value write or
    // delete that finds the database locked for longer than waitMs is kept,
    // in order, and written by a timer once the lock is gone; later writes
    // queue behind it, and reads see the kept values meanwhile. Such a write
    // reports success: the change holds from now on.
    void keepWritesWhileLocked(int waitMs);
    // Likewise for a write the disk has no room for, or that finds the
    // settings read as they stand on a full disk: it is kept and written by
    // the timer once the disk has room.
    void keepWritesWhileFull() { keepWhileFull_ = true; }
    // Why the changes now kept wait: the disk is full (true), or another
    // program holds the lock.
    bool keptForFullDisk() const { return keptForFull_; }
    int keptWriteCount() const { return int(kept_.size()); }
    // Of them, the owner's choices.
    int keptChoiceCount() const;
    // How many writes were ever kept instead of written at once.
    quint64 writesKeptSoFar() const { return keptSoFar_; }
    // Writes the kept changes now, waiting up to waitMs for the lock; true
    // when none is left.
    bool writeKept(int waitMs);
    // Told when changes start being kept (kept true) and when all kept
    // changes were written (kept false), with a text for the journal.
    void setKeptWritesNotice(std::function<void(bool kept, const QString& text)> notice);
    // Keeps the owner's choices that wait for room in file (see
    // KeptChoicesFile) and takes those an earlier run of either program
    // left there: they count from now on and are written once the disk has
    // room. record: this program's kept writes are the owner's choices and
    // go there too; without it only those made under an OwnersChoice do.
    // The store follows the file from then on: a choice the other program
    // keeps there is read as made, and the latest choice of a value is the
    // one written. Returns how many choices found there still wait.
    int keepChoicesIn(const QString& file, bool record);
    // The last write kept instead of written went into that file, so it
    // outlasts this program; false when it is kept by this run alone.
    bool lastKeptOutlastsTheProgram() const { return lastKeptRecorded_; }
    // How many choices that file holds as this program last wrote or read it.
    int choicesInFile() const { return int(KeptChoicesFile::parse(choicesBytes_).size()); }
    // What keepChoicesIn() found in the file's place instead of a plain file
    // of the user's own, and set aside.
    std::optional<SetAside> choicesSetAside() const { return choices_ ? choices_->setAside() : std::nullopt; }

    // The store programs and settings objects use unless given another one.
    static SettingsStore* instance();
    static void setInstance(SettingsStore* store);

    // The reads made while one lives share one read transaction: they see
    // the settings as they stood at the first of them, and the database's
    // locks are taken once, not for every value. A write meanwhile ends the
    // batch first; a batch inside another adds nothing.
    class ReadBatch {
    public:
        explicit ReadBatch(SettingsStore* store);
        ~ReadBatch();
        ReadBatch(const ReadBatch&) = delete;
        ReadBatch& operator=(const ReadBatch&) = delete;

    private:
        SettingsStore* store_;
    };

private:
    enum class Verdict { Sound, InUse, Damaged, NoRoom };
    struct Check {
        Verdict verdict = Verdict::Sound;
        QString detail;
    };
    // Whether the open database is a sound settings tree.
    Check checkDatabase();
    bool openExisting(const QString& dbPath);
    // Closes the database but keeps the changes kept for it.
    void closeConnection();
    // A connection that reads and writes; nullptr, with why, when the file cannot be opened.
    static sqlite3* openWritable(const QByteArray& nativePath, QString* why);
    // While the settings are read as they stand on a full disk: opens them
    // for writing again once the disk has room, tried at most every few
    // seconds unless writing, never inside a read batch.
    void settle(bool writing);
    // True when a write can be tried; false, with the reason, while the disk is full.
    bool writable();
    bool createSeeded(const QString& dbPath, const QString& seedPath);
    bool exec(const char* sql);
    // One statement without rows, kept prepared: for the statements of every read batch.
    bool run(const char* sql);
    // Ends the read batch's transaction, if one is open.
    void endReadBatch();
    sqlite3_stmt* prepare(const char* sql);
    std::optional<qint64> keyId(long hive, const QString& path);
    bool insertKeyChain(long hive, const QString& path);
    bool seedFrom(const QString& seedPath);
    void fail(const QString& what);
    // Drops the remembered values when another connection has written since
    // they were read; this connection's own writes drop them as they happen.
    // Inside a read batch the answer holds until the batch ends.
    void checkCachedValues();
    void dropCachedValues();

    // Tries the kept writes again every little while until they are written.
    void retryKept();
    // The kept choices as they stand into their file.
    void saveChoices();
    // The file of kept choices as it stands now, when another program has
    // changed it: its choices replace those this store held from it (taken
    // over, or written into the settings, by the other program).
    void followChoices();
    void takeChoices(const QByteArray& bytes);
    // Tells the owner's choices kept or all written, as following the file
    // found them, once this store holds the file no longer.
    void tellFollowedChoices();
    // The file of kept choices held for this store while it lives.
    class HeldChoices {
    public:
        explicit HeldChoices(SettingsStore& store);
        ~HeldChoices();
        HeldChoices(const HeldChoices&) = delete;
        HeldChoices& operator=(const HeldChoices&) = delete;

    private:
        SettingsStore& store_;
        std::optional<KeptChoicesFile::Lock> lock_;
    };
    enum class Outcome { Done, Missing, Busy, NoRoom, Failed };
    Outcome writeValue(long hive, const QString& path, const QString& name, int type,
                       const std::optional<QByteArray>& data);
    Outcome removeValue(long hive, const QString& path, const QString& name);
    // Writes at once when nothing is kept and the lock is had within the
    // short wait; keeps the write otherwise (Done).
    Outcome writeOrKeep(const KeptWrite& write);
    // The kept change of the value, the latest one; nullptr when none.
    const KeptWrite* keptFor(long hive, const QString& path, const QString& name) const;
    void overlayKept(long hive, const QString& path, QList<std::pair<QString, StoredValue>>* values) const;

    using KeyValues = std::optional<QList<std::pair<QString, StoredValue>>>;
    KeyValues readValues(long hive, const QString& path);
    struct CachedKey {
        KeyValues values;
        // Where each value lies by its ASCII-folded name, for a key of many values.
        QHash<QString, qsizetype> byName;
    };
    // The remembered values of a key, read when missing; nullptr when they
    // cannot be remembered.
    const CachedKey* cachedKey(long hive, const QString& path);

    sqlite3* db_ = nullptr;
    QString path_;
    QString error_;
    QString notice_;
    bool inUse_ = false;
    int openWaitMs_ = 10000;
    // Opened read-only as it stands, the disk being full.
    bool readOnlyFull_ = false;
    std::chrono::steady_clock::time_point nextWritableTry_;
    QHash<const char*, sqlite3_stmt*> statements_;
    const ReadBatch* batch_ = nullptr;
    // Every value of the keys read lately, by hive and ASCII-folded key path.
    QHash<QPair<long, QString>, CachedKey> cachedValues_;
    QHash<const void*, std::any> derived_;
    qint64 cachedVersion_ = -1;
    quint64 generation_ = 0;
    // The data version was read in the open read batch.
    bool batchChecked_ = false;

    int keepWaitMs_ = -1;
    bool keepWhileFull_ = false;
    bool keptForFull_ = false;
    std::vector<KeptWrite> kept_;
    quint64 keptSoFar_ = 0;
    std::unique_ptr<QTimer> keptRetry_;
    std::function<void(bool, const QString&)> keptNotice_;
    std::optional<KeptChoicesFile> choices_;
    bool recordChoices_ = false;
    bool lastKeptRecorded_ = false;
    int choicesLocked_ = 0;
    std::optional<bool> followedNotice_;
    // The file's bytes as this program last read or wrote them.
    QByteArray choicesBytes_;
};

} // namespace zolt::settings
