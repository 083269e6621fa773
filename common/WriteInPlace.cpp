/*
 * Checks a file's file system type and its no-copy-on-write inode flag, and sets the flag on btrfs
 * files that lack it.
 */
#include "common/WriteInPlace.h"

#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>

namespace zolt {

bool copyOnWriteDisk(int fd) {
    struct statfs fs {};
    return ::fstatfs(fd, &fs) == 0 && fs.f_type == BTRFS_SUPER_MAGIC;
}

void writeInPlace(int fd) {
    int flags = 0;
    // Skips other file systems, unreadable flags or a flag already set; a failed set is ignored.
    if (!copyOnWriteDisk(fd) || ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0 || (flags & FS_NOCOW_FL))
        return;
    flags |= FS_NOCOW_FL;
    (void)::ioctl(fd, FS_IOC_SETFLAGS, &flags);
}

bool copiesOnWrite(int fd) {
    int flags = 0;
    return copyOnWriteDisk(fd) && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && !(flags & FS_NOCOW_FL);
}

} // namespace zolt
