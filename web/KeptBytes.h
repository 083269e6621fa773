#pragma once

#include "common/UniqueFd.h"

#include <QByteArray>

namespace zolt::web {

// The bytes of a page kept between requests. From kInFileFrom bytes on they
// lie in a sealed memory file, which replies hand to the socket with
// sendfile, as a static file goes out: the kernel takes them from there
// without a copy per request. Smaller ones, and any whose file cannot be
// made, stay in memory and go out with the rest of the reply.
class KeptBytes {
public:
    static constexpr qsizetype kInFileFrom = 16 * 1024;
    // Closing a memory file frees its pages, some milliseconds for a long
    // page: from this size on that is done on a thread of its own.
    static constexpr qsizetype kCloseAsideFrom = 4 * 1024 * 1024;

    explicit KeptBytes(QByteArray bytes);
    ~KeptBytes();
    KeptBytes(const KeptBytes&) = delete;
    KeptBytes& operator=(const KeptBytes&) = delete;

    // The memory file, -1 when the bytes are in memory.
    int fd() const { return fd_.get(); }
    // The bytes when they are in memory, else empty.
    const QByteArray& bytes() const { return bytes_; }
    qint64 size() const { return size_; }

private:
    UniqueFd fd_;
    QByteArray bytes_;
    qint64 size_ = 0;
};

} // namespace zolt::web
