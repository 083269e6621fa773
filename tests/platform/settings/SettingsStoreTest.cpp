/*
 * Tests SettingsStore, mostly through RegistryRoutines, against a database in a temporary
 * installation that the first open seeds from its initial settings file. Many tests first open
 * once to create the database, then change it with another connection or process and open again.
 * Other processes are the SETTINGS_WRITER helper, a raw SQLite connection or a lock helper. This
 * shows how opening tells a damaged database from a locked one or a full disk. It also shows how
 * read batches, the generation counter and derived data follow outside writes, and how writes kept
 * behind a lock are stored once the lock goes.
 */
#include "common/AppFolder.h"
#include "platform/settings/RegistryRoutines.h"
#include "tests/support/Programs.h"
#include "tests/support/SettingsLock.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempInstall.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

using namespace zolt;
using namespace zolt::settings;

namespace {

// The database path that a store opened on this installation uses.
QString dbOf(const test::TempInstall& home) {
    return settingsDatabasePath(home.path());
}

// Opens on the installation's database, seeding it from the installation's initial settings file
// if the database is not there yet.
bool openInstall(SettingsStore& store, const test::TempInstall& home) {
    return store.open(dbOf(home), initialSettingsPath(home.path()));
}

// The first open writes the seed, here "0" for cmbLineStat and "English" for Select, and makes the
// seeded keys. TTS51 is not among them. The value is then changed so that a later reseed would
// show.
TEST(SettingsStore, FirstOpenSeedsTheTreeOnceWithOwnerOnlyAccess) {
    test::TempInstall home;
    {
        SettingsStore store;
        ASSERT_TRUE(openInstall(store, home)) << qPrintable(store.errorText());
        RegistryRoutines reg(&store);
        reg.KeyRoot = kSettingsRoot;
        reg.Subkey = QStringLiteral("Properties\\TabLineStat");
        EXPECT_EQ(reg.text(QStringLiteral("cmbLineStat")), QStringLiteral("0"));
        reg.Subkey = QStringLiteral("Language");
        EXPECT_EQ(reg.text(QStringLiteral("Select")), QStringLiteral("English"));
        for (const char* key : {"CallController", "Dater", "Answer\\TabCallsRecord"}) {
            reg.Subkey = QString::fromLatin1(key);
            EXPECT_TRUE(reg.KeyExists()) << key;
        }
        reg.Subkey = QStringLiteral("TTS51");
        EXPECT_FALSE(reg.KeyExists());

        reg.Subkey = QStringLiteral("Properties\\TabLineStat");
        ASSERT_TRUE(reg.SetRegistryValue(QStringLiteral("cmbLineStat"), QStringLiteral("1")));
    }
    // The file mode is checked after the store's block has ended and the store is closed.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dbOf(home)).constData(), &st), 0);
    // Masking with 0777 keeps only the permission bits, and 0600 is read and write for the owner
    // alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A second open finds the database and never seeds again.
    SettingsStore again;
    ASSERT_TRUE(openInstall(again, home)) << qPrintable(again.errorText());
    RegistryRoutines reg(&again);
    reg.KeyRoot = kSettingsRoot;
    reg.Subkey = QStringLiteral("Properties\\TabLineStat");
    EXPECT_EQ(reg.text(QStringLiteral("cmbLineStat")), QStringLiteral("1"));
}

// Three seeds that cannot be used: none at all, text that is not JSON, and a value entry holding a
// single element. Each open must fail with a message naming the initial settings and must leave no
// database behind.
TEST(SettingsStore, ASeedThatCannotBeReadCreatesNoDatabase) {
    test::TempInstall home;
    const struct {
        const char* name;
        QByteArray seed;
        bool present;
    } cases[] = {
        {"missing", QByteArray(), false},
        {"not json", QByteArray("{ not json"), true},
        {"malformed value", QByteArray(R"({"root":"R","keys":[{"key":"K","values":[["a"]]}]})"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The seed is removed before each case so that one case's file never carries into the
        // next.
        QFile::remove(initialSettingsPath(home.path()));
        if (c.present)
            home.write(QStringLiteral("InitialSettings.json"), c.seed);
        SettingsStore store;
        EXPECT_FALSE(openInstall(store, home));
        EXPECT_TRUE(store.errorText().contains(QStringLiteral("initial settings")))
            << qPrintable(store.errorText());
        // No half-made database is left, so a later open with a good seed still seeds.
        EXPECT_FALSE(QFileInfo::exists(dbOf(home)));
    }
}

// Garbage, a SQLite header followed by filler bytes, and an empty file are each written as the
// database. Open must fail without reporting the file as in use, must name the path, and must not
// word its error with SQLite's success text "not an error".
TEST(SettingsStore, ADamagedDatabaseIsReportedAndLeftAlone) {
    test::TempInstall home;
    const QByteArray cases[] = {
        QByteArray("this is not a database at all\n"),
        QByteArray("SQLite format 3") + QByteArray(1, '\0') + QByteArray(4000, '\x7f'),
        QByteArray(),
    };
    for (const QByteArray& garbage : cases) {
        home.write(QStringLiteral("Settings.db"), garbage);
        SettingsStore store;
        EXPECT_FALSE(openInstall(store, home));
        EXPECT_FALSE(store.inUse());
        EXPECT_TRUE(store.errorText().contains(dbOf(home))) << qPrintable(store.errorText());
        EXPECT_FALSE(store.errorText().contains(QStringLiteral("not an error"), Qt::CaseInsensitive))
            << qPrintable(store.errorText());
        // The bytes are compared so that any repair or rewrite by open would show.
        EXPECT_EQ(home.read(QStringLiteral("Settings.db")), garbage);
    }
}

// Runs statements on the database through a connection of its own.
struct OtherProgram {
    // A plain SQLite connection of the test's own, standing for another program. It is closed when
    // the object goes.
    sqlite3* db = nullptr;
    explicit OtherProgram(const QString& path) {
        EXPECT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    }
    ~OtherProgram() { sqlite3_close(db); }
    void run(const char* sql) {
        char* error = nullptr;
        // SQLite's own message is printed on failure and then freed.
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
    }
};

// Each case makes a new database, closes it, then breaks the tables keys or vals or the format row
// in zolt_meta, or swaps them all for another program's tables. Open must refuse it as damaged and
// leave the file exactly as it was.
TEST(SettingsStore, ADatabaseWithoutTheTreesTablesIsRefused) {
    const struct {
        const char* name;
        const char* change;
    } cases[] = {
        {"keys dropped", "DROP TABLE keys"},
        {"vals dropped", "DROP TABLE vals"},
        {"a column of vals gone", "ALTER TABLE vals DROP COLUMN data"},
        {"format mark gone", "DELETE FROM zolt_meta"},
        {"another program's tables", "DROP TABLE keys; DROP TABLE vals; DROP TABLE zolt_meta; "
                                     "CREATE TABLE notes(text TEXT)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempInstall home;
        {
            SettingsStore store;
            ASSERT_TRUE(openInstall(store, home)) << qPrintable(store.errorText());
        }
        // The temporary connection closes at the end of this statement, before the file's bytes
        // are read.
        OtherProgram(dbOf(home)).run(c.change);
        const QByteArray before = home.read(QStringLiteral("Settings.db"));

        SettingsStore store;
        EXPECT_FALSE(openInstall(store, home));
        EXPECT_TRUE(store.errorText().contains(QStringLiteral("is damaged or not a settings database")))
            << qPrintable(store.errorText());
        EXPECT_FALSE(store.errorText().contains(QStringLiteral("not an error"), Qt::CaseInsensitive))
            << qPrintable(store.errorText());
        EXPECT_EQ(home.read(QStringLiteral("Settings.db")), before);
    }
}

// Settings closed cleanly, then the disk filled: they open all the same,
// whether the files SQLite shares them through were left or lost since. Without
// those files they are read as they stand and a change is refused as a full
// disk, never as a damaged file, until the disk has room again.
TEST(SettingsStore, SettingsOpenOnAFullDisk) {
    using Kind = test::SmallDisk::Kind;
    // Two disk kinds, each with SQLite's shared files either kept from a clean close or removed
    // afterwards.
    const struct {
        const char* name;
        bool sharedFilesLost;
        Kind kind;
    } cases[] = {
        {"as a clean close leaves them", false, Kind::Tmpfs},
        {"after their shared files were lost", true, Kind::Tmpfs},
        {"as a clean close leaves them, on ext4", false, Kind::Ext4},
        {"after their shared files were lost, on ext4", true, Kind::Ext4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempInstall home;
        // A 2 MiB disk. GTEST_SKIP ends the whole test, so the cases after one that cannot get its
        // disk do not run.
        test::SmallDisk disk(2 * 1024 * 1024, c.kind);
        if (!disk.ok())
            GTEST_SKIP() << disk.reason().toStdString();
        const QString db = disk.path() + QStringLiteral("/Settings.db");
        const auto open = [&](SettingsStore& store) {
            return store.open(db, initialSettingsPath(home.path()));
        };
        const auto reg = [](SettingsStore& store) {
            RegistryRoutines r(&store);
            r.KeyRoot = kSettingsRoot;
            r.Subkey = QStringLiteral("Properties\\TabLineStat");
            return r;
        };
        {
            SettingsStore store;
            ASSERT_TRUE(open(store)) << qPrintable(store.errorText());
            ASSERT_TRUE(reg(store).SetRegistryValue(QStringLiteral("cmbLineStat"), QStringLiteral("1")));
        }
        // The shared-memory and log files are removed after the clean close, as if lost.
        if (c.sharedFilesLost) {
            QFile::remove(db + QStringLiteral("-shm"));
            QFile::remove(db + QStringLiteral("-wal"));
        }
        disk.fill();

        SettingsStore store;
        ASSERT_TRUE(open(store)) << qPrintable(store.errorText());
        EXPECT_EQ(reg(store).text(QStringLiteral("cmbLineStat")), QStringLiteral("1"));
        // Without those files the store opens read as it stands. Its notice names the full disk,
        // and a change is refused with a message about the disk, never about damage.
        if (c.sharedFilesLost) {
            EXPECT_TRUE(store.noticeText().contains(QStringLiteral("is full (No space left on device)")))
                << qPrintable(store.noticeText());
            EXPECT_FALSE(reg(store).SetRegistryValue(QStringLiteral("cmbLineStat"), QStringLiteral("2")));
            EXPECT_TRUE(store.errorText().contains(QStringLiteral("cannot be changed while the disk")))
                << qPrintable(store.errorText());
        } else {
            EXPECT_EQ(store.noticeText(), QString());
        }

        // Once the disk has room, the same store takes the change and clears its notice, and a
        // second store reads the new value.
        disk.free();
        EXPECT_TRUE(reg(store).SetRegistryValue(QStringLiteral("cmbLineStat"), QStringLiteral("2")))
            << qPrintable(store.errorText());
        EXPECT_EQ(store.noticeText(), QString());
        SettingsStore other;
        ASSERT_TRUE(open(other)) << qPrintable(other.errorText());
        EXPECT_EQ(reg(other).text(QStringLiteral("cmbLineStat")), QStringLiteral("2"));
    }
}

// While another connection holds the whole file locked, open must fail as in use, not as damaged.
// It must succeed once that connection has closed.
TEST(SettingsStore, ALockedDatabaseIsInUseNotDamaged) {
    test::TempInstall home;
    {
        SettingsStore store;
        ASSERT_TRUE(openInstall(store, home)) << qPrintable(store.errorText());
    }
    {
        // Another program keeps the whole file locked until it closes.
        OtherProgram holder(dbOf(home));
        // With locking_mode set to EXCLUSIVE, SQLite keeps the lock this write takes even after
        // COMMIT, until the connection closes. The UPDATE changes nothing, so it serves only to
        // take the lock.
        holder.run("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                   "UPDATE zolt_meta SET value=value WHERE name='format'; COMMIT");
        SettingsStore store;
        // Bounds how long open waits for the lock, so the refusal comes quickly.
        store.setOpenWait(100);
        EXPECT_FALSE(openInstall(store, home));
        EXPECT_TRUE(store.inUse());
        EXPECT_TRUE(store.errorText().contains(QStringLiteral("is in use by another program")))
            << qPrintable(store.errorText());
        EXPECT_FALSE(store.errorText().contains(QStringLiteral("damaged"))) << qPrintable(store.errorText());
    }
    SettingsStore store;
    EXPECT_TRUE(openInstall(store, home)) << qPrintable(store.errorText());
    EXPECT_FALSE(store.inUse());
}

// The reader and writer are separate stores on one database, so the writer's commits are outside
// writes to the reader.
TEST(SettingsStore, ABatchOfReadsSeesOneSnapshotAndAWriteEndsIt) {
    test::TempInstall home;
    SettingsStore reader;
    SettingsStore writer;
    ASSERT_TRUE(openInstall(reader, home)) << qPrintable(reader.errorText());
    ASSERT_TRUE(openInstall(writer, home)) << qPrintable(writer.errorText());
    const QString key = kSettingsRoot + QStringLiteral("\\Properties\\TabGeneral");
    const auto read = [&](SettingsStore& store, const char* name) {
        StoredValue value;
        // value() fills the StoredValue, and a value without data reads here as empty bytes.
        store.value(HKEY_LOCAL_MACHINE, key, QString::fromLatin1(name), &value);
        return value.data.value_or(QByteArray());
    };
    ASSERT_TRUE(
        writer.setValue(HKEY_LOCAL_MACHINE, key, QStringLiteral("txtlNumOfItemsInLast"), REG_SZ, "30"));
    {
        const SettingsStore::ReadBatch batch(&reader);
        EXPECT_EQ(read(reader, "txtlNumOfItemsInLast"), QByteArray("30"));
        ASSERT_TRUE(
            writer.setValue(HKEY_LOCAL_MACHINE, key, QStringLiteral("txtlNumOfItemsInLast"), REG_SZ, "40"));
        // The batch reads the settings as they stood at its first read.
        EXPECT_EQ(read(reader, "txtlNumOfItemsInLast"), QByteArray("30"));
        // A batch nested in another keeps the outer batch's snapshot and still reads 30 after the
        // write of 40.
        const SettingsStore::ReadBatch inner(&reader);
        EXPECT_EQ(read(reader, "txtlNumOfItemsInLast"), QByteArray("30"));
    }
    // Once both batches are gone, the next read sees the write made during them.
    EXPECT_EQ(read(reader, "txtlNumOfItemsInLast"), QByteArray("40"));

    const SettingsStore::ReadBatch batch(&reader);
    EXPECT_EQ(read(reader, "txtlNumOfItemsInLast"), QByteArray("40"));
    ASSERT_TRUE(
        writer.setValue(HKEY_LOCAL_MACHINE, key, QStringLiteral("txtlNumOfItemsInLast"), REG_SZ, "50"));
    // A write of the batch's own store is not lost to it: the batch ends first.
    EXPECT_TRUE(reader.setValue(HKEY_LOCAL_MACHINE, key, QStringLiteral("chkListMessagesOnly"), REG_SZ, "1"));
    EXPECT_EQ(read(writer, "chkListMessagesOnly"), QByteArray("1"));
    EXPECT_EQ(read(reader, "txtlNumOfItemsInLast"), QByteArray("50"));
}

// values() answers std::nullopt for a missing key and otherwise a list of name and value pairs.
// The key is given in upper case to show the lookup ignores case.
TEST(SettingsStore, AKeysValuesReadAgainShowEveryWriteSinceWhoeverMadeIt) {
    test::TempInstall home;
    SettingsStore store;
    ASSERT_TRUE(openInstall(store, home)) << qPrintable(store.errorText());
    const QString key = kSettingsRoot + QStringLiteral("\\Properties\\TabGeneral");
    const auto valueOf = [&](const char* name) {
        const auto values = store.values(HKEY_LOCAL_MACHINE, key.toUpper());
        if (!values)
            return QByteArray("no key");
        for (const auto& [found, value] : *values) {
            if (found.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return value.data.value_or(QByteArray());
        }
        return QByteArray("no value");
    };
    ASSERT_TRUE(
        store.setValue(HKEY_LOCAL_MACHINE, key, QStringLiteral("txtlNumOfItemsInLast"), REG_SZ, "30"));
    EXPECT_EQ(valueOf("txtlNumOfItemsInLast"), QByteArray("30"));

    // Another program writes into the same key.
    QProcess other;
    // The helper is given a name prefix and a count and writes that many values named by prefix
    // and index. A count of 1 gives txtlNumOfItemsInLast0 with the value "0".
    other.start(QStringLiteral(SETTINGS_WRITER),
                {dbOf(home), QStringLiteral("Properties\\TabGeneral"), QStringLiteral("txtlNumOfItemsInLast"),
                 QStringLiteral("1")});
    ASSERT_TRUE(other.waitForFinished(60000));
    ASSERT_EQ(other.exitCode(), 0) << other.readAllStandardError().constData();
    // The same store sees the other process's write without being opened again.
    EXPECT_EQ(valueOf("txtlNumOfItemsInLast0"), QByteArray("0"));

    ASSERT_TRUE(
        store.setValue(HKEY_LOCAL_MACHINE, key, QStringLiteral("txtlNumOfItemsInLast"), REG_SZ, "40"));
    EXPECT_EQ(valueOf("txtlNumOfItemsInLast"), QByteArray("40"));
    EXPECT_EQ(store.deleteValue(HKEY_LOCAL_MACHINE, key, QStringLiteral("txtlNumOfItemsInLast")),
              ERROR_SUCCESS);
    EXPECT_EQ(valueOf("txtlNumOfItemsInLast"), QByteArray("no value"));

    const QString made = kSettingsRoot + QStringLiteral("\\Made");
    // A key that was never made gives nullopt. After createKey it gives an empty list, and after
    // deleteKey nullopt again.
    EXPECT_EQ(store.values(HKEY_LOCAL_MACHINE, made), std::nullopt);
    ASSERT_TRUE(store.createKey(HKEY_LOCAL_MACHINE, made));
    ASSERT_TRUE(store.values(HKEY_LOCAL_MACHINE, made).has_value());
    ASSERT_TRUE(store.deleteKey(HKEY_LOCAL_MACHINE, made));
    EXPECT_FALSE(store.values(HKEY_LOCAL_MACHINE, made).has_value());
}

// One value read again, and what a reader made of the values and left with
// the store, follow every write whoever made it.
TEST(SettingsStore, SingleValuesAndWhatReadersMadeOfThemShowEveryWriteSinceWhoeverMadeIt) {
    // Names go to value() in upper case and keys in lower case, so every lookup here also proves
    // it ignores case.
    test::TempInstall home;
    SettingsStore store;
    ASSERT_TRUE(openInstall(store, home)) << qPrintable(store.errorText());
    const QString key = kSettingsRoot + QStringLiteral("\\Properties\\TabGeneral");
    const auto valueOf = [&](const char* name) {
        StoredValue value;
        switch (store.value(HKEY_LOCAL_MACHINE, key.toLower(), QString::fromLatin1(name).toUpper(), &value)) {
        case SettingsStore::Lookup::Found:
            return value.data.value_or(QByteArray());
        case SettingsStore::Lookup::NoValue:
            return QByteArray("no value");
        case SettingsStore::Lookup::NoKey:
            break;
        }
        return QByteArray("no key");
    };
    const int tag = 0;
    // derived(&tag) returns what was last kept under the tag's address, or null. made() turns that
    // into the kept int, or -1 when nothing is kept.
    const auto made = [&] {
        const std::any* kept = store.derived(&tag);
        return kept ? std::any_cast<int>(*kept) : -1;
    };
    const auto writeElsewhere = [&](const char* pair) {
        QProcess other;
        other.start(QStringLiteral(SETTINGS_WRITER),
                    {dbOf(home), QStringLiteral("Properties\\TabGeneral"), QString::fromLatin1(pair)});
        ASSERT_TRUE(other.waitForFinished(60000));
        ASSERT_EQ(other.exitCode(), 0) << other.readAllStandardError().constData();
    };

    // Nothing has been written yet, so the 30 comes from the seed.
    EXPECT_EQ(valueOf("txtlNumOfItemsInLast"), QByteArray("30"));
    EXPECT_EQ(valueOf("chkReadAgain"), QByteArray("no value"));
    // Data kept with the current generation survives later reads that find no change.
    store.keepDerived(&tag, 1, store.generation());
    EXPECT_EQ(made(), 1);
    EXPECT_EQ(valueOf("txtlNumOfItemsInLast"), QByteArray("30"));
    EXPECT_EQ(made(), 1);

    // Another program writes into the key.
    writeElsewhere("chkReadAgain=1");
    // An outside write drops the kept data before any further read is made.
    EXPECT_EQ(made(), -1);
    EXPECT_EQ(valueOf("chkReadAgain"), QByteArray("1"));
    store.keepDerived(&tag, 2, store.generation());
    // This write touches a different value from the one read last, and the kept data is still
    // dropped.
    writeElsewhere("txtlNumOfItemsInLast=12");
    EXPECT_EQ(valueOf("txtlNumOfItemsInLast"), QByteArray("12"));
    EXPECT_EQ(made(), -1);

    // This store's own writes.
    store.keepDerived(&tag, 3, store.generation());
    ASSERT_TRUE(
        store.setValue(HKEY_LOCAL_MACHINE, key, QStringLiteral("txtlNumOfItemsInLast"), REG_SZ, "40"));
    EXPECT_EQ(made(), -1);
    EXPECT_EQ(valueOf("txtlNumOfItemsInLast"), QByteArray("40"));
    EXPECT_EQ(store.deleteValue(HKEY_LOCAL_MACHINE, key, QStringLiteral("chkReadAgain")), ERROR_SUCCESS);
    EXPECT_EQ(valueOf("chkReadAgain"), QByteArray("no value"));
    const QString made2 = kSettingsRoot + QStringLiteral("\\Made");
    // A null out pointer still yields the Lookup answer, NoKey before createKey and NoValue after
    // it.
    EXPECT_EQ(store.value(HKEY_LOCAL_MACHINE, made2, QStringLiteral("x"), nullptr),
              SettingsStore::Lookup::NoKey);
    ASSERT_TRUE(store.createKey(HKEY_LOCAL_MACHINE, made2));
    EXPECT_EQ(store.value(HKEY_LOCAL_MACHINE, made2, QStringLiteral("x"), nullptr),
              SettingsStore::Lookup::NoValue);

    // A key of many values, read one by one as any of them is named.
    writeElsewhere("Value7=seven");
    {
        QProcess other;
        other.start(QStringLiteral(SETTINGS_WRITER), {dbOf(home), QStringLiteral("Properties\\TabGeneral"),
                                                      QStringLiteral("Value"), QStringLiteral("40")});
        // With the prefix Value and a count of 40 the helper writes Value0 to Value39, each
        // holding its index. This overwrites "seven" with "7" and leaves no Value40.
        ASSERT_TRUE(other.waitForFinished(60000));
        ASSERT_EQ(other.exitCode(), 0) << other.readAllStandardError().constData();
    }
    EXPECT_EQ(valueOf("value7"), QByteArray("7"));
    EXPECT_EQ(valueOf("Value39"), QByteArray("39"));
    EXPECT_EQ(valueOf("Value40"), QByteArray("no value"));
    EXPECT_EQ(valueOf("txtlNumOfItemsInLast"), QByteArray("40"));
    writeElsewhere("Value7=seven");
    EXPECT_EQ(valueOf("VALUE7"), QByteArray("seven"));

    // What was made of values read before a write is not kept after it.
    const quint64 before = store.generation();
    writeElsewhere("txtlNumOfItemsInLast=50");
    EXPECT_EQ(valueOf("txtlNumOfItemsInLast"), QByteArray("50"));
    store.keepDerived(&tag, 4, before);
    EXPECT_EQ(made(), -1);
}

// Two helper processes each write 2000 values into Dater at the same time, named a0 to a1999 and
// b0 to b1999, each holding its index.
TEST(SettingsStore, TwoProcessesWritingAtOnceLoseNothing) {
    test::TempInstall home;
    {
        SettingsStore store;
        ASSERT_TRUE(openInstall(store, home)) << qPrintable(store.errorText());
    }
    constexpr int kCount = 2000;
    QProcess a, b;
    const QStringList common{dbOf(home), QStringLiteral("Dater")};
    a.start(QStringLiteral(SETTINGS_WRITER),
            common + QStringList{QStringLiteral("a"), QString::number(kCount)});
    b.start(QStringLiteral(SETTINGS_WRITER),
            common + QStringList{QStringLiteral("b"), QString::number(kCount)});
    ASSERT_TRUE(a.waitForFinished(60000));
    ASSERT_TRUE(b.waitForFinished(60000));
    EXPECT_EQ(a.exitCode(), 0) << a.readAllStandardError().constData();
    EXPECT_EQ(b.exitCode(), 0) << b.readAllStandardError().constData();

    SettingsStore store;
    ASSERT_TRUE(openInstall(store, home));
    RegistryRoutines reg(&store);
    reg.KeyRoot = kSettingsRoot;
    reg.Subkey = QStringLiteral("Dater");
    const QStringList names = reg.EnumRegistryValues(HKEY_LOCAL_MACHINE, reg.currentKey());
    // 2 × 2000 gives 4000 names, so a write lost by either process would show in this count.
    EXPECT_EQ(names.size(), 2 * kCount);
    for (int i = 0; i < kCount; ++i) {
        ASSERT_EQ(reg.text(QStringLiteral("a%1").arg(i)), QString::number(i));
        ASSERT_EQ(reg.text(QStringLiteral("b%1").arg(i)), QString::number(i));
    }
}

// A store that may not wait on another program's lock (the service's) keeps
// its writes while the database is locked: they read back at once, in the
// order made, and reach the database once the lock is gone.
TEST(SettingsStore, WritesMadeWhileAnotherProgramHoldsTheLockAreKeptInOrderAndStoredOnceItGoes) {
    test::TempInstall home;
    SettingsStore store;
    ASSERT_TRUE(openInstall(store, home)) << qPrintable(store.errorText());
    // The store keeps its writes instead of waiting on another program's lock. The callback hears
    // true when writes start being kept and false once they are stored.
    store.keepWritesWhileLocked(50);
    QStringList notices;
    store.setKeptWritesNotice([&](bool kept, const QString&) {
        notices << (kept ? QStringLiteral("kept") : QStringLiteral("written"));
    });
    const auto answering = [](SettingsStore* on) {
        RegistryRoutines reg(on);
        reg.KeyRoot = kSettingsRoot;
        reg.Subkey = QStringLiteral("Answer\\TabAnsweringMachine");
        return reg;
    };
    RegistryRoutines reg = answering(&store);
    // The value before the lock, which the second store must still read while writes are kept.
    const QString written = reg.text(QStringLiteral("txtNumOfRing"));

    test::SettingsWriteLock lock(dbOf(home));
    ASSERT_TRUE(lock.held());
    // Two writes of one name, a new name and a delete are kept, making 4 kept writes. The delete
    // of a missing value answers not found and is not kept. The write to a missing key fails and
    // is not kept. Only one "kept" notice comes for the whole run.
    EXPECT_TRUE(reg.SetRegistryValue(QStringLiteral("txtNumOfRing"), QStringLiteral("5")));
    EXPECT_TRUE(reg.SetRegistryValue(QStringLiteral("txtNumOfRing"), QStringLiteral("6")));
    EXPECT_TRUE(reg.SetRegistryValue(QStringLiteral("chkLater"), QStringLiteral("x")));
    EXPECT_EQ(reg.DeleteValue(QStringLiteral("cmdRecordMessage")), ERROR_SUCCESS);
    EXPECT_EQ(reg.DeleteValue(QStringLiteral("noSuchValue")), ERROR_FILE_NOT_FOUND);
    RegistryRoutines missing = answering(&store);
    missing.Subkey = QStringLiteral("No\\Such\\Key");
    EXPECT_FALSE(missing.SetRegistryValue(QStringLiteral("a"), QStringLiteral("b")));
    EXPECT_EQ(store.keptWriteCount(), 4);
    // writesKeptSoFar counts every write kept since the store opened and does not fall when they
    // are stored, unlike keptWriteCount.
    EXPECT_EQ(store.writesKeptSoFar(), 4u);
    EXPECT_EQ(notices, QStringList{QStringLiteral("kept")});

    // This store reads its kept changes, one value at a time or the key's all.
    EXPECT_EQ(reg.text(QStringLiteral("txtNumOfRing")), QStringLiteral("6"));
    EXPECT_EQ(reg.text(QStringLiteral("chkLater")), QStringLiteral("x"));
    // The kept delete already hides the value from this store's reads, listings and whole-key
    // reads.
    EXPECT_TRUE(reg.GetRegistryValue(QStringLiteral("cmdRecordMessage")).isNull());
    const QHash<QString, QVariant> all = reg.GetRegistryValues();
    // The whole-key hash is keyed by lowercase names.
    EXPECT_EQ(all.value(QStringLiteral("txtnumofring")).toString(), QStringLiteral("6"));
    EXPECT_EQ(all.value(QStringLiteral("chklater")).toString(), QStringLiteral("x"));
    EXPECT_FALSE(all.contains(QStringLiteral("cmdrecordmessage")));
    const QStringList names = reg.EnumRegistryValues(HKEY_LOCAL_MACHINE, reg.currentKey());
    EXPECT_TRUE(names.contains(QStringLiteral("chkLater")));
    EXPECT_FALSE(names.contains(QStringLiteral("cmdRecordMessage")));

    // The database holds none of it yet.
    SettingsStore other;
    ASSERT_TRUE(openInstall(other, home)) << qPrintable(other.errorText());
    RegistryRoutines otherReg = answering(&other);
    EXPECT_EQ(otherReg.text(QStringLiteral("txtNumOfRing")), written);
    EXPECT_FALSE(otherReg.text(QStringLiteral("cmdRecordMessage")).isEmpty());

    lock.release();
    // The test only polls keptWriteCount until the kept writes are stored, after which one
    // "written" notice follows.
    ASSERT_TRUE(test::waitUntil([&] { return store.keptWriteCount() == 0; }));
    EXPECT_EQ(otherReg.text(QStringLiteral("txtNumOfRing")), QStringLiteral("6"));
    EXPECT_EQ(otherReg.text(QStringLiteral("chkLater")), QStringLiteral("x"));
    EXPECT_TRUE(otherReg.GetRegistryValue(QStringLiteral("cmdRecordMessage")).isNull());
    EXPECT_EQ(notices, (QStringList{QStringLiteral("kept"), QStringLiteral("written")}));

    // With the lock gone a write is stored at once.
    EXPECT_TRUE(reg.SetRegistryValue(QStringLiteral("txtNumOfRing"), QStringLiteral("7")));
    EXPECT_EQ(store.keptWriteCount(), 0);
    EXPECT_EQ(otherReg.text(QStringLiteral("txtNumOfRing")), QStringLiteral("7"));
    EXPECT_EQ(store.writesKeptSoFar(), 4u);
}

} // namespace
