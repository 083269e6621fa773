#pragma once

#include "common/UniqueFd.h"

#include <QString>

#include <optional>

namespace zolt::web {

// A file opened for sending: a regular file, never the service's settings
// database or one of its companion files (by inode, so a hard link under
// another name is refused too). Closing a descriptor of the database would
// drop the service's own locks on it.
class ServedFile {
public:
    // nullopt when path is not a regular file, is the settings database of
    // appFolder, or cannot be opened.
    static std::optional<ServedFile> open(const QString& path, const QString& appFolder);

    int fd() const { return fd_.get(); }
    qint64 size() const { return size_; }

private:
    ServedFile(int fd, qint64 size) : fd_(fd), size_(size) {}
    UniqueFd fd_;
    qint64 size_ = 0;
};

} // namespace zolt::web
