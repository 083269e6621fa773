#include "web/ServedFile.h"

#include "common/AppFolder.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zolt::web {

namespace {

bool sameInode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool isSettingsFile(const struct stat& file, const QString& appFolder) {
    const QString db = settingsDatabasePath(appFolder);
    for (const QString& path :
         {db, db + QStringLiteral("-wal"), db + QStringLiteral("-shm"), db + QStringLiteral("-journal")}) {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) == 0 && sameInode(st, file))
            return true;
    }
    return false;
}

} // namespace

std::optional<ServedFile> ServedFile::open(const QString& path, const QString& appFolder) {
    if (path.isEmpty() || path.contains(QChar(0)))
        return std::nullopt;
    // A path descriptor first: it reads nothing, and closing it leaves the
    // process's record locks alone, so the file can be looked at before it is
    // opened for real. Reopening it through /proc opens that very inode, even
    // if the name is changed in between.
    const int probe = ::open(QFile::encodeName(path).constData(), O_PATH | O_CLOEXEC);
    if (probe < 0)
        return std::nullopt;
    struct stat st {};
    const bool servable = ::fstat(probe, &st) == 0 && S_ISREG(st.st_mode) && !isSettingsFile(st, appFolder);
    int fd = -1;
    if (servable) {
        // Non-blocking, so that nothing can stall the service's thread in open.
        constexpr int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(probe);
        fd = ::open(self.constData(), flags);
        // Without /proc, by name; the inode is checked again below.
        if (fd < 0 && errno == ENOENT)
            fd = ::open(QFile::encodeName(path).constData(), flags);
    }
    ::close(probe);
    if (fd < 0)
        return std::nullopt;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !sameInode(opened, st) || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    return ServedFile(fd, qint64(opened.st_size));
}

} // namespace zolt::web
