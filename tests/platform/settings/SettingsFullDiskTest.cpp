// The settings on a small real file system (tmpfs or ext4, root only) filled
// to the last block: what is read there, and what becomes of a change.
#include "common/AppFolder.h"
#include "platform/settings/RegistryRoutines.h"
#include "tests/support/Programs.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempInstall.h"

#include <QFile>
#include <QProcess>
#include <QUrl>

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace zolt;
using namespace zolt::settings;
using namespace std::chrono_literals;

namespace {

const QString kLineStat = QStringLiteral("cmbLineStat");

class SettingsFullDisk : public testing::TestWithParam<test::SmallDisk::Kind> {
protected:
    void SetUp() override {
        disk_ = std::make_unique<test::SmallDisk>(2 * 1024 * 1024, GetParam());
        if (!disk_->ok())
            GTEST_SKIP() << disk_->reason().toStdString();
        db_ = disk_->path() + QStringLiteral("/Settings.db");
        SettingsStore store;
        ASSERT_TRUE(open(store)) << qPrintable(store.errorText());
        ASSERT_TRUE(reg(store).SetRegistryValue(kLineStat, QStringLiteral("1")));
    }

    bool open(SettingsStore& store) { return store.open(db_, initialSettingsPath(home_.path())); }
    static RegistryRoutines reg(SettingsStore& store) {
        RegistryRoutines r(&store);
        r.KeyRoot = kSettingsRoot;
        r.Subkey = QStringLiteral("Properties\\TabLineStat");
        return r;
    }
    // The value as a fresh store reads it.
    QString stored() {
        SettingsStore other;
        EXPECT_TRUE(open(other)) << qPrintable(other.errorText());
        return reg(other).text(kLineStat);
    }
    // The value in the main file alone, without the changes still in its log.
    QString inMainFile() const {
        sqlite3* db = nullptr;
        const QByteArray uri = "file:" + QUrl::toPercentEncoding(db_, "/") + "?immutable=1";
        QString found;
        if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) ==
            SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, "SELECT CAST(data AS TEXT) FROM vals WHERE name='cmbLineStat'", -1, &st,
                               nullptr);
            if (st && sqlite3_step(st) == SQLITE_ROW)
                found = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return found;
    }
    // Another program's change that stays in the log: it closes without
    // moving its log into the main file.
    void changeInLogOnly(const char* value) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(db_).constData(), &db), SQLITE_OK);
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA wal_autocheckpoint=0", nullptr, nullptr, nullptr), SQLITE_OK);
        const QByteArray sql =
            QByteArray("UPDATE vals SET data=CAST('") + value + "' AS BLOB) WHERE name='cmbLineStat'";
        ASSERT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        ASSERT_EQ(inMainFile(), QStringLiteral("1"));
    }

    test::TempInstall home_;
    std::unique_ptr<test::SmallDisk> disk_;
    QString db_;
};

// Without its shared-memory file on a full disk, the database is read with
// the changes still in its log, and the log is left as it was.
TEST_P(SettingsFullDisk, TheLastChangesInTheLogCountWithoutTheSharedMemoryFile) {
    changeInLogOnly("2");
    const QByteArray wal = [&] {
        QFile f(db_ + QStringLiteral("-wal"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_GT(wal.size(), 32);
    ASSERT_TRUE(QFile::remove(db_ + QStringLiteral("-shm")));
    disk_->fill();

    SettingsStore store;
    ASSERT_TRUE(open(store)) << qPrintable(store.errorText());
    EXPECT_TRUE(store.noticeText().contains(QStringLiteral("the settings are read as they stand")))
        << qPrintable(store.noticeText());
    EXPECT_FALSE(store.noticeText().contains(QStringLiteral("not in force")))
        << qPrintable(store.noticeText());
    EXPECT_EQ(reg(store).text(kLineStat), QStringLiteral("2"));
    QFile after(db_ + QStringLiteral("-wal"));
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), wal);

    disk_->free();
    EXPECT_EQ(stored(), QStringLiteral("2"));
}

// When another program is reading the database just then (since before its
// shared-memory file was lost), it cannot be read with its log: the main
// file is read, and the notice says which changes are not in force.
TEST_P(SettingsFullDisk, ChangesTheLogHoldsBackAreNamed) {
    changeInLogOnly("2");
    // Another process: SQLite shares one process's shared memory among its connections.
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sqlite3, sys\n"
                                 "db = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                 "db.execute('BEGIN')\n"
                                 "db.execute('SELECT count(*) FROM vals').fetchall()\n"
                                 "print('reading', flush=True)\n"
                                 "sys.stdin.read()\n"),
                  db_});
    ASSERT_TRUE(test::waitUntil([&] { return reader.readAllStandardOutput().contains("reading"); }))
        << reader.readAllStandardError().constData();
    ASSERT_TRUE(QFile::remove(db_ + QStringLiteral("-shm")));
    disk_->fill();

    SettingsStore store;
    ASSERT_TRUE(open(store)) << qPrintable(store.errorText());
    EXPECT_TRUE(store.noticeText().contains(
        QStringLiteral("the last changes, still in %1-wal, are not in force until then").arg(db_)))
        << qPrintable(store.noticeText());
    EXPECT_EQ(reg(store).text(kLineStat), QStringLiteral("1"));
    reader.closeWriteChannel();
    EXPECT_TRUE(reader.waitForFinished(10000));
}

// A store that keeps writes while the disk is full takes a change the disk
// does not, reads it back at once, says so, and writes it once the disk has
// room: whether it reads the settings as they stand (their shared-memory
// file lost) or the write itself found no room.
TEST_P(SettingsFullDisk, AKeptChangeIsWrittenOnceTheDiskHasRoom) {
    for (const bool sharedFileLost : {true, false}) {
        SCOPED_TRACE(sharedFileLost ? "shared-memory file lost" : "no room for the write");
        if (sharedFileLost) {
            ASSERT_TRUE(QFile::remove(db_ + QStringLiteral("-shm")));
        }
        disk_->fill();

        SettingsStore store;
        ASSERT_TRUE(open(store)) << qPrintable(store.errorText());
        store.keepWritesWhileFull();
        QStringList told;
        store.setKeptWritesNotice([&](bool kept, const QString& text) {
            told << (kept ? QStringLiteral("kept: ") : QStringLiteral("written: ")) + text;
        });
        ASSERT_TRUE(reg(store).SetRegistryValue(kLineStat, QStringLiteral("2")))
            << qPrintable(store.errorText());
        EXPECT_TRUE(reg(store).SetRegistryValue(kLineStat, QStringLiteral("0")));
        EXPECT_EQ(reg(store).text(kLineStat), QStringLiteral("0"));
        EXPECT_EQ(store.keptWriteCount(), 2);
        EXPECT_TRUE(store.keptForFullDisk());
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(
            told[0].startsWith(QStringLiteral("kept: The disk holding the settings database is full")))
            << qPrintable(told[0]);
        EXPECT_EQ(inMainFile(), QStringLiteral("1"));

        disk_->free();
        EXPECT_TRUE(test::waitUntil([&] { return store.keptWriteCount() == 0; }, 20s));
        ASSERT_EQ(told.size(), 2);
        EXPECT_EQ(told[1], QStringLiteral("written: The disk holding the settings database has room again; 2 "
                                          "kept change(s) written"));
        EXPECT_EQ(stored(), QStringLiteral("0"));
        ASSERT_TRUE(reg(store).SetRegistryValue(kLineStat, QStringLiteral("1")));
    }
}

INSTANTIATE_TEST_SUITE_P(Disk, SettingsFullDisk,
                         testing::Values(test::SmallDisk::Kind::Tmpfs, test::SmallDisk::Kind::Ext4),
                         [](const testing::TestParamInfo<test::SmallDisk::Kind>& param) {
                             return test::SmallDisk::name(param.param);
                         });

} // namespace
