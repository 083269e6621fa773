#include "service/SpaceReserve.h"

#include "common/UniqueFd.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zolt::service::SpaceReserve {

namespace {

std::atomic<bool> gShort{false};

QByteArray reservePath(const QString& appFolder) {
    return QFile::encodeName(appFolder + QStringLiteral("/Data/.Reserve"));
}

} // namespace

bool keep(const QString& appFolder) {
    const UniqueFd fd(
        ::open(reservePath(appFolder).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // Blocks the file really holds, not just its length: a file system that
    // cannot allocate ahead has it written out instead.
    if (st.st_size >= kSize && qint64(st.st_blocks) * 512 >= kSize) {
        gShort = false;
        return true;
    }
    int r = ::fallocate(fd.get(), 0, 0, kSize);
    if (r != 0 && (errno == EOPNOTSUPP || errno == ENOSYS))
        r = ::posix_fallocate(fd.get(), 0, kSize);
    gShort = r != 0;
    if (r != 0)
        (void)::ftruncate(fd.get(), st.st_size);
    return r == 0;
}

bool release(const QString& appFolder) {
    const UniqueFd fd(::open(reservePath(appFolder).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
        return false;
    const qint64 block = st.st_blksize > 0 ? qint64(st.st_blksize) : 4096;
    gShort = true;
    return ::ftruncate(fd.get(), off_t(std::max<qint64>(0, st.st_size - block))) == 0;
}

bool isShort() {
    return gShort.load();
}

} // namespace zolt::service::SpaceReserve
