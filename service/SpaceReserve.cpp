#include "service/SpaceReserve.h"

#include "common/UniqueFd.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace zolt::service::SpaceReserve {

namespace {

std::atomic<bool> gShort{false};

QByteArray folderPath(const QString& appFolder) {
    return QFile::encodeName(appFolder + QStringLiteral("/Data/.Reserve"));
}

QByteArray filePath(const QByteArray& folder, int n) {
    return folder + '/' + QByteArray::number(n);
}

// True when the file at path is one of the reserve's, whole: a regular
// file whose blocks hold kFileSize bytes written out (so that writing into
// them later takes nothing more from the disk).
bool wholeFile(const QByteArray& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= kFileSize &&
           qint64(st.st_blocks) * 512 >= kFileSize;
}

// Makes the n-th file; false when the disk has not the room (nothing of it stays).
bool makeFile(const QByteArray& path) {
    if (wholeFile(path))
        return true;
    const UniqueFd fd(::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valid())
        return false;
    static const QByteArray zeros(int(kFileSize), '\0');
    const ssize_t n = ::pwrite(fd.get(), zeros.constData(), size_t(zeros.size()), 0);
    if (n == zeros.size())
        return true;
    ::unlink(path.constData());
    return false;
}

} // namespace

bool keep(const QString& appFolder) {
    const QByteArray folder = folderPath(appFolder);
    struct stat st {};
    // An older installation kept the reserve as one file of that name.
    if (::lstat(folder.constData(), &st) == 0 && !S_ISDIR(st.st_mode))
        ::unlink(folder.constData());
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) {
        gShort = true;
        return false;
    }
    bool whole = true;
    for (int n = 1; n <= kCalls && whole; ++n)
        whole = makeFile(filePath(folder, n));
    gShort = !whole;
    return whole;
}

bool release(const QString& appFolder) {
    const QByteArray folder = folderPath(appFolder);
    for (int n = kCalls; n >= 1; --n) {
        if (::unlink(filePath(folder, n).constData()) == 0) {
            gShort = true;
            return true;
        }
    }
    return false;
}

bool takeFile(const QString& appFolder, const QByteArray& target) {
    const QByteArray folder = folderPath(appFolder);
    for (int n = kCalls; n >= 1; --n) {
        const QByteArray from = filePath(folder, n);
        if (!wholeFile(from))
            continue;
        int r = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
        // A file system that cannot be asked not to replace: the target is looked for first.
        struct stat st {};
        if (r != 0 && errno == EINVAL && ::lstat(target.constData(), &st) != 0)
            r = ::rename(from.constData(), target.constData());
        if (r != 0)
            return false;
        gShort = true;
        return true;
    }
    return false;
}

int filesLeft(const QString& appFolder) {
    const QByteArray folder = folderPath(appFolder);
    int left = 0;
    for (int n = 1; n <= kCalls; ++n)
        left += wholeFile(filePath(folder, n)) ? 1 : 0;
    return left;
}

bool isShort() {
    return gShort.load();
}

bool roomForACall(const QString& appFolder) {
    if (filesLeft(appFolder) > 0)
        return true;
    // A pending call's file, with a block to spare; a file system that
    // counts no files has them to spare.
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(appFolder + QStringLiteral("/Data")).constData(), &st) != 0)
        return true;
    const bool blocks = qint64(st.f_bavail) * qint64(st.f_frsize) >= 2 * kFileSize;
    const bool files = st.f_files == 0 || st.f_favail >= 2;
    return blocks && files;
}

} // namespace zolt::service::SpaceReserve
