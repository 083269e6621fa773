#pragma once

#include <QString>
#include <QTemporaryDir>

#include <iosfwd>
#include <memory>
#include <string>

namespace zolt::test {

// A small real file system mounted on a folder for one test, that the test
// fills to the last block (or file) and frees again. Mounting needs the
// right to (root, as in CI); without it, or without what the kind needs,
// ok() is false and reason() says why, for GTEST_SKIP.
class SmallDisk {
public:
    enum class Kind {
        // All in memory: no block goes to folders or to the file system itself.
        Tmpfs,
        // As on a real disk: 4 KiB blocks, folders that take blocks and keep
        // them, a lost+found folder; in an image file on a loop device.
        Ext4,
        // On a loop device too. Files are made in chunks out of free blocks:
        // full, it still counts free files, yet makes none. At least 300 MiB.
        Xfs,
        // Copy-on-write on a loop device: a write in place takes new blocks.
        // At least 114 MiB.
        Btrfs,
    };
    // The kind's name, as test names carry it.
    static std::string name(Kind kind);

    // A new, empty file system of bytes mounted on a temporary folder.
    explicit SmallDisk(qint64 bytes, Kind kind = Kind::Tmpfs);
    // One mounted over folder, which keeps what it held (copied onto it);
    // files, when given, is how many files and folders it holds at most (a
    // tmpfs or ext4 disk only: xfs and btrfs set no such number). bytes is
    // raised to the smallest the kind can be.
    SmallDisk(const QString& folder, qint64 bytes, qint64 files = 0, Kind kind = Kind::Tmpfs);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool ok() const { return mounted_; }
    const QString& reason() const { return reason_; }
    const QString& path() const { return path_; }
    Kind kind() const { return kind_; }

    // Writes a filler file until the disk takes no more: no free block is
    // left (the last blocks of files already there may still take bytes).
    void fill();
    // Removes the filler.
    void free();
    // Makes empty files until the disk takes no more files (it may still
    // have free blocks); freeFiles() removes them again, and the folder they
    // were made in, whose blocks an ext4 disk would otherwise keep.
    void fillFiles();
    void freeFiles();
    // Bytes the file system has free.
    qint64 available() const;
    // Files the file system can still make.
    qint64 filesAvailable() const;

private:
    void mount(const QString& folder, qint64 bytes, qint64 files);
    void mountTmpfs(const QString& folder, qint64 bytes, qint64 files);
    void mountImage(const QString& folder, qint64 bytes, qint64 files);
    QString fillerFile(int n) const;

    Kind kind_;
    QTemporaryDir own_;
    // The image's folder (ext4, xfs, btrfs).
    std::unique_ptr<QTemporaryDir> image_;
    QString path_;
    // The loop device the image is on.
    QByteArray loopDevice_;
    bool mounted_ = false;
    bool fillerFolder_ = false;
    int fillerFiles_ = 0;
    QString reason_;
};

// For the test's own messages.
void PrintTo(SmallDisk::Kind kind, std::ostream* os);

} // namespace zolt::test
