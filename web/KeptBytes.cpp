#include "web/KeptBytes.h"

#include "common/RecordFile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace zolt::web {

namespace {

// A file without a name in folder holding bytes, which can never be given
// one (O_EXCL); invalid when one cannot be made.
UniqueFd unnamedFile(const QString& folder, const QByteArray& bytes) {
    if (folder.isEmpty())
        return {};
    UniqueFd fd(::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_EXCL | O_RDWR | O_CLOEXEC, 0600));
    if (!fd.valid() || !records::writeFull(fd.get(), bytes.constData(), bytes.size(), 0))
        return {};
    return fd;
}

// A sealed memory file holding bytes; invalid when one cannot be made.
UniqueFd memoryFile(const QByteArray& bytes) {
    UniqueFd fd(::memfd_create("zolt-page", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!fd.valid() || !records::writeFull(fd.get(), bytes.constData(), bytes.size(), 0))
        return {};
    // Replies read it while others may still be sending it: it never changes.
    if (::fcntl(fd.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
        return {};
    return fd;
}

} // namespace

KeptBytes::KeptBytes(QByteArray bytes, const QString& folder) : size_(bytes.size()) {
    if (bytes.size() >= kInFileFrom) {
        fd_ = unnamedFile(folder, bytes);
        if (!fd_.valid())
            fd_ = memoryFile(bytes);
    }
    if (!fd_.valid())
        bytes_ = std::move(bytes);
}

KeptBytes::~KeptBytes() {
    if (fd_.valid() && size_ >= kCloseAsideFrom)
        std::thread([fd = fd_.release()] { ::close(fd); }).detach();
}

} // namespace zolt::web
