/*
 * Routes every file and folder sync through one place, where a test hook can stand in for the real
 * fdatasync and fsync calls.
 */
#include "common/Durable.h"

#include "common/UniqueFd.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zolt::durable {

namespace {

SyncHook& hook() {
    static SyncHook installed;
    return installed;
}

} // namespace

int sync(int fd, Sync what) {
    if (const SyncHook& h = hook())
        return h(fd, what);
    return what == Sync::Data ? ::fdatasync(fd) : ::fsync(fd);
}

bool syncPath(const QString& path, Sync what) {
    const int flags =
        O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (what == Sync::Folder ? O_DIRECTORY : 0);
    const UniqueFd fd(::open(QFile::encodeName(path).constData(), flags));
    struct stat st {};
    if (!fd.valid() || (what == Sync::Data && (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))))
        return false;
    return sync(fd.get(), what) == 0;
}

void setSyncHookForTesting(SyncHook h) {
    hook() = std::move(h);
}

} // namespace zolt::durable
