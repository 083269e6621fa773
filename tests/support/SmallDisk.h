#pragma once

#include <QString>
#include <QTemporaryDir>

namespace zolt::test {

// A small real file system (tmpfs) mounted on a folder for one test, that the
// test fills to the last block and frees again. Mounting needs the right to
// (root, as in CI); without it ok() is false and reason() says why, for
// GTEST_SKIP.
class SmallDisk {
public:
    // A new, empty file system of bytes mounted on a temporary folder.
    explicit SmallDisk(qint64 bytes);
    // One mounted over folder, which keeps what it held (copied onto it);
    // files, when given, is how many files and folders it holds at most.
    SmallDisk(const QString& folder, qint64 bytes, qint64 files = 0);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool ok() const { return mounted_; }
    const QString& reason() const { return reason_; }
    const QString& path() const { return path_; }

    // Writes a filler file until the disk takes no more: no free block is
    // left (the last blocks of files already there may still take bytes).
    void fill();
    // Removes the filler.
    void free();
    // Makes empty files until the disk takes no more files (it may still
    // have free blocks), and removes them again.
    void fillFiles();
    void freeFiles();
    // Bytes the file system has free.
    qint64 available() const;

private:
    void mount(const QString& folder, qint64 bytes, qint64 files = 0);

    QTemporaryDir own_;
    QString path_;
    bool mounted_ = false;
    int fillerFiles_ = 0;
    QString reason_;
};

} // namespace zolt::test
