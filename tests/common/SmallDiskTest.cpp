// The small disks the full-disk tests stand on: filled, they take no block
// (or file) more, and freed, they have exactly the room they had before.
#include "tests/support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using zolt::test::SmallDisk;

namespace {

// The errno of making a file of bytes at path, 0 when it was made.
int make(const QString& path, qint64 bytes) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    const QByteArray data(int(bytes), 'x');
    const int error = ::write(fd, data.constData(), size_t(data.size())) == data.size() ? 0 : errno;
    ::close(fd);
    ::unlink(QFile::encodeName(path).constData());
    return error;
}

dev_t deviceOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_dev : 0;
}

class SmallDiskTest : public testing::TestWithParam<SmallDisk::Kind> {};

TEST_P(SmallDiskTest, FilledItTakesNoBlockMoreAndFreedItHasItsRoomBack) {
    SmallDisk disk(2 * 1024 * 1024, GetParam());
    if (!disk.ok())
        GTEST_SKIP() << disk.reason().toStdString();
    const qint64 room = disk.available();
    const qint64 files = disk.filesAvailable();
    ASSERT_GT(room, 1024 * 1024);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        disk.fill();
        // A full xfs still counts a few blocks it keeps for itself.
        EXPECT_LE(disk.available(), GetParam() == SmallDisk::Kind::Xfs ? 64 * 1024 : 0);
        EXPECT_EQ(make(disk.path() + QStringLiteral("/block"), 4096), ENOSPC);
        disk.free();
        EXPECT_EQ(disk.available(), room);
        EXPECT_EQ(disk.filesAvailable(), files);
    }
}

TEST_P(SmallDiskTest, OutOfFilesItMakesNoFileAndFreedItHasItsFilesAndRoomBack) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    SmallDisk disk(folder.path(), 2 * 1024 * 1024, 256, GetParam());
    if (!disk.ok())
        GTEST_SKIP() << disk.reason().toStdString();
    const qint64 room = disk.available();
    const qint64 files = disk.filesAvailable();
    ASSERT_GT(files, 0);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        disk.fillFiles();
        EXPECT_EQ(disk.filesAvailable(), 0);
        EXPECT_EQ(make(disk.path() + QStringLiteral("/file"), 0), ENOSPC);
        EXPECT_GT(disk.available(), 0);
        disk.freeFiles();
        EXPECT_EQ(disk.filesAvailable(), files);
        EXPECT_EQ(disk.available(), room);
    }
}

// Mounted over a folder, the disk holds what the folder held.
TEST_P(SmallDiskTest, MountedOverAFolderItKeepsWhatTheFolderHeld) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("a/b")));
    QFile f(folder.filePath(QStringLiteral("a/b/kept")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("kept bytes");
    f.close();
    SmallDisk disk(folder.path(), 2 * 1024 * 1024, 0, GetParam());
    if (!disk.ok())
        GTEST_SKIP() << disk.reason().toStdString();
    EXPECT_TRUE(disk.reason().isEmpty()) << disk.reason().toStdString();
    QFile kept(folder.filePath(QStringLiteral("a/b/kept")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "kept bytes");
    // On the new disk, not on the one below it.
    EXPECT_NE(deviceOf(folder.filePath(QStringLiteral("a/b/kept"))), deviceOf(QDir::tempPath()));
    EXPECT_EQ(deviceOf(folder.filePath(QStringLiteral("a/b/kept"))), deviceOf(folder.path()));
}

INSTANTIATE_TEST_SUITE_P(Disk, SmallDiskTest,
                         testing::Values(SmallDisk::Kind::Tmpfs, SmallDisk::Kind::Ext4, SmallDisk::Kind::Xfs,
                                         SmallDisk::Kind::Btrfs),
                         [](const testing::TestParamInfo<SmallDisk::Kind>& param) {
                             return SmallDisk::name(param.param);
                         });

} // namespace
