#include "tests/support/SmallDisk.h"

#include "tests/support/TempInstall.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace zolt::test {

namespace {

const char* const kFiller = "/.filler";

} // namespace

SmallDisk::SmallDisk(qint64 bytes) : own_(QDir::tempPath() + QStringLiteral("/zolt-disk-XXXXXX")) {
    mount(own_.path(), bytes);
}

SmallDisk::SmallDisk(const QString& folder, qint64 bytes, qint64 files) {
    // What the folder holds is kept aside, then copied onto the new disk.
    QTemporaryDir aside(QDir::tempPath() + QStringLiteral("/zolt-aside-XXXXXX"));
    if (!aside.isValid() || !copyTree(folder, aside.path())) {
        reason_ = QStringLiteral("cannot keep what ") + folder + QStringLiteral(" holds");
        return;
    }
    mount(folder, bytes, files);
    if (mounted_ && !copyTree(aside.path(), folder))
        reason_ = QStringLiteral("cannot copy onto the small disk");
}

void SmallDisk::mount(const QString& folder, qint64 bytes, qint64 files) {
    path_ = folder;
    QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    if (files > 0)
        options += ",nr_inodes=" + QByteArray::number(files);
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) != 0) {
        reason_ = QStringLiteral("a small file system cannot be mounted here (") +
                  QString::fromLocal8Bit(std::strerror(errno)) +
                  QStringLiteral("); the test needs the right to mount tmpfs, as root has");
        return;
    }
    mounted_ = true;
}

SmallDisk::~SmallDisk() {
    // Sockets or files still open on it: it goes once they close.
    if (mounted_)
        ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
}

void SmallDisk::fill() {
    const QByteArray path = QFile::encodeName(path_ + QLatin1String(kFiller));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const QByteArray block(64 * 1024, 'f');
    for (int size = block.size(); size > 0;) {
        if (::write(fd, block.constData(), size_t(size)) < 0)
            size /= 2; // the last blocks, a piece at a time
    }
    ::close(fd);
}

void SmallDisk::free() {
    ::unlink(QFile::encodeName(path_ + QLatin1String(kFiller)).constData());
}

void SmallDisk::fillFiles() {
    for (;; ++fillerFiles_) {
        const QByteArray path =
            QFile::encodeName(path_ + QLatin1String(kFiller) + QString::number(fillerFiles_));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        ::close(fd);
    }
}

void SmallDisk::freeFiles() {
    for (; fillerFiles_ > 0; --fillerFiles_)
        ::unlink(QFile::encodeName(path_ + QLatin1String(kFiller) + QString::number(fillerFiles_ - 1))
                     .constData());
}

qint64 SmallDisk::available() const {
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(path_).constData(), &st) != 0)
        return -1;
    return qint64(st.f_bavail) * qint64(st.f_frsize);
}

} // namespace zolt::test
