/*
 * Holds a folder by its descriptor and reaches subfolders and files with the *at calls relative to
 * it. A path is therefore resolved only in open. child adds O_NOFOLLOW and accepts only a single
 * plain name, so a walk cannot step outside the folder or through a link. Each OpenFolder owns its
 * descriptor through UniqueFd.
 */
#include "desktop/calls/OpenFolder.h"

#include "common/RecordFile.h"

#include <QFile>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zolt::desktop::mdlCallsList {

namespace {

// O_DIRECTORY makes any open that does not name a directory fail. O_CLOEXEC keeps the descriptor
// from leaking into child processes.
constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

bool plainName(const QByteArray& name) {
    // The name must be exactly one path component: ".", "..", a slash or a NUL would let openat
    // reach outside this folder.
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\0');
}

} // namespace

std::optional<OpenFolder> OpenFolder::open(const QString& path) {
    // An embedded NUL would cut the C string short and open a different path.
    if (path.isEmpty() || path.contains(QChar(0)))
        return std::nullopt;
    const int fd = ::open(QFile::encodeName(path).constData(), kDirFlags);
    if (fd < 0)
        return std::nullopt;
    return OpenFolder(fd);
}

std::optional<OpenFolder> OpenFolder::child(const QString& name) const {
    const QByteArray native = QFile::encodeName(name);
    if (!fd_.valid() || !plainName(native))
        return std::nullopt;
    const int fd = ::openat(fd_.get(), native.constData(), kDirFlags | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    return OpenFolder(fd);
}

QStringList OpenFolder::subfolders() const {
    QStringList names;
    if (!fd_.valid())
        return names;
    // The listing reads through a descriptor of its own.
    const int listFd = ::openat(fd_.get(), ".", kDirFlags);
    if (listFd < 0)
        return names;
    // fdopendir takes ownership of listFd, and closedir closes it, leaving fd_ open for later use.
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        // This skips ".", ".." and every hidden name.
        if (entry->d_name[0] == '.')
            continue;
        bool folder = entry->d_type == DT_DIR;
        // Some file systems report DT_UNKNOWN. fstatat with AT_SYMLINK_NOFOLLOW then decides, so a
        // link to a folder is not counted.
        if (entry->d_type == DT_UNKNOWN) {
            struct stat info {};
            folder =
                ::fstatat(fd_.get(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
        }
        if (folder)
            names << QFile::decodeName(entry->d_name);
    }
    ::closedir(dir);
    // As the folder tree lists them.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int r = a.compare(b, Qt::CaseInsensitive);
        // Names that differ only in case are ordered by code unit, so "Work" comes before "work"
        // and the order stays fixed.
        return r != 0 ? r < 0 : a < b;
    });
    return names;
}

std::optional<QByteArray> OpenFolder::readRecords(const QString& name, int recordSize) const {
    // The file is opened relative to fd_, so the name is looked up in this folder only.
    const auto file =
        records::LockedFile::openAt(fd_.get(), QFile::encodeName(name), records::LockedFile::Lock::Shared);
    if (!file)
        return std::nullopt;
    return records::readRecords(*file, recordSize);
}

} // namespace zolt::desktop::mdlCallsList
