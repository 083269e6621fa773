#pragma once

#include "common/UniqueFd.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

namespace zolt::web {

// The bytes of a page kept between requests. From kInFileFrom bytes on they
// lie in a file that replies hand to the socket with sendfile, as a static
// file goes out: the kernel takes them from there without a copy per
// request. That file has no name, in the folder given, where the disk's page
// cache hands them on in large pieces; where no such file can be made, a
// sealed memory file (page by page, dearer to send). Smaller bytes,
// and any for which neither file can be made, stay in memory and go out with
// the rest of the reply.
class KeptBytes {
public:
    static constexpr qsizetype kInFileFrom = 16 * 1024;
    // Closing the file frees its pages, some milliseconds for a long
    // page: from this size on that is done on a thread of its own.
    static constexpr qsizetype kCloseAsideFrom = 4 * 1024 * 1024;

    // folder: where the file without a name goes; empty for a memory file.
    KeptBytes(QByteArray bytes, const QString& folder);
    // Bytes already in a file that never changes again.
    KeptBytes(UniqueFd fd, qint64 size);
    ~KeptBytes();
    KeptBytes(const KeptBytes&) = delete;
    KeptBytes& operator=(const KeptBytes&) = delete;

    // The file, -1 when the bytes are in memory.
    int fd() const { return fd_.get(); }
    // The bytes when they are in memory, else empty.
    const QByteArray& bytes() const { return bytes_; }
    qint64 size() const { return size_; }

private:
    UniqueFd fd_;
    QByteArray bytes_;
    qint64 size_ = 0;
};

// KeptBytes gathered a piece at a time: from kInFileFrom bytes on they go to
// the file as they come, so a long page never lies in memory whole.
class KeptBytesWriter {
public:
    // Where long bytes go: a file without a name in the folder, a sealed
    // memory file, or memory (which always takes them).
    enum class Into { FolderFile, MemoryFile, Memory };

    KeptBytesWriter(QString folder, Into into);
    void append(QByteArrayView bytes);
    // nullptr when the file could not be made or could not take the bytes:
    // gather them again into the next kind of place.
    std::shared_ptr<const KeptBytes> finish();

private:
    void flush();
    void write(QByteArrayView bytes);

    QString folder_;
    Into into_;
    QByteArray pending_;
    UniqueFd fd_;
    qint64 written_ = 0;
    bool failed_ = false;
};

} // namespace zolt::web
